// Large batches from the command line: --jobs, names from --files-from, the
// progress line on a terminal, two runs numbering in one folder, and GNU
// parallel spreading a batch over several runs.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "batch/BatchTestSupport.h"
#include "batch/ChildProcess.h"
#include "batch/ConsoleServices.h"

namespace {

// Converts batches with the real program in a child process and judges it by exit status, error
// output and the files it leaves. Tests write their pages into the work folder, start the program
// through Run, and read a whole output folder back with Contents, so two runs can be compared as
// maps. Where a test needs a terminal or two children at once, it builds CChildProcess itself.
// ProgressText is the exception: it calls the formatting function directly, without a child.
class LargeBatch : public CChildFolderTest {
protected:
    // Returns the exit status, which the tests expect to be 0 when all went well, 1 when a file
    // was skipped or failed, and 2 for a usage error. The error output is read after Wait, so it
    // is that of the finished run, and it replaces what err held.
    int Run(const std::vector<std::string>& args, std::string* err = nullptr, const std::string& input = "")
    {
        CChildSetup setup = Setup(args);
        setup.m_strInput = input;
        CChildProcess child(setup);
        int status = child.Wait();
        if (err)
            *err = child.Err();
        return status;
    }
    // n pages p0.html ... with text of their own; returns their names.
    std::vector<std::string> WritePages(int n, const std::string& folder = "")
    {
        std::vector<std::string> names;
        for (int i = 0; i < n; ++i) {
            // The folder is put in front as it stands, so it must end in a slash: "pages/" gives
            // "pages/p0.html". The names stay relative to the work folder and can go straight onto
            // the command line.
            std::string name = folder + "p" + std::to_string(i) + ".html";
            // The number in the text makes every page's output different, so an output written
            // under another page's name shows up when contents are compared. The list items are
            // left unclosed on purpose of the input: page 3 reads "page 3", then a list of x and
            // y.
            WriteFileBytes(Work(name), "<title>t" + std::to_string(i) + "</title><p>page " + std::to_string(i) +
                                           "\n<ul><li>x<li>y</ul>");
            names.push_back(name);
        }
        return names;
    }
    // Keyed by the bare file name, without the folder, so the maps of two folders are equal
    // exactly when they hold the same names with the same bytes.
    std::map<std::string, std::string> Contents(const std::string& folder)
    {
        std::map<std::string, std::string> contents;
        for (const std::string& name : ListFolder(Work(folder)))
            contents[name] = ReadFileBytes(Work(folder + "/" + name));
        return contents;
    }

};

}  // namespace

TEST_F(LargeBatch, BadWorkerCountsAreUsageErrors)
{
    WriteFileBytes(Work("a.html"), "a");
    // 1025 is one above the largest count accepted below, and the twenty nines are too large for a
    // 64-bit integer. The others are negative, empty, or not a whole number from end to end.
    for (const char* value : {"-1", "x", "", "1.5", "1025", "99999999999999999999", " 2x"}) {
        std::string err;
        EXPECT_EQ(Run({"--console", "--jobs", value, "a.html"}, &err), 2) << value;
        EXPECT_NE(err.find("worker count"), std::string::npos) << value << ": " << err;
        EXPECT_FALSE(FileExists(Work("a.txt"))) << value;
    }
    // Both ends of the accepted range, 0 and 1024, are tried, the latter with far more workers
    // than the single input can use.
    for (const char* value : {"0", "1", "3", "1024"}) {
        // The output of the round before has to go, or its name would be taken and the page
        // skipped instead of converted. In the first round there is nothing to remove, and the
        // result is not looked at.
        std::remove(Work("a.txt").c_str());
        EXPECT_EQ(Run({"--console", "--jobs", value, "a.html"}), 0) << value;
        EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), "a\\r\\n") << value;
    }
}

