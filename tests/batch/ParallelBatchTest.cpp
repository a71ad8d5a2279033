// Batches on several workers: the same outputs and names as one worker, the
// grouping by numbering key, one question at a time, one done notice, a
// full disk, a stop request, and the taken-name rule.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "batch/BatchTestSupport.h"
#include "batch/BatchRunner.h"
#include "batch/BatchWorker.h"
#include "fileio/TextFile.h"
#include "platform/StopRequest.h"
#include "batch/StringTable.h"

namespace {

// Pages that exercise the per-job state: Shift_JIS text with soft breaks
// at the very start and end, UTF-8, lists left open, an unclosed script,
// a long line, a centred title.
std::vector<std::pair<std::string, std::string>> SamplePages()
{
    const std::string sjis = "\x93\xfa\x96\x7b\x8c\xea";  // 日本語
    const std::string utf8 = "\xe6\x97\xa5\xe6\x9c\xac";  // 日本
    // Several pages stop in the middle of something, such as an open list, string or comment. Any
    // state a worker failed to reset would then show in the next page it converts.
    return {
        {"sjis.html", sjis + "\n" + sjis + "<p>" + sjis + "\n"},
        {"utf8.html", "<meta charset=utf-8>" + utf8 + "\n" + utf8 + " &ltrif; &#x1F600;"},
        {"lists.html", "<ol><li>one<ul><li>two<dl><dt>t<dd>d"},
        {"script.html", "<script>var a = \"kept\"; b = 'no'"},
        {"long.html", std::string(20000, 'x') + "\n" + sjis},
        {"center.html", "<title>T</title><center>mid\n" + sjis + "</center><hr>"},
        {"ends.html", sjis},
        {"empty.html", ""},
        {"comment.html", "a<!-- c -->b<!-- open"},
    };
}

// The outputs in a folder, by name.
std::map<std::string, std::string> FolderContents(const std::string& folder)
{
    std::map<std::string, std::string> contents;
    for (const std::string& name : ListFolder(folder))
        contents[name] = ReadFileBytes(folder + "/" + name);
    return contents;
}

// Runs one batch with these options and waits for it; returns the window's calls.
std::vector<std::string> RunBatchOf(const std::vector<std::string>& files, const COptions& options,
                                    CRecordingWindow& window)
{
    // The worker is not deleted here and is not touched again once StartConversion has it. The
    // window is passed by address and belongs to the caller, so the wait below has to come before
    // the calls are read and before the caller lets the window go.
    auto* worker = new CBatchWorker;
    worker->m_files = files;
    EXPECT_TRUE(StartConversion(worker, options, &window));
    WaitForAllBatches();
    return window.Calls();
}

// Counts whole entries only, so "done" does not match "status:Done.".
int CountOf(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<int>(std::count(calls.begin(), calls.end(), call));
}

struct COptionCase {
    const char* name;
    COptions options;
};

std::vector<COptionCase> OptionCases()
{
    // Renaming is on only in the second case. In the other two a name that is already taken leads
    // to a question, so the cases cover both ways of settling a clash.
    COptions plain;
    COptions other;
    other.m_nPageWidth = 20;
    other.m_bScriptString = false;
    other.m_bComment = true;
    other.m_bRenameSave = true;
    other.m_strOutputEncoding = "utf-16le";
    other.m_bLfLineEnds = true;
    COptions forced;
    forced.m_strEncoding = "windows-1252";
    forced.m_strOutputEncoding = "utf-8";
    return {{"defaults", plain}, {"every option changed", other}, {"encodings named", forced}};
}

}  // namespace

