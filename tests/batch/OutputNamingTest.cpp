// Output names: the text extension, the save folder, numbering and the
// overwrite question.

#include <gtest/gtest.h>

#include "batch/BatchTestSupport.h"
#include "batch/BatchWorker.h"
#include "batch/OutputNaming.h"
#include "batch/StringTable.h"

namespace {

struct NameCase {
    const char* folder;  // save folder; "" for next to the input
    const char* input;   // relative to the test's root folder
    const char* output;  // expected, relative to the root folder
};

// Every path below lies under a fresh temporary folder, so nothing exists.
const NameCase NAME_CASES[] = {
    {"", "web/index.html", "web/index.txt"},
    {"", "web/INDEX.HTM", "web/INDEX.TXT"},
    {"", "web/Index.Html", "web/Index.TXT"},
    {"", "web/readme.txt", "web/readme.pelto.txt"},
    {"", "web/README.TXT", "web/README.PELTO.TXT"},
    {"", "web/notes.Txt", "web/notes.PELTO.TXT"},
    {"", "web/notes.tXT", "web/notes.pelto.txt"},
    {"", "web/page", "web/page.TXT"},
    {"", "my.site/page", "my.site/page.TXT"},
    {"", "web/page.", "web/page.TXT"},
    {"", "web/a.txt.html", "web/a.txt.txt"},
    {"", "web/a.html.txt", "web/a.html.pelto.txt"},
    {"", "web/a.\xE9xt", "web/a.TXT"},  // a byte above 0x7F is no lower-case letter
    {"out", "web/a.html", "out/a.txt"},
    {"out/", "web/a.html", "out/a.txt"},
    {"out", "my.site/page", "out/page.TXT"},
};

std::string JoinRoot(const std::string& root, const char* part)
{
    return *part ? root + "/" + part : std::string();
}

}  // namespace

TEST(OutputNaming, NamesFollowTheInput)
{
    CTempFolder root;
    for (const NameCase& row : NAME_CASES) {
        CRecordingWindow window;
        CBatchWorker worker;
        worker.m_pWindow = &window;
        worker.m_strSaveFolder = JoinRoot(root.Path(), row.folder);
        std::string input = root / row.input;
        std::string output = "unchanged";
        EXPECT_TRUE(worker.MakeOutputPath(input.c_str(), output)) << Escaped(row.input);
        EXPECT_EQ(output, root / row.output)
            << "folder \"" << row.folder << "\", input \"" << Escaped(row.input) << "\"";
        EXPECT_TRUE(window.Calls().empty());
    }
}

TEST(OutputNaming, SaveFolderWithTrailingSlashGetsNoSecondOne)
{
    CTempFolder root;
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    worker.m_strSaveFolder = root.Path() + "/out/";
    std::string output;
    ASSERT_TRUE(worker.MakeOutputPath("/elsewhere/web/a.html", output));
    EXPECT_EQ(output, root.Path() + "/out/a.txt");
}

TEST(OutputNaming, RootFolderAsSaveFolder)
{
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    worker.m_strSaveFolder.assign(1, '/');
    std::string output;
    ASSERT_TRUE(worker.MakeOutputPath("/web/pelto-no-such-name.html", output));
    EXPECT_EQ(output, "/pelto-no-such-name.txt");
}

TEST(OutputNaming, NameWithoutFolderInSaveFolder)
{
    CTempFolder root;
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    worker.m_strSaveFolder = root.Path();
    std::string output;
    ASSERT_TRUE(worker.MakeOutputPath("index.htm", output));
    EXPECT_EQ(output, root / "index.txt");
}

TEST(OutputNaming, FindNumberPosition)
{
    struct {
        const char* path;
        size_t position;
    } rows[] = {
        {"a.txt", 1},        {"a.1.txt", 1},     {"a.998.txt", 1},  {"a..txt", 1},
        {"123.txt", 3},      {"x.pelto.txt", 7}, {"dir/7.txt", 5},  {"noext", 5},
        {"d.1/a.txt", 5},    {".txt", 0},        {"12.txt", 2},
    };
    for (const auto& row : rows)
        EXPECT_EQ(FindNumberPosition(row.path), row.position) << row.path;
}

namespace {

struct NumberCase {
    const char* input;
    std::vector<const char*> taken;
    const char* output;
};

}  // namespace

