// Every output appears whole or not at all: an accepted overwrite that is
// stopped, meets a full disk or an unreadable input keeps the old output
// byte for byte; a name taken while the output was written is never
// replaced unasked, and with renaming the next number is taken; the name
// check looks at the name alone.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>

#include "batch/BatchTestSupport.h"
#include "batch/StringTable.h"
#include "batch/BatchWorker.h"
#include "fileio/TemporaryOutput.h"
#include "platform/StopRequest.h"

namespace {

const std::string OLD_OUTPUT = "old output\r\n\x82\xA0\r\n";

// A page of many chunks, so that a stop or a full disk meets it in the middle.
std::string LongPage()
{
    std::string page;
    for (int i = 0; i < 5000; ++i)
        page += "<p>line " + std::to_string(i) + " of a long page\n";
    return page;
}

std::string Question(const std::string& path)
{
    return "box:warning:" + FormatText(LoadResString(IDS_OVERWRITE).c_str(), path.c_str());
}

std::string Warning(unsigned id, const std::string& path)
{
    return "box:warning:" + FormatText(LoadResString(id).c_str(), path.c_str());
}

struct SKeepCase {
    const char* what;
    std::function<void(const CTempFolder&)> arrange;  // before the conversion
    std::function<void(CRecordingWindow&)> meanwhile;  // set up in the window, or nothing
    std::vector<std::string> after;                    // the calls behind the question (if any)
};

}  // namespace

