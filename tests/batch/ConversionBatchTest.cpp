// Batches: the order of status texts and messages, files that cannot be
// opened, created or written, and workers.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "batch/BatchTestSupport.h"
#include "batch/BatchRunner.h"
#include "batch/BatchWorker.h"
#include "batch/StringTable.h"
#include "fileio/TemporaryOutput.h"

namespace {

// Checks batch conversion by running workers on files in temporary folders and comparing what they
// leave on disk and what they told the window. A recording window notes status texts, file names,
// message boxes and the end of the batch as strings in one list, so a single comparison covers
// both content and order. Most tests call a worker directly on the test's own thread; the runner
// tests hand workers to StartConversion and must wait for them before looking at results.
// Simulated failures are switched on through process-wide settings, which each such test puts back
// before it ends.
const std::string WARNING = std::string("warning");

// Takes the wording from the string table, so the tests pin down which message appears and for
// which path, but not its text.
std::string Message(unsigned id, const std::string& path)
{
    return FormatText(LoadResString(id).c_str(), path.c_str());
}

std::string WarningBox(unsigned id, const std::string& path)
{
    return "box:" + WARNING + ":" + Message(id, path);
}

}  // namespace

// The second file is listed but not created. The batch must report it in its place in the sequence
// and still convert the third.
TEST(ConversionBatch, MiddleFileMissing)
{
    CTempFolder root;
    WriteFileBytes(root / "one.html", "<p>one");
    WriteFileBytes(root / "three.html", "three<br>");
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    worker.m_files = {root / "one.html", root / "two.html", root / "three.html"};
    // RunBatch returns true although one file fails; the failure shows only in m_nFailedFiles.
    EXPECT_TRUE(worker.RunBatch());

    std::vector<std::string> expected = {
        "status:Converting...",
        "file:" + (root / "one.html"),
        "file:" + (root / "two.html"),
        "front",
        WarningBox(IDS_CANNOT_OPEN, root / "two.html"),
        "file:" + (root / "three.html"),
        "status:Done.",
        "done",
    };
    EXPECT_EQ(window.Calls(), expected);
    // Escaped makes the line ends visible. Neither input ends in a newline, yet each output ends
    // in exactly one CR LF, even "three<br>", where the break and the end of the text do not add
    // up to two.
    EXPECT_EQ(Escaped(ReadFileBytes(root / "one.txt")), "one\\r\\n");
    EXPECT_EQ(Escaped(ReadFileBytes(root / "three.txt")), "three\\r\\n");
    EXPECT_FALSE(FileExists(root / "two.txt"));
    EXPECT_EQ(worker.m_nFailedFiles, 1);
}

// The start status, the end status and "done" come even when there is no file, so a window that
// waits for "done" is released.
TEST(ConversionBatch, EmptyBatchStillEnds)
{
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    worker.RunBatch();
    std::vector<std::string> expected = {"status:Converting...", "status:Done.", "done"};
    EXPECT_EQ(window.Calls(), expected);
}

TEST(ConversionBatch, EmptyInputGivesEmptyOutput)
{
    CTempFolder root;
    WriteFileBytes(root / "e.html", "");
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    EXPECT_TRUE(worker.ConvertFile((root / "e.html").c_str()));
    bool bExists = false;
    // A missing file could also read as an empty string, so bExists is what proves that the output
    // was created.
    EXPECT_EQ(ReadFileBytes(root / "e.txt", &bExists), "");
    EXPECT_TRUE(bExists);
    EXPECT_TRUE(window.Boxes().empty());
}