TEST(ParallelBatch, OutputsAndNamesAreThoseOfOneWorker)
{
    for (const COptionCase& row : OptionCases()) {
        CTempFolder root;
        // Three folders hold pages of the same names, and a.1.html competes
        // with the numbered names of a.html: with renaming on, the names
        // handed out depend on the order within a numbering key.
        std::vector<std::string> files;
        for (const char* sub : {"x", "y", "z"}) {
            ASSERT_EQ(mkdir((root / sub).c_str(), 0777), 0);
            for (const auto& [name, bytes] : SamplePages()) {
                // The folder's letter goes in front of each page, so pages of the same name give
                // different outputs and a swap of two numbered names shows. It also means that
                // empty.html holds one letter here.
                WriteFileBytes(root / sub + "/" + name, std::string(sub) + bytes);
                files.push_back(root / sub + "/" + name);
            }
            WriteFileBytes(root / sub + "/a.html", std::string("a in ") + sub);
            WriteFileBytes(root / sub + "/a.1.html", std::string("a.1 in ") + sub);
            files.push_back(root / sub + "/a.html");
            files.push_back(root / sub + "/a.1.html");
        }
        // Filled by the round with one job and compared with in all later rounds, so 1 has to stay
        // first in the list of job counts.
        std::map<std::string, std::string> expected;
        std::vector<std::string> expectedBoxes;
        int nRun = 0;
        for (unsigned nJobs : {1u, 4u, 0u, 4u, 16u}) {
            // Each round gets a folder of its own, out1 to out5. Outputs of an earlier round would
            // otherwise take the names and change the numbering or the questions.
            const std::string out = root / ("out" + std::to_string(++nRun));
            ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
            COptions options = row.options;
            options.m_bSameFolder = false;
            options.m_strSaveFolder = out;
            options.m_nJobs = nJobs;
            CRecordingWindow window;
            std::vector<std::string> calls = RunBatchOf(files, options, window);
            EXPECT_EQ(CountOf(calls, "status:Converting..."), 1) << row.name << " jobs " << nJobs;
            EXPECT_EQ(CountOf(calls, "status:Done."), 1) << row.name << " jobs " << nJobs;
            EXPECT_EQ(CountOf(calls, "done"), 1) << row.name << " jobs " << nJobs;
            EXPECT_EQ(calls.back(), "done") << row.name << " jobs " << nJobs;
            // The questions, with the output folder left out, in any order.
            std::vector<std::string> boxes;
            for (std::string box : window.Boxes()) {
                // The folder differs from round to round, so it is cut out before the texts are
                // compared. The loop ends because "OUT" is shorter than the path it replaces, and
                // each pass shortens the text.
                for (size_t at; (at = box.find(out)) != std::string::npos;)
                    box.replace(at, out.size(), "OUT");
                boxes.push_back(box);
            }
            std::sort(boxes.begin(), boxes.end());
            std::map<std::string, std::string> got = FolderContents(out);
            if (nJobs == 1) {
                expected = got;
                expectedBoxes = boxes;
                continue;
            }
            EXPECT_EQ(boxes, expectedBoxes) << row.name << " jobs " << nJobs;
            // The sizes are compared before the loop below, because got[name] adds an empty entry
            // for a name that is missing and would change the count.
            ASSERT_EQ(got.size(), expected.size()) << row.name << " jobs " << nJobs;
            for (const auto& [name, bytes] : expected)
                EXPECT_EQ(Escaped(got[name]), Escaped(bytes)) << row.name << " jobs " << nJobs << ": " << name;
        }
        // With renaming on, each page's name is taken three times and numbered.
        if (row.options.m_bRenameSave) {
            // Three folders each hold sjis.html, which gives sjis.txt, sjis.1.txt and sjis.2.txt.
            // The three a.html and three a.1.html draw on one series of six names, a.txt and
            // a.1.txt to a.5.txt.
            EXPECT_TRUE(expected.count("sjis.2.txt")) << row.name;
            EXPECT_TRUE(expected.count("a.5.txt")) << row.name;
        }
    }
}

TEST(ParallelBatch, NumberingKeyGroupsTheNamesThatMayCompete)
{
    // The key is the output's path with a number before the extension dropped: a.12.htm and a.html
    // both give a.txt. A name that is all number, such as 123.html, keeps it, and dots in folder
    // names are left alone. A .txt input gets a key other than its own path, and the case of the
    // letters is kept.
    struct Row {
        const char* input;
        const char* key;
    } rows[] = {
        {"/w/a.html", "/w/a.txt"},
        {"/w/a.1.html", "/w/a.txt"},
        {"/w/a.12.htm", "/w/a.txt"},
        {"/w/a..html", "/w/a.txt"},
        {"/w/A.HTML", "/w/A.TXT"},
        {"/w/readme.txt", "/w/readme.pelto.txt"},
        {"/w/page", "/w/page.TXT"},
        {"/w/123.html", "/w/123.txt"},
        {"/v1.2/b.html", "/v1.2/b.txt"},
    };
    CBatchWorker worker;
    for (const Row& row : rows)
        EXPECT_EQ(worker.NumberingKey(row.input), row.key) << row.input;
    // With a save folder set, pages from different folders can compete for one name, so the
    // input's folder drops out of the key: /w/x/a.3.html loses both /w/x and .3.
    worker.m_strSaveFolder = "/out";
    EXPECT_EQ(worker.NumberingKey("/w/x/a.3.html"), "/out/a.txt");
}

TEST(ParallelBatch, QuestionsComeOneAtATime)
{
    CTempFolder root;
    std::vector<std::string> files;
    for (int i = 0; i < 40; ++i) {
        std::string name = root / ("q" + std::to_string(i));
        WriteFileBytes(name + ".html", "new");
        WriteFileBytes(name + ".txt", "old");
        files.push_back(name + ".html");
    }
    std::atomic<int> open{0};
    std::atomic<int> most{0};
    CRecordingWindow window;
    // Cancel keeps the old output, which the last loop checks, and must not end the batch: the
    // count of boxes below expects a question for each file.
    window.m_answer = EAnswer::Cancel;
    window.m_onBox = [&](const std::string&) {
        int now = ++open;
        int seen = most.load();
        // Raises the maximum without a lock. When another thread changed it first,
        // compare_exchange_weak loads the newer value into seen, and the loop tries again only
        // while now is still larger.
        while (now > seen && !most.compare_exchange_weak(seen, now)) {
        }
        // Holds the question open for a moment, so that a second worker asking at the same time
        // would overlap with it and push the maximum to 2.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        --open;
    };
    COptions options;
    options.m_nJobs = 8;
    RunBatchOf(files, options, window);
    EXPECT_EQ(window.Boxes().size(), files.size());
    EXPECT_EQ(most.load(), 1);
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(ReadFileBytes(root / ("q" + std::to_string(i) + ".txt")), "old");
}

