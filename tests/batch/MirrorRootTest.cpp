// --mirror-root and --summary, running the real program: outputs in the
// folders that mirror their inputs' below the root, inputs outside the root
// (by "..", by a symbolic link, by a name that is no file) refused one by
// one, and the counts at the end of a run whose error output is a pipe.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "batch/BatchTestSupport.h"
#include "batch/ChildProcess.h"
#include "batch/ConsoleServices.h"
#include "batch/StringTable.h"

namespace {

class MirrorRoot : public CChildFolderTest {
protected:
    int Run(const std::vector<std::string>& args, std::string* err = nullptr)
    {
        CChildProcess child(Setup(args));
        int status = child.Wait();
        if (err)
            *err = child.Err();
        return status;
    }
    void MakeFolder(const std::string& name) { ASSERT_EQ(mkdir(Work(name).c_str(), 0777), 0) << name; }
    std::string Refused(const std::string& input)
    {
        return FormatText(LoadResString(IDS_OUTSIDE_MIRROR_ROOT, ELanguage::English).c_str(), input.c_str());
    }
};

}  // namespace

TEST_F(MirrorRoot, OutputsGoToTheMirroredFolders)
{
    MakeFolder("site");
    MakeFolder("site/a");
    MakeFolder("site/a/b");
    MakeFolder("site/c");
    MakeFolder("out");
    WriteFileBytes(Work("site/top.html"), "<p>top");
    WriteFileBytes(Work("site/a/b/p.html"), "<p>deep");
    WriteFileBytes(Work("site/c/p.html"), "<hr>");
    std::string err;
    EXPECT_EQ(Run({"--console", "--mirror-root", "site", "--output-dir", "out", "site/top.html",
                   "site/a/b/p.html", "site/c/../c/p.html"}, &err), 0) << err;
    EXPECT_EQ(ReadFileBytes(Work("out/top.txt")), "top\r\n");
    EXPECT_EQ(ReadFileBytes(Work("out/a/b/p.txt")), "deep\r\n");
    EXPECT_EQ(ReadFileBytes(Work("out/c/p.txt")), std::string(78, '-') + "\r\n");
    EXPECT_EQ(ListFolder(Work("out")), (std::vector<std::string>{"a", "c", "top.txt"}));
}

TEST_F(MirrorRoot, TheRootMayBeGivenAsAnyPathToIt)
{
    MakeFolder("site");
    MakeFolder("site/a");
    MakeFolder("out");
    ASSERT_EQ(symlink("site", Work("alias").c_str()), 0);
    WriteFileBytes(Work("site/a/p.html"), "x");
    std::string err;
    EXPECT_EQ(Run({"--console", "--mirror-root=./alias/../site/", "--output-dir", "out", Work("alias/a/p.html")},
                  &err), 0) << err;
    EXPECT_EQ(ReadFileBytes(Work("out/a/p.txt")), "x\r\n");
}