TEST(OutputNaming, TakenNamesAreNumbered)
{
    const NumberCase rows[] = {
        {"a.html", {"a.txt"}, "a.1.txt"},
        {"a.html", {"a.txt", "a.1.txt"}, "a.2.txt"},
        {"a.html", {"a.txt", "a.1.txt", "a.3.txt"}, "a.2.txt"},
        {"a.5.html", {"a.5.txt"}, "a.1.txt"},
        {"a..html", {"a..txt"}, "a.1.txt"},
        {"x.txt", {"x.pelto.txt"}, "x.pelto.1.txt"},
        {"123.html", {"123.txt"}, "123.1.txt"},
        {"page", {"page.TXT"}, "page.1.TXT"},
    };
    for (const NumberCase& row : rows) {
        CTempFolder root;
        for (const char* name : row.taken)
            WriteFileBytes(root / name, "taken");
        CRecordingWindow window;
        CBatchWorker worker;
        worker.m_pWindow = &window;
        worker.m_bRenameSave = true;
        std::string output;
        EXPECT_TRUE(worker.MakeOutputPath((root / row.input).c_str(), output)) << row.input;
        EXPECT_EQ(output, root / row.output) << row.input;
        EXPECT_TRUE(window.Calls().empty()) << row.input;
    }
}

TEST(OutputNaming, NumbersRunOutAfter998)
{
    CTempFolder root;
    WriteFileBytes(root / "a.txt", "");
    for (int i = 1; i <= 998; ++i)
        WriteFileBytes(root / ("a." + std::to_string(i) + ".txt"), "");
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    worker.m_bRenameSave = true;
    std::string output = "unchanged";
    // a.999.txt does not exist: had it been looked at, it would have been taken.
    EXPECT_FALSE(worker.MakeOutputPath((root / "a.html").c_str(), output));
    EXPECT_EQ(output, "unchanged");
    std::vector<std::string> expected = {"box:" + std::string("error") + ":" +
                                         LoadResString(IDS_TOO_MANY_FILES)};
    EXPECT_EQ(window.Calls(), expected);  // no bringing to front before it
    EXPECT_FALSE(FileExists(root / "a.999.txt"));
}

TEST(OutputNaming, TakenNameAsksAndOkReplaces)
{
    CTempFolder root;
    WriteFileBytes(root / "a.txt", "old");
    for (EAnswer answer : {EAnswer::Ok, EAnswer::Cancel}) {
        CRecordingWindow window;
        window.m_answer = answer;
        CBatchWorker worker;
        worker.m_pWindow = &window;
        std::string output = "unchanged";
        bool bReplace = false;
        bool bResult = worker.MakeOutputPath((root / "a.html").c_str(), output, bReplace);
        std::string candidate = root / "a.txt";
        std::vector<std::string> expected = {
            "front",
            "box:" + std::string("warning") + ":ファイル \"" + candidate +
                "\" が存在します。\n上書きしてよろしいですか?"};
        EXPECT_EQ(window.Calls(), expected);
        if (answer == EAnswer::Ok) {
            EXPECT_TRUE(bResult);
            EXPECT_TRUE(bReplace);
            EXPECT_EQ(output, candidate);
        } else {
            EXPECT_FALSE(bResult);
            EXPECT_EQ(output, "unchanged");
        }
    }
    EXPECT_EQ(ReadFileBytes(root / "a.txt"), "old");
}

TEST(OutputNaming, FreeNameIsNotMarkedForReplacing)
{
    CTempFolder root;
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    std::string output;
    bool bReplace = true;
    ASSERT_TRUE(worker.MakeOutputPath((root / "a.html").c_str(), output, bReplace));
    EXPECT_FALSE(bReplace);
}

TEST(OutputNaming, LongPathsAreNotCut)
{
    CRecordingWindow window;
    CBatchWorker worker;
    worker.m_pWindow = &window;
    worker.m_strSaveFolder = "/pelto-no-such-folder/" + std::string(1500, 'd');
    std::string name = std::string(1200, 'n') + ".html";
    std::string output;
    ASSERT_TRUE(worker.MakeOutputPath(("/in/" + name).c_str(), output));
    EXPECT_EQ(output, worker.m_strSaveFolder + "/" + std::string(1200, 'n') + ".txt");
}