TEST(ParallelBatch, FullDiskLosesNoFinishedOutputAndLeavesNoPartOne)
{
    CTempFolder root;
    std::vector<std::string> files;
    std::map<std::string, std::string> expected;
    const std::string body = "<p>" + std::string(3000, 'w') + "\n";
    for (int i = 0; i < 60; ++i) {
        std::string name = "f" + std::to_string(i);
        WriteFileBytes(root / (name + ".html"), body + name);
        files.push_back(root / (name + ".html"));
        // The line end inside the paragraph comes out as one space, and the word of 3000 letters
        // is not broken at the page width. Each output is 3005 or 3006 bytes long, so at most 20
        // of them fit into the 60200 set below.
        expected[name + ".txt"] = std::string(3000, 'w') + " " + name + "\r\n";
    }
    CRecordingWindow window;
    COptions options;
    options.m_nJobs = 6;
    // Room for about twenty outputs, then every write fails.
    CTextFile::SetWriteFailureForTesting(20 * 3010);
    RunBatchOf(files, options, window);
    // The limit is static and outlives this test, so it is lifted again, after the batch has
    // ended, for the tests that follow in the same process.
    CTextFile::SetWriteFailureForTesting(UINT64_MAX);

    size_t nWritten = 0;
    for (const auto& [name, bytes] : expected) {
        bool bExists = false;
        std::string got = ReadFileBytes(root / name, &bExists);
        if (bExists) {
            EXPECT_EQ(got, bytes) << name;
            ++nWritten;
        }
    }
    // Both bounds are needed: they show that the disk filled up in the middle of the batch, and
    // not before the first output or after the last.
    EXPECT_GT(nWritten, 0u);
    EXPECT_LT(nWritten, files.size());
    // Every file without its output was reported, once.
    EXPECT_EQ(window.Boxes().size(), files.size() - nWritten);
}

TEST(ParallelBatch, StopRequestEndsTheBatchWithoutDone)
{
    CTempFolder root;
    std::vector<std::string> files;
    for (int i = 0; i < 20; ++i) {
        WriteFileBytes(root / ("s" + std::to_string(i) + ".html"), "x");
        files.push_back(root / ("s" + std::to_string(i) + ".html"));
    }
    for (unsigned nJobs : {1u, 4u}) {
        // The stop is requested before the batch starts, so no page at all may be converted,
        // whatever the number of workers.
        RequestStop(15);
        CRecordingWindow window;
        COptions options;
        options.m_nJobs = nJobs;
        std::vector<std::string> calls = RunBatchOf(files, options, window);
        // The request outlives the batch. It is cleared only after RunBatchOf has waited for the
        // end, and before anything else in this process starts a batch.
        ClearStopRequestForTest();
        // The window still gets its closing "done" call; what is left out is the "status:Done."
        // text.
        std::vector<std::string> expected = {"status:Converting...", "done"};
        EXPECT_EQ(calls, expected) << nJobs;
        // By default outputs go beside their pages, so a folder with as many files as there were
        // inputs shows that none was written.
        EXPECT_EQ(ListFolder(root.Path()).size(), files.size()) << nJobs;
    }
}

TEST(ParallelBatch, ALockedNameIsTakenWhenRenaming)
{
    CTempFolder root;
    WriteFileBytes(root / "a.html", "new");
    // Another batch is writing a.txt and holds it locked.
    CTextFile other;
    ASSERT_EQ(other.Open((root / "a.txt").c_str(), TF_OPEN_OUTPUT), 1);
    other.WriteText("being written");
    CRecordingWindow window;
    // ConvertFile is called directly on this thread, without StartConversion, so the window and
    // the renaming choice are set by hand.
    CBatchWorker worker;
    worker.m_pWindow = &window;
    worker.m_bRenameSave = true;
    EXPECT_TRUE(worker.ConvertFile((root / "a.html").c_str()));
    // The other output is closed only after the conversion, since the lock has to last through it,
    // and before a.txt is read back below.
    other.Close();
    EXPECT_TRUE(window.Boxes().empty());
    EXPECT_EQ(Escaped(ReadFileBytes(root / "a.1.txt")), "new\\r\\n");
    EXPECT_EQ(ReadFileBytes(root / "a.txt"), "being written");
}