TEST_F(LargeBatch, StoredJobsIsReadAndABadOneIgnored)
{
    std::vector<std::string> names = WritePages(30);
    mkdir((m_strConfig + "/Kestrova").c_str(), 0777);
    for (const char* stored : {"Jobs=1", "Jobs=7", "Jobs=many", "Jobs=-3"}) {
        // The file is written anew each round, so it holds one Jobs line at a time.
        WriteFileBytes(m_strConfig + "/Kestrova/pelto.conf", std::string("[Settings]\n") + stored + "\n");
        // Adding 5 steps over "Jobs=", so "Jobs=7" gives the folder "out-7". A folder of its own
        // for each value keeps the rounds from meeting taken names.
        std::string out = std::string("out-") + (stored + 5);
        ASSERT_EQ(mkdir(Work(out).c_str(), 0777), 0);
        std::vector<std::string> args = {"--console", "--output-dir", out};
        args.insert(args.end(), names.begin(), names.end());
        // A bad stored value still ends in status 0, unlike a bad value after --jobs, which ends
        // in 2.
        EXPECT_EQ(Run(args), 0) << stored;
        EXPECT_EQ(ListFolder(Work(out)).size(), names.size()) << stored;
    }
    // The number of workers may change the order of the work but not a byte of the outputs.
    EXPECT_EQ(Contents("out-1"), Contents("out-7"));
    EXPECT_EQ(Contents("out-1"), Contents("out-many"));
}

TEST_F(LargeBatch, NamesFromAList)
{
    WritePages(4);
    const std::string odd = "\xff\xfe name";  // not UTF-8, with a blank
    WriteFileBytes(Work(odd + ".html"), "odd");
    struct Row {
        const char* what;
        // Lists with NUL bytes are built with an explicit length, since a plain C string would
        // stop at the first NUL: 7 + 1 + 7 + 1 = 16 for two ended names. The last row also has 16,
        // with an empty name in the middle and no end after the last one.
        std::string list;
        bool bNull;
        std::vector<std::string> outputs;
    } rows[] = {
        {"lines", "p0.html\np1.html\n", false, {"p0.txt", "p1.txt"}},
        {"empty lines", "\np0.html\n\n\np2.html\n\n", false, {"p0.txt", "p2.txt"}},
        {"CR LF lines", "p0.html\r\np3.html\r\n", false, {"p0.txt", "p3.txt"}},
        {"no end on the last line", "p1.html\np2.html", false, {"p1.txt", "p2.txt"}},
        {"invalid bytes", odd + ".html\n", false, {odd + ".txt"}},
        {"NUL ends", std::string("p0.html\0p1.html\0", 16), true, {"p0.txt", "p1.txt"}},
        {"NUL ends, a line end in a name", std::string("p2.html\0\0p3.html", 16), true, {"p2.txt", "p3.txt"}},
    };
    for (const Row& row : rows) {
        // Each list is read twice, once from a file and once from standard input, which "-" stands
        // for. Both ways must give the same outputs.
        for (bool bStdin : {false, true}) {
            // Outputs of the round before are removed, as they would both block their names and be
            // counted as made by this run.
            for (const std::string& name : ListFolder(m_strWork)) {
                // The length test comes first because size() - 4 would wrap around for a shorter
                // name.
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                    std::remove(Work(name).c_str());
            }
            WriteFileBytes(Work("list"), row.list);
            std::vector<std::string> args = {"--console", "--files-from", bStdin ? "-" : "list"};
            if (row.bNull)
                args.push_back("--null");
            std::string err;
            EXPECT_EQ(Run(args, &err, bStdin ? row.list : ""), 0) << row.what << ": " << err;
            std::vector<std::string> made;
            for (const std::string& name : ListFolder(m_strWork)) {
                if (name.size() > 4 && name.compare(name.size() - 4, 4, ".txt") == 0)
                    made.push_back(name);
            }
            std::vector<std::string> expected = row.outputs;
            // The names found are compared in the order ListFolder gives them, so the expected
            // ones are put in sorted order. The row itself is const, hence the copy.
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(made, expected) << row.what << (bStdin ? " (standard input)" : "");
        }
    }
    // The listed names join those of the command line.
    std::remove(Work("p0.txt").c_str());
    std::remove(Work("p1.txt").c_str());
    WriteFileBytes(Work("list"), "p1.html\n");
    EXPECT_EQ(Run({"--console", "p0.html", "--files-from", "list"}), 0);
    EXPECT_TRUE(FileExists(Work("p0.txt")));
    EXPECT_TRUE(FileExists(Work("p1.txt")));
}