TEST(ConversionBatch, OutputHeldByAnotherBatchIsNamedInTheMessage)
{
    CTempFolder root;
    WriteFileBytes(root / "a.html", "<p>new");
    // Another batch writing the same output holds it exclusively.
    CTextFile other;
    // The handle stays open until after the conversion attempt; closing it earlier would remove
    // the conflict under test.
    ASSERT_EQ(other.Open((root / "a.txt").c_str(), TF_OPEN_OUTPUT), 1);
    other.WriteText("other batch\n");
    ASSERT_TRUE(other.Flush());

    // The name is taken, so the user is asked; the answer OK does not let
    // the file be replaced while its writer holds it.
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    EXPECT_FALSE(worker.ConvertFile((root / "a.html").c_str()));
    // Two boxes are expected in this order: first the question about the taken name, then, after
    // OK, the warning that the file cannot be opened.
    std::vector<std::string> expected = {"front", "box:" + WARNING + ":" + Message(IDS_OVERWRITE, root / "a.txt"),
                                         "front", WarningBox(IDS_CANNOT_OPEN, root / "a.txt")};
    EXPECT_EQ(window.Calls(), expected);
    other.Close();
    EXPECT_EQ(Escaped(ReadFileBytes(root / "a.txt")), "other batch\\r\\n");
    // The listing also shows that the refused conversion left no temporary file in the folder.
    EXPECT_EQ(ListFolder(root.Path()), (std::vector<std::string>{"a.html", "a.txt"}));
}

// The window keeps its default answer, which lets the replacement go ahead; exactly one question
// must have been asked.
TEST(ConversionBatch, ReplacesATakenNameOnlyWhenTheUserSaysSo)
{
    CTempFolder root;
    WriteFileBytes(root / "a.html", "<p>new");
    WriteFileBytes(root / "a.txt", "old");
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    EXPECT_TRUE(worker.ConvertFile((root / "a.html").c_str()));
    EXPECT_EQ(Escaped(ReadFileBytes(root / "a.txt")), "new\\r\\n");
    ASSERT_EQ(window.Boxes().size(), 1u);
}

TEST(ConversionBatch, InputIsClosedAfterTheCannotCreateMessage)
{
    // The answer must make no difference here: with OK and with Cancel the conversion fails and
    // the input is released.
    for (EAnswer answer : {EAnswer::Ok, EAnswer::Cancel}) {
        CTempFolder root;
        WriteFileBytes(root / "a.html", "<p>x");
        CRecordingWindow window;
        window.m_answer = answer;
        CBatchWorker worker;
        worker.m_pWindow = &window;
        // This folder is not created, so the input opens but the output cannot. The expected path
        // shows how the output name is formed: save folder, then the input's base name with .txt.
        worker.m_strSaveFolder = root / "missing-folder";
        EXPECT_FALSE(worker.ConvertFile((root / "a.html").c_str()));
        std::vector<std::string> expected = {
            "front", WarningBox(IDS_CANNOT_OPEN, root / "missing-folder/a.txt")};
        EXPECT_EQ(window.Calls(), expected);
        // Nobody may take the input exclusively while the worker still holds it.
        CTextFile exclusive;
        EXPECT_EQ(exclusive.Open((root / "a.html").c_str(), TF_WRITE | TF_SHARE_EXCLUSIVE), 1)
            << "answer " << answer;
        char path[16] = "x";
        // The buffer starts as "x", so an empty result proves that GetFilePath wrote it and that
        // the job's input no longer has a path.
        EXPECT_STREQ(worker.m_job.m_input.GetFilePath(path, sizeof path), "");
    }
}

TEST(ConversionBatch, FailedWriteRemovesTheOutputAndTheBatchGoesOn)
{
    CTempFolder root;
    std::string big;
    // Each of the 2000 paragraphs carries at least six characters of text, so the output runs far
    // past the 1000 given below as the point of failure.
    for (int i = 0; i < 2000; ++i)
        big += "<p>line " + std::to_string(i) + "\n";
    WriteFileBytes(root / "big.html", big);
    WriteFileBytes(root / "next.html", "next");

    CRecordingWindow window;
    // The disk is full for the first file; the user makes room during the message.
    window.m_onBox = [](const std::string&) { CTextFile::SetWriteFailureForTesting(UINT64_MAX); };
    CTextFile::SetWriteFailureForTesting(1000);
    CBatchWorker worker;
    worker.m_pWindow = &window;
    worker.m_files = {root / "big.html", root / "next.html"};
    worker.RunBatch();
    // The box callback has already lifted the limit if all went well. Lifting it again keeps later
    // tests from failing if no box appeared.
    CTextFile::SetWriteFailureForTesting(UINT64_MAX);

    std::vector<std::string> expected = {
        "status:Converting...",
        "file:" + (root / "big.html"),
        "front",
        WarningBox(IDS_CANNOT_WRITE, root / "big.txt"),
        "file:" + (root / "next.html"),
        "status:Done.",
        "done",
    };
    EXPECT_EQ(window.Calls(), expected);
    EXPECT_FALSE(FileExists(root / "big.txt"));
    EXPECT_EQ(Escaped(ReadFileBytes(root / "next.txt")), "next\\r\\n");
    EXPECT_EQ(worker.m_nFailedFiles, 1);
}