TEST_F(MirrorRoot, InputsOutsideTheRootAreRefusedOneByOne)
{
    MakeFolder("site");
    MakeFolder("other");
    MakeFolder("out");
    WriteFileBytes(Work("site/in.html"), "in");
    WriteFileBytes(Work("other/up.html"), "up");
    WriteFileBytes(Work("out.html"), "beside");
    // A folder below the root that leads elsewhere counts where it leads.
    ASSERT_EQ(symlink("../other", Work("site/link").c_str()), 0);
    std::string err;
    EXPECT_EQ(Run({"--console", "--jobs", "1", "--mirror-root", "site", "--output-dir", "out", "site/../other/up.html",
                   "site/link/up.html", "out.html", "site/", "site/in.html"}, &err), 1);
    EXPECT_NE(err.find(Refused("site/../other/up.html") + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find(Refused("site/link/up.html") + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find(Refused("out.html") + "\n"), std::string::npos) << err;
    EXPECT_NE(err.find(Refused("site/") + "\n"), std::string::npos) << err;
    // Nothing was written anywhere but the one output inside.
    EXPECT_EQ(ListFolder(Work("out")), std::vector<std::string>{"in.txt"});
    EXPECT_EQ(ListFolder(Work("other")), std::vector<std::string>{"up.html"});
    EXPECT_FALSE(FileExists(Work("out.txt")));
}

TEST_F(MirrorRoot, AnInputWhoseFolderIsMissingCannotBeOpened)
{
    MakeFolder("site");
    MakeFolder("out");
    std::string err;
    EXPECT_EQ(Run({"--console", "--mirror-root", "site", "--output-dir", "out", "site/none/p.html"}, &err), 1);
    std::string message = FormatText(LoadResString(IDS_CANNOT_OPEN, ELanguage::English).c_str(), "site/none/p.html");
    EXPECT_NE(err.find(message + "\n"), std::string::npos) << err;
    EXPECT_TRUE(ListFolder(Work("out")).empty());
}

TEST_F(MirrorRoot, SameNamesInDifferentFoldersDoNotMeet)
{
    MakeFolder("site");
    MakeFolder("out");
    std::vector<std::string> args = {"--console", "--mirror-root", "site", "--output-dir", "out"};
    for (int i = 0; i < 40; ++i) {
        std::string folder = "site/f" + std::to_string(i);
        MakeFolder(folder);
        WriteFileBytes(Work(folder + "/index.html"), "page " + std::to_string(i));
        args.push_back(folder + "/index.html");
    }
    std::string err;
    ASSERT_EQ(Run(args, &err), 0) << err;
    for (int i = 0; i < 40; ++i)
        EXPECT_EQ(ReadFileBytes(Work("out/f" + std::to_string(i) + "/index.txt")), "page " + std::to_string(i) + "\r\n");
}

TEST_F(MirrorRoot, UsageErrors)
{
    MakeFolder("site");
    WriteFileBytes(Work("a.html"), "a");
    WriteFileBytes(Work("plain"), "a");
    struct Row {
        std::vector<std::string> args;
        const char* message;
    } rows[] = {
        {{"--mirror-root", "site", "a.html"}, "option --mirror-root needs --output-dir"},
        {{"--mirror-root", "site", "--output-dir", "x", "--same-folder", "a.html"}, "option --mirror-root needs --output-dir"},
        {{"--mirror-root=", "--output-dir", "x", "a.html"}, "option --mirror-root needs a folder"},
        {{"--mirror-root", "missing", "--output-dir", "x", "a.html"}, "cannot use the mirror root \"missing\""},
        {{"--mirror-root", "plain", "--output-dir", "x", "a.html"}, "cannot use the mirror root \"plain\": not a folder"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = {"--console"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        std::string err;
        EXPECT_EQ(Run(args, &err), 2) << row.message;
        EXPECT_NE(err.find(row.message), std::string::npos) << err;
    }
    EXPECT_FALSE(FileExists(Work("a.txt")));
    EXPECT_FALSE(FileExists(Work("x")));
}

TEST_F(MirrorRoot, SummaryEndsARunWithoutATerminal)
{
    WriteFileBytes(Work("a.html"), "a");
    WriteFileBytes(Work("b.html"), "b");
    WriteFileBytes(Work("b.txt"), "taken");
    std::string err;
    EXPECT_EQ(Run({"--console", "--summary", "--jobs", "1", "a.html", "b.html", "missing.html"}, &err), 1);
    std::string ending = "Done.\n1 converted, 1 skipped, 1 failed in ";
    size_t at = err.find(ending);
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_EQ(err.substr(err.size() - 3), " s\n") << err;
    // Without it, the lines are as they always were.
    EXPECT_EQ(Run({"--console", "--jobs", "1", "a.html"}, &err), 1);
    EXPECT_EQ(err.substr(err.size() - 6), "Done.\n") << err;
}

// A link where a mirrored folder goes, at any depth, is never followed: the
// file it holds an output for fails with that said, and nothing is made or
// replaced where the link leads; the other files of the run still convert.
TEST_F(MirrorRoot, ALinkInTheOutputFolderIsNeverFollowed)
{
    struct {
        const char* what;
        const char* link;    // made in out, leading to ../elsewhere
        const char* input;   // below site
        std::vector<std::string> options;
    } rows[] = {
        {"first folder, replacing", "sub", "sub/p.html", {"--overwrite"}},
        {"first folder, asking", "sub", "sub/p.html", {}},
        {"first folder, numbering", "sub", "sub/p.html", {"--rename"}},
        {"deeper folder", "a/b", "a/b/p.html", {"--overwrite"}},
        {"below the link", "a", "a/b/p.html", {"--overwrite"}},
    };
    for (const auto& row : rows) {
        const std::string what = row.what;
        ASSERT_EQ(std::system(("rm -rf '" + m_strWork + "'/*").c_str()), 0);
        ASSERT_EQ(std::system(("cd '" + m_strWork + "' && mkdir -p site/a/b site/sub out elsewhere/b").c_str()), 0);
        if (what == "deeper folder")
            MakeFolder("out/a");
        WriteFileBytes(Work("site/") + row.input, "<p>new");
        WriteFileBytes(Work("site/top.html"), "<p>top");
        WriteFileBytes(Work("elsewhere/p.txt"), "PRECIOUS");
        WriteFileBytes(Work("elsewhere/b/p.txt"), "PRECIOUS");
        ASSERT_EQ(symlink(Work("elsewhere").c_str(), (Work("out/") + row.link).c_str()), 0) << what;
        std::vector<std::string> args = {"--console", "--jobs", "1", "--mirror-root", "site", "--output-dir", "out"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back(Work("site/") + row.input);
        args.push_back("site/top.html");
        std::string err;
        EXPECT_EQ(Run(args, &err), 1) << what << "\n" << err;
        std::string output = std::string("out/") + row.input;
        output.replace(output.size() - 4, 4, "txt");
        const std::string message = FormatText(LoadResString(IDS_LINK_IN_OUTPUT_FOLDER, ELanguage::English).c_str(), output.c_str());
        EXPECT_NE(err.find(message), std::string::npos) << what << "\n" << err;
        EXPECT_EQ(ListFolder(Work("elsewhere")), (std::vector<std::string>{"b", "p.txt"})) << what;
        EXPECT_EQ(ListFolder(Work("elsewhere/b")), std::vector<std::string>{"p.txt"}) << what;
        EXPECT_EQ(ReadFileBytes(Work("elsewhere/p.txt")), "PRECIOUS") << what;
        EXPECT_EQ(ReadFileBytes(Work("elsewhere/b/p.txt")), "PRECIOUS") << what;
        EXPECT_EQ(ReadFileBytes(Work("out/top.txt")), "top\r\n") << what;
    }
}