// The old output stays as it was, whether the overwrite was answered OK in
// the dialog or asked for with --overwrite.
TEST(OutputPlacement, FailedOverwriteKeepsTheOldOutput)
{
    const SKeepCase rows[] = {
        {"stopped",
         [](const CTempFolder& root) { WriteFileBytes(root / "a.html", LongPage()); },
         [](CRecordingWindow& window) {
             window.m_onBox = [](const std::string&) { RequestStop(SIGTERM); };
         },
         {}},
        {"full disk",
         [](const CTempFolder& root) {
             WriteFileBytes(root / "a.html", LongPage());
             CTextFile::SetWriteFailureForTesting(1000);
         },
         nullptr,
         {"front", "WRITE"}},
        {"unreadable input",
         [](const CTempFolder& root) { ASSERT_EQ(mkdir((root / "a.html").c_str(), 0777), 0); },
         nullptr,
         {"front", "OPEN_INPUT"}},
    };
    for (bool bOverwrite : {false, true}) {
        for (const SKeepCase& row : rows) {
            CTempFolder root;
            WriteFileBytes(root / "a.txt", OLD_OUTPUT);
            ASSERT_EQ(chmod((root / "a.txt").c_str(), 0640), 0);
            row.arrange(root);
            CRecordingWindow window;
            if (row.meanwhile && !bOverwrite)
                row.meanwhile(window);
            CBatchWorker worker;
            worker.m_pWindow = &window;
            worker.m_bOverwrite = bOverwrite;
            if (row.meanwhile && bOverwrite)
                RequestStop(SIGTERM);  // no question: the stop is there before the conversion
            EXPECT_FALSE(worker.ConvertFile((root / "a.html").c_str())) << row.what;
            CTextFile::SetWriteFailureForTesting(UINT64_MAX);
            ClearStopRequestForTest();

            std::vector<std::string> expected;
            if (!bOverwrite)
                expected.push_back(Question(root / "a.txt"));
            for (const std::string& call : row.after) {
                if (call == "WRITE")
                    expected.push_back(Warning(IDS_CANNOT_WRITE, root / "a.txt"));
                else if (call == "OPEN_INPUT")
                    expected.push_back(Warning(IDS_CANNOT_OPEN, root / "a.html"));
                else
                    expected.push_back(call);
            }
            if (!bOverwrite)
                expected.insert(expected.begin(), "front");
            EXPECT_EQ(window.Calls(), expected) << row.what << (bOverwrite ? ", --overwrite" : ", OK");
            EXPECT_EQ(ReadFileBytes(root / "a.txt"), OLD_OUTPUT) << row.what;
            EXPECT_EQ(ListFolder(root.Path()), (std::vector<std::string>{"a.html", "a.txt"})) << row.what;
            struct stat info;
            ASSERT_EQ(stat((root / "a.txt").c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 07777, 0640u) << row.what;
        }
    }
}

TEST(OutputPlacement, AcceptedOverwriteReplacesInOneStepAndKeepsThePermissions)
{
    for (bool bOverwrite : {false, true}) {
        CTempFolder root;
        WriteFileBytes(root / "a.html", "<p>new");
        WriteFileBytes(root / "a.txt", OLD_OUTPUT);
        ASSERT_EQ(chmod((root / "a.txt").c_str(), 0604), 0);
        struct stat before;
        ASSERT_EQ(stat((root / "a.txt").c_str(), &before), 0);
        CRecordingWindow window;
        CBatchWorker worker;
        worker.m_pWindow = &window;
        worker.m_bOverwrite = bOverwrite;
        EXPECT_TRUE(worker.ConvertFile((root / "a.html").c_str()));
        EXPECT_EQ(window.Calls().size(), bOverwrite ? 0u : 2u);
        EXPECT_EQ(Escaped(ReadFileBytes(root / "a.txt")), "new\\r\\n");
        struct stat after;
        ASSERT_EQ(stat((root / "a.txt").c_str(), &after), 0);
        EXPECT_EQ(after.st_mode & 07777, 0604u);
        EXPECT_NE(after.st_ino, before.st_ino) << "written over in place";
        EXPECT_EQ(ListFolder(root.Path()), (std::vector<std::string>{"a.html", "a.txt"}));
    }
}

namespace {

// Names taken by TakeNameMeanwhile before it lets the moves be.
int g_nNamesToTake = 0;

void TakeNameMeanwhile(const std::string& path)
{
    if (g_nNamesToTake > 0) {
        --g_nNamesToTake;
        WriteFileBytes(path, "appeared meanwhile");
    }
}

}  // namespace

// A name found free and taken by someone else while the output was being
// written: with renaming the output takes the next number; with --overwrite
// it replaces it, as the user asked for every taken name.
TEST(OutputPlacement, NameTakenMeanwhile)
{
    for (bool bOverwrite : {false, true}) {
        CTempFolder root;
        WriteFileBytes(root / "a.html", "<p>x");
        CRecordingWindow window;
        CBatchWorker worker;
        worker.m_pWindow = &window;
        worker.m_bRenameSave = !bOverwrite;
        worker.m_bOverwrite = bOverwrite;
        g_nNamesToTake = 2;
        SetBeforeMoveForTesting(TakeNameMeanwhile);
        const bool bConverted = worker.ConvertFile((root / "a.html").c_str());
        SetBeforeMoveForTesting(nullptr);
        EXPECT_TRUE(bConverted);
        EXPECT_TRUE(window.Calls().empty());
        if (bOverwrite) {
            EXPECT_EQ(Escaped(ReadFileBytes(root / "a.txt")), "x\\r\\n");
            EXPECT_EQ(ListFolder(root.Path()), (std::vector<std::string>{"a.html", "a.txt"}));
        } else {
            // Another run takes a.1.txt as well, before the second move.
            EXPECT_EQ(ReadFileBytes(root / "a.txt"), "appeared meanwhile");
            EXPECT_EQ(ReadFileBytes(root / "a.1.txt"), "appeared meanwhile");
            EXPECT_EQ(Escaped(ReadFileBytes(root / "a.2.txt")), "x\\r\\n");
            EXPECT_EQ(ListFolder(root.Path()), (std::vector<std::string>{"a.1.txt", "a.2.txt", "a.html", "a.txt"}));
        }
    }
}

// Whatever is under the name takes it, also what cannot be read; what the
// name leads to is never touched.
TEST(OutputPlacement, AnythingUnderTheNameTakesIt)
{
    struct {
        const char* what;
        std::function<void(const CTempFolder&)> arrange;
    } rows[] = {
        {"folder", [](const CTempFolder& root) { ASSERT_EQ(mkdir((root / "a.txt").c_str(), 0777), 0); }},
        {"dangling link",
         [](const CTempFolder& root) {
             ASSERT_EQ(symlink((root / "elsewhere.txt").c_str(), (root / "a.txt").c_str()), 0);
         }},
        {"unreadable file",
         [](const CTempFolder& root) {
             WriteFileBytes(root / "a.txt", OLD_OUTPUT);
             ASSERT_EQ(chmod((root / "a.txt").c_str(), 0), 0);
         }},
    };
    for (const auto& row : rows) {
        CTempFolder root;
        WriteFileBytes(root / "a.html", "<p>x");
        row.arrange(root);
        std::vector<std::string> before = ListFolder(root.Path());

        // Asked; Cancel skips it.
        CRecordingWindow asked;
        asked.m_answer = EAnswer::Cancel;
        CBatchWorker worker;
        worker.m_pWindow = &asked;
        EXPECT_FALSE(worker.ConvertFile((root / "a.html").c_str())) << row.what;
        EXPECT_EQ(asked.Calls(), (std::vector<std::string>{"front", Question(root / "a.txt")})) << row.what;
        EXPECT_EQ(ListFolder(root.Path()), before) << row.what;

        // Numbered.
        CRecordingWindow numbered;
        worker.m_pWindow = &numbered;
        worker.m_bRenameSave = true;
        EXPECT_TRUE(worker.ConvertFile((root / "a.html").c_str())) << row.what;
        EXPECT_TRUE(numbered.Calls().empty()) << row.what;
        EXPECT_EQ(Escaped(ReadFileBytes(root / "a.1.txt")), "x\\r\\n") << row.what;
        EXPECT_FALSE(FileExists(root / "elsewhere.txt")) << row.what;
    }
}

// A relative name is looked for where it is given: a file of that name in
// the parent folder neither takes an output name nor stands in for an input.
TEST(OutputPlacement, TheParentFolderIsNotLookedIn)
{
    CTempFolder root;
    ASSERT_EQ(mkdir((root / "here").c_str(), 0777), 0);
    WriteFileBytes(root / "page.txt", "parent's");
    WriteFileBytes(root / "only.html", "<p>parent's page");
    WriteFileBytes(root / "here/page.html", "<p>page");
    char old[PATH_MAX];
    ASSERT_NE(getcwd(old, sizeof old), nullptr);
    ASSERT_EQ(chdir((root / "here").c_str()), 0);
    for (bool bRename : {false, true}) {
        unlink("page.txt");
        CRecordingWindow window;
        CBatchWorker worker;
        worker.m_pWindow = &window;
        worker.m_bRenameSave = bRename;
        EXPECT_TRUE(worker.ConvertFile("page.html"));
        EXPECT_TRUE(window.Calls().empty()) << bRename;
        EXPECT_EQ(Escaped(ReadFileBytes("page.txt")), "page\\r\\n");
        EXPECT_FALSE(FileExists("page.1.txt"));
    }
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    EXPECT_FALSE(worker.ConvertFile("only.html"));
    EXPECT_EQ(window.Calls(), (std::vector<std::string>{"front", Warning(IDS_CANNOT_OPEN, "only.html")}));
    EXPECT_FALSE(FileExists("only.txt"));
    ASSERT_EQ(chdir(old), 0);
    EXPECT_EQ(ReadFileBytes(root / "page.txt"), "parent's");
}