TEST_F(LargeBatch, BadListsAreNamedAndNothingIsConverted)
{
    WritePages(2);
    mkdir(Work("folder").c_str(), 0777);
    WriteFileBytes(Work("nul-in-line"), std::string("p0.html\np1\0.html\n", 17));
    struct Row {
        std::vector<std::string> args;
        const char* message;
    } rows[] = {
        {{"--files-from", "missing"}, "cannot open the name list \"missing\""},
        {{"--files-from", "folder"}, "the name list \"folder\" is a folder"},
        {{"--files-from", "nul-in-line"}, "line 2 of the name list \"nul-in-line\" holds a NUL byte"},
        {{"--null", "p0.html"}, "option --null needs --files-from"},
        {{"--files-from", "nul-in-line", "-"}, "\"-\" cannot be combined with --files-from"},
        {{"--files-from"}, "option --files-from needs a file name"},
    };
    for (const Row& row : rows) {
        std::vector<std::string> args = {"--console"};
        args.insert(args.end(), row.args.begin(), row.args.end());
        std::string err;
        EXPECT_EQ(Run(args, &err), 2) << row.message;
        EXPECT_NE(err.find(row.message), std::string::npos) << err;
        // p0.html is a good first name in the list with the NUL, so its missing output shows that
        // no conversion starts before the whole list has been checked.
        EXPECT_FALSE(FileExists(Work("p0.txt"))) << row.message;
    }
    // Both lines are empty and dropped. A list without names is only reported and leaves the
    // status at 0.
    WriteFileBytes(Work("empty"), "\n\n");
    std::string err;
    EXPECT_EQ(Run({"--console", "--files-from", "empty"}, &err), 0);
    EXPECT_NE(err.find("the name list holds no names"), std::string::npos) << err;
}

TEST_F(LargeBatch, ProgressLineOnATerminalOnly)
{
    std::vector<std::string> args = {"--console"};
    std::vector<std::string> names = WritePages(50);
    args.insert(args.end(), names.begin(), names.end());
    args.push_back("missing.html");
    // The output name is taken beforehand, so this input is the one skipped. With 50 good pages
    // and the missing one, the total is 52.
    WriteFileBytes(Work("taken.html"), "t");
    WriteFileBytes(Work("taken.txt"), "old");
    args.push_back("taken.html");

    CChildSetup setup = Setup(args);
    setup.m_bErrorTerminal = true;
    CChildProcess child(setup);
    EXPECT_EQ(child.Wait(), 1);
    std::string err = child.Err();
    // Drawn in place, the last state before it is cleared, then the summary.
    EXPECT_NE(err.find("\r\x1b[K0/52 files  0%"), std::string::npos) << Escaped(err);
    EXPECT_NE(err.find("Cannot open file \"missing.html\"."), std::string::npos) << Escaped(err);
    EXPECT_NE(err.find("File \"taken.txt\" already exists."), std::string::npos) << Escaped(err);
    // Pages that convert are not named on a terminal; only the missing file and the taken name get
    // lines of their own.
    EXPECT_EQ(err.find("p7.html"), std::string::npos) << Escaped(err);
    EXPECT_EQ(err.find("Converting..."), std::string::npos) << Escaped(err);
    // "\r\x1b[K" goes back to the first column and clears the line, so the summary replaces the
    // progress line.
    const std::string summary = "\r\x1b[K50 converted, 1 skipped, 1 failed in ";
    size_t at = err.rfind(summary);
    ASSERT_NE(at, std::string::npos) << Escaped(err);
    EXPECT_EQ(err.compare(err.size() - 4, 4, " s\r\n"), 0) << Escaped(err);
    // The first carriage return after the summary is the one in the final line end, two bytes
    // before the end, so nothing is drawn after the summary.
    EXPECT_EQ(err.find('\r', at + summary.size()), err.size() - 2) << Escaped(err);

    // Not a terminal: today's lines.
    std::remove(Work("p0.txt").c_str());
    std::string lines;
    // p0.txt was just removed, so the page gets its plain name again.
    EXPECT_EQ(Run({"--console", "--rename", "p0.html"}, &lines), 0);
    EXPECT_EQ(lines, "Converting...\np0.html\nDone.\n");
}