TEST(ConversionBatch, PathTheSystemRefusesIsReported)
{
    CTempFolder root;
    // The name has 300 + 5 = 305 bytes. The message must still carry the whole path, not a
    // shortened one.
    std::string name = root / (std::string(300, 'x') + ".html");  // one part over 255 bytes
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    EXPECT_FALSE(worker.ConvertFile(name.c_str()));
    std::vector<std::string> expected = {"front", WarningBox(IDS_CANNOT_OPEN, name)};
    EXPECT_EQ(window.Calls(), expected);
}

TEST(BatchRunner, StartedBatchesAreWaitedFor)
{
    CTempFolder root;
    WriteFileBytes(root / "a.html", "<hr>");
    WriteFileBytes(root / "b.html", "<hr>");
    ASSERT_EQ(mkdir((root / "out").c_str(), 0777), 0);

    // The two option sets differ in width and folder, so the outputs show which set reached which
    // worker: a rule of five dashes in out/, and one of three next to the input.
    COptions options;
    options.m_nPageWidth = 5;
    options.m_bSameFolder = false;
    options.m_strSaveFolder = root / "out";
    COptions nextToInput;
    nextToInput.m_nPageWidth = 3;
    nextToInput.m_strSaveFolder = root / "out";  // not used: same folder is on

    // The count runs on over the whole process, so only its growth during this test is compared.
    int failedBefore = FailedFileCount();
    CRecordingWindow first, second;
    // The workers are made with new, and the test neither deletes nor touches them once
    // StartConversion has been called.
    auto* worker1 = new CBatchWorker;
    worker1->m_files = {root / "a.html", root / "missing.html"};
    auto* worker2 = new CBatchWorker;
    worker2->m_files = {root / "b.html"};
    ASSERT_TRUE(StartConversion(worker1, options, &first));
    ASSERT_TRUE(StartConversion(worker2, nextToInput, &second));
    // This must come before the checks and before the two windows go out of scope, because the
    // batches report to them while running.
    WaitForAllBatches();

    EXPECT_EQ(RunningBatches(), 0);
    EXPECT_EQ(first.DoneCount(), 1);
    EXPECT_EQ(second.DoneCount(), 1);
    EXPECT_EQ(Escaped(ReadFileBytes(root / "out/a.txt")), "-----\\r\\n");
    EXPECT_EQ(Escaped(ReadFileBytes(root / "b.txt")), "---\\r\\n");
    EXPECT_EQ(FailedFileCount() - failedBefore, 1);
}

TEST(BatchRunner, ThreadThatCannotStartIsReported)
{
    CRecordingWindow window;
    auto* worker = new CBatchWorker;
    worker->m_files = {"/pelto-no-such-file.html"};
    // The switch is on for this one call only, so that later tests can start threads again.
    SetThreadStartFailsForTest(true);
    bool bStarted = StartConversion(worker, COptions(), &window);
    SetThreadStartFailsForTest(false);
    EXPECT_FALSE(bStarted);
    ASSERT_EQ(window.Boxes().size(), 1u);
    // Searching backwards from position 0 can match only at the very start, so this tests the
    // prefix and leaves the rest of the message open.
    EXPECT_EQ(window.Boxes()[0].rfind("box:" + std::string("error") + ":", 0), 0u);
    // No batch ran, so no "done" comes; a caller learns of the failure from the return value and
    // the box.
    EXPECT_EQ(window.DoneCount(), 0);
    EXPECT_EQ(RunningBatches(), 0);
}