TEST_F(LargeBatch, ProgressText)
{
    // The second row works out as 50/200 = 25%, 25000000 bytes in 10 s = 2.5 MB/s with a million
    // bytes to the MB, and 150 files left at 0.2 s each = 0:30. Percentages are cut, not rounded:
    // 199/200 gives 99. Minutes are not turned into hours: 9999 files at 100 s are 999900 s, or
    // 16665:00. With no file done there is no estimate, only "-:--".
    struct Row {
        uint64_t done, total, bytes;
        double seconds;
        const char* text;
    } rows[] = {
        {0, 200, 0, 0.0, "0/200 files  0%  0.0 MB/s  -:-- left"},
        {50, 200, 25000000, 10.0, "50/200 files  25%  2.5 MB/s  0:30 left"},
        {199, 200, 1000000, 1990.0, "199/200 files  99%  0.0 MB/s  0:10 left"},
        {3, 3, 3000000, 1.0, "3/3 files  100%  3.0 MB/s  0:00 left"},
        {1, 10000, 0, 100.0, "1/10000 files  0%  0.0 MB/s  16665:00 left"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(CConsoleServices::ProgressText(row.done, row.total, row.bytes, row.seconds), row.text);
    EXPECT_EQ(CConsoleServices::ProgressText(50, 200, 25000000, 10.0, ELanguage::Japanese),
              "50/200 ファイル  25%  2.5 MB/s  残り 0:30");
    EXPECT_EQ(CConsoleServices::ProgressText(0, 200, 0, 0.0, ELanguage::Japanese),
              "0/200 ファイル  0%  0.0 MB/s  残り -:--");
}

TEST_F(LargeBatch, TwoRunsNumberingInOneFolder)
{
    // Both runs convert the same 300 pages into one folder with renaming on,
    // at the same time: every page gets two outputs, none is refused.
    std::vector<std::string> names = WritePages(300);
    ASSERT_EQ(mkdir(Work("out").c_str(), 0777), 0);
    std::vector<std::string> args = {"--console", "--rename", "--output-dir", "out"};
    args.insert(args.end(), names.begin(), names.end());
    // Both children are created before either is waited for, so that their runs can overlap.
    CChildProcess first(Setup(args));
    CChildProcess second(Setup(args));
    EXPECT_EQ(first.Wait(), 0) << first.Err();
    EXPECT_EQ(second.Wait(), 0) << second.Err();
    std::map<std::string, std::string> made = Contents("out");
    EXPECT_EQ(made.size(), 600u);
    for (int i = 0; i < 300; ++i) {
        std::string p = "p" + std::to_string(i);
        // Checked before the lookups below, because operator[] adds an empty entry for a missing
        // name, and two missing outputs would then compare equal.
        ASSERT_TRUE(made.count(p + ".txt") && made.count(p + ".1.txt")) << p;
        EXPECT_EQ(made[p + ".txt"], made[p + ".1.txt"]) << p;
    }
}

TEST_F(LargeBatch, GnuParallelSpreadsABatchOverRuns)
{
    if (std::system("command -v parallel >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "GNU parallel is not installed (scripts/setup.sh installs it)";
    ASSERT_EQ(mkdir(Work("pages").c_str(), 0777), 0);
    std::vector<std::string> names = WritePages(300, "pages/");
    ASSERT_EQ(mkdir(Work("single").c_str(), 0777), 0);
    ASSERT_EQ(mkdir(Work("spread").c_str(), 0777), 0);
    // One run over all pages gives the outputs that the spread runs are measured against.
    std::vector<std::string> args = {"--console", "--output-dir", "single"};
    args.insert(args.end(), names.begin(), names.end());
    ASSERT_EQ(Run(args), 0);

    // As the README shows it, with this machine as the only login.
    std::string command = "cd '" + m_strWork + "' && export XDG_CONFIG_HOME='" + m_strConfig +
                          "' && find pages -name '*.html' -print0 | parallel --will-cite -0 --pipe --recend '\\0' "
                          "-N 40 --sshlogin : '" PELTO_BINARY "' --console --output-dir spread "
                          "--files-from - --null 2>/dev/null";
    // find ends each name with a NUL, and parallel cuts its input at those ends into blocks of 40
    // names, each going to the standard input of one run. 300 names make seven full blocks and one
    // of 20, so eight runs write into the same folder. parallel returns 0 only if none of its jobs
    // failed.
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_EQ(ListFolder(Work("spread")).size(), 300u);
    EXPECT_EQ(Contents("spread"), Contents("single"));
}