namespace {

// Puts a file under the final name just before the output is moved there,
// as another program or run would while the output was being written.
void TakeTheNameMeanwhile(const std::string& path)
{
    WriteFileBytes(path, "appeared meanwhile");
}

}  // namespace

// A name found free and taken meanwhile, without renaming or replacing: the
// same question as for a name found taken; the file is skipped (not failed)
// unless the answer is to replace it.
TEST(ConversionBatch, NameTakenAfterTheTestIsAskedAbout)
{
    for (EAnswer answer : {EAnswer::Cancel, EAnswer::Ok}) {
        CTempFolder root;
        WriteFileBytes(root / "a.html", "<p>x");
        CRecordingWindow window;
        window.m_answer = answer;
        CBatchWorker worker;
        worker.m_pWindow = &window;
        SetBeforeMoveForTesting(TakeTheNameMeanwhile);
        const bool bConverted = worker.ConvertFile((root / "a.html").c_str());
        SetBeforeMoveForTesting(nullptr);
        // The name was free when the conversion began, so the only question is the one raised at
        // the move.
        std::vector<std::string> expected = {"front", WarningBox(IDS_OVERWRITE, root / "a.txt")};
        EXPECT_EQ(window.Calls(), expected) << answer;
        EXPECT_EQ(ListFolder(root.Path()), (std::vector<std::string>{"a.html", "a.txt"})) << answer;
        if (answer == EAnswer::Cancel) {
            EXPECT_FALSE(bConverted);
            EXPECT_EQ(worker.m_nFileResult, EFileResult::Skipped);
            EXPECT_EQ(ReadFileBytes(root / "a.txt"), "appeared meanwhile");
        } else {
            EXPECT_TRUE(bConverted);
            EXPECT_EQ(worker.m_nFileResult, EFileResult::Converted);
            EXPECT_EQ(Escaped(ReadFileBytes(root / "a.txt")), "x\\r\\n");
        }
    }
}

// Every worker of a batch gets the options through one function: each
// conversion option arrives as given, in two sets that differ in all of them.
TEST(BatchRunner, ApplyOptionsCopiesEveryConversionOption)
{
    COptions first;
    first.m_nPageWidth = 4000000000u;  // wider than a job holds
    first.m_bScriptString = false;
    first.m_bComment = true;
    first.m_bSameFolder = false;
    first.m_strSaveFolder = "/tmp/out";
    first.m_bRenameSave = true;
    first.m_strEncoding = "euc-jp";
    first.m_strOutputEncoding = "utf-16le";
    first.m_bLfLineEnds = true;
    first.m_nLayout = LAYOUT_HTML5;
    first.m_nRuby = RUBY_PAREN;
    COptions second;
    second.m_nPageWidth = 60;
    second.m_nLayout = LAYOUT_CLASSIC;
    for (const COptions& options : {first, second, COptions()}) {
        CBatchWorker worker;
        ApplyOptions(worker, options, nullptr);
        EXPECT_EQ(worker.m_job.m_nPageWidth, JobPageWidth(options.m_nPageWidth));
        EXPECT_EQ(worker.m_job.m_bScriptString, options.m_bScriptString);
        EXPECT_EQ(worker.m_job.m_bComment, options.m_bComment);
        // An empty save folder makes a worker write next to its input, so a folder given together
        // with the same-folder option must not arrive.
        EXPECT_EQ(worker.m_strSaveFolder, options.m_bSameFolder ? "" : options.m_strSaveFolder);
        EXPECT_EQ(worker.m_bRenameSave, options.m_bRenameSave);
        EXPECT_EQ(worker.m_job.m_strEncoding, options.m_strEncoding);
        EXPECT_EQ(worker.m_job.m_strOutputEncoding, options.m_strOutputEncoding);
        EXPECT_EQ(worker.m_job.m_bLfLineEnds, options.m_bLfLineEnds);
        EXPECT_EQ(worker.m_job.m_nLayout, options.m_nLayout);
        EXPECT_EQ(worker.m_job.m_nRuby, options.m_nRuby);
    }
}
