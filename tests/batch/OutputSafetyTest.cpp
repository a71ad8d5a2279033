// The program run as a child process where outputs could be lost or broken:
// killed (SIGKILL) at random moments, two runs racing into one folder, and
// folders that refuse outputs or vanish. No final name ever holds a partial
// file, nothing is replaced unasked, and each file that fails says so.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "batch/BatchTestSupport.h"
#include "batch/ChildProcess.h"
#include "fileio/TemporaryOutput.h"

namespace {

// The user nobody, for a test of permissions that root would pass over.
constexpr int USER_NOBODY = 65534;

// Whether a user other than the owner may run the program at path: every
// folder above it may be entered by others, and the file run by them.
bool OthersCanRun(const std::string& path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
        return false;
    for (std::string folder = path; folder.find('/') != std::string::npos;) {
        folder.erase(folder.rfind('/'));
        if (folder.empty())
            break;
        if (stat(folder.c_str(), &st) != 0 || !(st.st_mode & S_IXOTH))
            return false;
    }
    return true;
}

class OutputSafety : public CChildFolderTest {
protected:
    // Pages p0.html ... named in the work folder; returns their names. Each
    // page says its own number, so that an output in the wrong place shows.
    std::vector<std::string> WritePages(int count, int lines)
    {
        std::vector<std::string> names;
        for (int i = 0; i < count; ++i) {
            std::string page = "<title>page " + std::to_string(i) + "</title><hr>\n";
            for (int j = 0; j < lines; ++j)
                page += "<p>page " + std::to_string(i) + ", line " + std::to_string(j) +
                        " &amp; \x93\xfa\x96\x7b\x8c\xea text\n";
            names.push_back("p" + std::to_string(i) + ".html");
            WriteFileBytes(Work(names.back()), page);
        }
        return names;
    }
    // Runs the program to its end with args; returns its exit status.
    int Run(const std::vector<std::string>& args, std::string* err = nullptr)
    {
        CChildProcess child(Setup(args));
        const int status = child.Wait();
        if (err)
            *err = child.Err();
        return status;
    }
    // The outputs of an undisturbed run with one worker, by name.
    std::map<std::string, std::string> Reference(const std::vector<std::string>& pages, const std::string& folder,
                                                 const std::vector<std::string>& options = {})
    {
        std::map<std::string, std::string> outputs;
        EXPECT_EQ(mkdir(Work(folder).c_str(), 0777), 0);
        std::vector<std::string> args = {"--console", "--jobs", "1", "--output-dir", folder};
        args.insert(args.end(), options.begin(), options.end());
        args.insert(args.end(), pages.begin(), pages.end());
        EXPECT_EQ(Run(args), 0);
        for (const std::string& name : ListFolder(Work(folder)))
            outputs[name] = ReadFileBytes(Work(folder + "/" + name));
        EXPECT_EQ(outputs.size(), pages.size());
        return outputs;
    }
};

// How often `"path"` (as the messages quote a path) occurs in text.
int Mentions(const std::string& text, const std::string& path)
{
    const std::string quoted = "\"" + path + "\"";
    int n = 0;
    for (size_t at = text.find(quoted); at != std::string::npos; at = text.find(quoted, at + 1))
        ++n;
    return n;
}

void AgeFile(const std::string& path, time_t seconds)
{
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(utimes(path.c_str(), times), 0) << path;
}

}  // namespace

// SIGKILL at 20 moments spread over a run, half of them into a folder of
// old outputs that --overwrite replaces: what stands under a final name is
// always a whole output, the old one or the new; what is left under
// temporary names is no output to the next run, which removes those old
// enough that nobody holds.
TEST_F(OutputSafety, KilledAtRandomMomentsLeavesOnlyWholeOutputs)
{
    const std::vector<std::string> pages = WritePages(6, 16000);  // about 1 MB each
    const std::map<std::string, std::string> reference = Reference(pages, "ref");
    const std::string OLD = "an old output\r\n";

    auto into = [&](const std::string& folder, bool bOverwrite) {
        std::vector<std::string> a = {"--console", "--jobs", "0", "--output-dir", folder};
        if (bOverwrite)
            a.push_back("--overwrite");
        a.insert(a.end(), pages.begin(), pages.end());
        return a;
    };
    // How long a whole run of overwriting takes here (the shorter of two),
    // to spread the moments over it.
    ASSERT_EQ(mkdir(Work("timed").c_str(), 0777), 0);
    long long lengthUs = 0;
    for (int i = 0; i < 2; ++i) {
        const auto start = std::chrono::steady_clock::now();
        ASSERT_EQ(Run(into("timed", true)), 0);
        const auto us = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
        lengthUs = i == 0 ? us.count() : std::min<long long>(lengthUs, us.count());
    }

    std::mt19937 random(20261221);
    std::uniform_int_distribution<long long> moment(0, lengthUs);
    int nLeftBehind = 0;
    for (int round = 0; round < 20; ++round) {
        const bool bOverwrite = round % 2 == 1;
        const std::string folder = "k" + std::to_string(round);
        ASSERT_EQ(mkdir(Work(folder).c_str(), 0777), 0);
        if (bOverwrite) {
            for (const auto& [name, bytes] : reference)
                WriteFileBytes(Work(folder + "/" + name), OLD);
        }
        {
            CChildProcess child(Setup(into(folder, bOverwrite)));
            std::this_thread::sleep_for(std::chrono::microseconds(moment(random)));
            child.Signal(SIGKILL);
            child.Wait();
        }
        std::vector<std::string> temporary;
        for (const std::string& name : ListFolder(Work(folder))) {
            if (IsTemporaryName(name)) {
                temporary.push_back(name);
                continue;
            }
            ASSERT_TRUE(reference.count(name)) << folder << ": " << name;
            const std::string bytes = ReadFileBytes(Work(folder + "/" + name));
            EXPECT_TRUE(bytes == reference.at(name) || (bOverwrite && bytes == OLD))
                << folder << ": " << name << " holds " << bytes.size() << " bytes";
        }
        nLeftBehind += static_cast<int>(temporary.size());
        // In every other round of overwriting, the files left behind are made
        // an hour old.
        const bool bAged = round % 4 == 3;
        if (bAged) {
            for (const std::string& name : temporary)
                AgeFile(Work(folder + "/" + name), TEMPORARY_STALE_SECONDS + 60);
        }

        // The next run converts everything again: the names it gives are
        // those of the reference, unnumbered.
        std::string err;
        EXPECT_EQ(Run(into(folder, true), &err), 0) << err;
        std::vector<std::string> expected;
        for (const auto& [name, bytes] : reference) {
            expected.push_back(name);
            EXPECT_EQ(ReadFileBytes(Work(folder + "/" + name)), bytes) << folder << ": " << name;
        }
        if (!bAged)
            expected.insert(expected.end(), temporary.begin(), temporary.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(ListFolder(Work(folder)), expected) << folder << (bAged ? " (aged)" : "");
    }
    std::printf("(%d temporary files left behind by 20 killed runs)\n", nLeftBehind);
}

// Two runs at once into one folder, with different page widths so that each
// output shows which run made it: numbering, asking (and skipping), and
// overwriting, where the last one finished wins each name.
TEST_F(OutputSafety, RacingRunsNeitherReplaceNorBreakOutputs)
{
    const std::vector<std::string> pages = WritePages(40, 300);
    const std::map<std::string, std::string> narrow = Reference(pages, "narrow", {"--page-width", "20"});
    const std::map<std::string, std::string> wide = Reference(pages, "wide", {"--page-width", "30"});

    for (const char* mode : {"--rename", "--no-rename", "--overwrite"}) {
        const bool bRename = std::string(mode) == "--rename";
        const bool bOverwrite = std::string(mode) == "--overwrite";
        const std::string folder = mode + 2;
        ASSERT_EQ(mkdir(Work(folder).c_str(), 0777), 0);
        // An output there before both runs is theirs to leave alone.
        WriteFileBytes(Work(folder + "/p0.txt"), "there before");
        auto args = [&](const char* width) {
            std::vector<std::string> a = {"--console", "--jobs", "0", "--page-width", width, "--output-dir", folder, mode};
            a.insert(a.end(), pages.begin(), pages.end());
            return a;
        };
        CChildProcess first(Setup(args("20")));
        CChildProcess second(Setup(args("30")));
        const int firstStatus = first.Wait();
        const int secondStatus = second.Wait();
        const std::string err = first.Err() + second.Err();
        if (!bOverwrite) {
            EXPECT_EQ(ReadFileBytes(Work(folder + "/p0.txt")), "there before");
        }

        std::set<std::string> names;
        for (const std::string& name : ListFolder(Work(folder)))
            names.insert(name);
        for (size_t i = 0; i < pages.size(); ++i) {
            const std::string stem = "p" + std::to_string(i);
            const std::string name = stem + ".txt";
            if (bRename) {
                // Each run's output under a name of its own.
                std::vector<std::string> made;
                for (const std::string& candidate : {name, stem + ".1.txt", stem + ".2.txt"}) {
                    if (names.count(candidate) && !(i == 0 && candidate == name))
                        made.push_back(ReadFileBytes(Work(folder + "/" + candidate)));
                }
                ASSERT_EQ(made.size(), 2u) << stem;
                EXPECT_TRUE((made[0] == narrow.at(name) && made[1] == wide.at(name)) ||
                            (made[0] == wide.at(name) && made[1] == narrow.at(name)))
                    << stem;
            } else if (bOverwrite) {
                // One run's whole output, whichever finished it last.
                const std::string bytes = ReadFileBytes(Work(folder + "/" + name));
                EXPECT_TRUE(bytes == narrow.at(name) || bytes == wide.at(name)) << name;
            } else if (i > 0) {
                // One run's output; the other run was told the name is taken.
                const std::string bytes = ReadFileBytes(Work(folder + "/" + name));
                EXPECT_TRUE(bytes == narrow.at(name) || bytes == wide.at(name)) << name;
                EXPECT_EQ(Mentions(err, folder + "/" + name), 1) << name << "\n" << err;
            }
        }
        for (const std::string& name : names)
            EXPECT_FALSE(IsTemporaryName(name)) << name;
        EXPECT_EQ(names.size(), bRename ? 2 * pages.size() + 1 : pages.size());
        EXPECT_EQ(firstStatus, bRename || bOverwrite ? 0 : 1) << first.Err();
        EXPECT_EQ(secondStatus, bRename || bOverwrite ? 0 : 1) << second.Err();
    }
}

// A folder nothing can be written into: each file says so, and the folder
// stays empty.
TEST_F(OutputSafety, ReadOnlyFolderRefusesEachFileClearly)
{
    WritePages(2, 3);
    ASSERT_EQ(mkdir(Work("ro").c_str(), 0555), 0);
    ASSERT_EQ(chmod(Work("ro").c_str(), 0555), 0);
    CChildSetup setup = Setup({"--console", "--output-dir", "ro", "p0.html", "p1.html"});
    if (geteuid() == 0) {
        // Root writes anywhere: the run is made as nobody, for whom the
        // folders of the test must be open, and the program reachable.
        if (!OthersCanRun(setup.m_strProgram))
            GTEST_SKIP() << setup.m_strProgram << " lies in a folder that others cannot enter";
        setup.m_nUser = USER_NOBODY;
        for (const std::string& path : {m_root.Path(), m_strWork, m_strConfig})
            ASSERT_EQ(chmod(path.c_str(), 0755), 0);
    }
    CChildProcess child(setup);
    EXPECT_EQ(child.Wait(), 1) << child.Err();
    EXPECT_EQ(Mentions(child.Err(), "ro/p0.txt"), 1) << child.Err();
    EXPECT_EQ(Mentions(child.Err(), "ro/p1.txt"), 1) << child.Err();
    EXPECT_EQ(ListFolder(Work("ro")), std::vector<std::string>{});
}

// The output folder vanishes (is moved away) in the middle of a batch: the
// outputs finished before stay whole where the folder went, every later one
// is reported, and the folder is not made again.
TEST_F(OutputSafety, VanishingFolderReportsEveryLaterFile)
{
    const std::vector<std::string> pages = WritePages(60, 3000);
    const std::map<std::string, std::string> reference = Reference(pages, "ref");
    ASSERT_EQ(mkdir(Work("out").c_str(), 0777), 0);
    std::vector<std::string> args = {"--console", "--jobs", "1", "--output-dir", "out"};
    args.insert(args.end(), pages.begin(), pages.end());
    CChildProcess child(Setup(args));
    ASSERT_TRUE(child.WaitFor([&] { return ListFolder(Work("out")).size() >= 4; }));
    ASSERT_EQ(rename(Work("out").c_str(), Work("gone").c_str()), 0);
    EXPECT_EQ(child.Wait(), 1) << "the run ended before the folder vanished";
    EXPECT_FALSE(FileExists(Work("out")));
    int reported = 0;
    for (const std::string& page : pages) {
        const std::string name = page.substr(0, page.size() - 5) + ".txt";
        bool bThere = false;
        const std::string bytes = ReadFileBytes(Work("gone/" + name), &bThere);
        const int mentions = Mentions(child.Err(), "out/" + name);
        EXPECT_NE(bThere, mentions == 1) << name << "\n" << child.Err();
        if (bThere) {
            EXPECT_EQ(bytes, reference.at(name)) << name;
        }
        reported += mentions;
    }
    EXPECT_GT(reported, 0);
}

// A folder or a link that leads nowhere under an output's name: asked about
// (and skipped without a terminal), replaced only where a rename can replace
// it (the link itself, never what it leads to), numbered with --rename.
TEST_F(OutputSafety, FolderOrDanglingLinkUnderTheName)
{
    WritePages(2, 3);
    ASSERT_EQ(mkdir(Work("p0.txt").c_str(), 0777), 0);
    ASSERT_EQ(symlink("elsewhere.txt", Work("p1.txt").c_str()), 0);
    const std::vector<std::string> before = ListFolder(m_strWork);

    std::string err;
    EXPECT_EQ(Run({"--console", "p0.html", "p1.html"}, &err), 1);
    EXPECT_EQ(Mentions(err, "p0.txt"), 1) << err;
    EXPECT_EQ(Mentions(err, "p1.txt"), 1) << err;
    EXPECT_EQ(ListFolder(m_strWork), before);

    EXPECT_EQ(Run({"--console", "--overwrite", "p0.html", "p1.html"}, &err), 1);
    EXPECT_EQ(Mentions(err, "p0.txt"), 1) << err;
    EXPECT_EQ(Mentions(err, "p1.txt"), 0) << err;
    EXPECT_EQ(ListFolder(Work("p0.txt")), std::vector<std::string>{});
    struct stat info;
    ASSERT_EQ(lstat(Work("p1.txt").c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
    EXPECT_FALSE(FileExists(Work("elsewhere.txt")));
    EXPECT_EQ(ListFolder(m_strWork), before);

    ASSERT_EQ(unlink(Work("p1.txt").c_str()), 0);
    ASSERT_EQ(symlink("elsewhere.txt", Work("p1.txt").c_str()), 0);
    EXPECT_EQ(Run({"--console", "--rename", "p0.html", "p1.html"}, &err), 0) << err;
    EXPECT_TRUE(FileExists(Work("p0.1.txt")));
    EXPECT_TRUE(FileExists(Work("p1.1.txt")));
    EXPECT_FALSE(FileExists(Work("elsewhere.txt")));
}

// The name given is the name meant: a page of that name in the parent
// folder is neither converted nor counted.
TEST_F(OutputSafety, TheParentFolderIsNotLookedIn)
{
    WriteFileBytes(m_root / "only.html", "<p>the parent's page");
    WriteFileBytes(m_root / "page.txt", "the parent's output");
    WriteFileBytes(Work("page.html"), "<p>page");
    std::string err;
    EXPECT_EQ(Run({"--console", "--rename", "page.html"}, &err), 0) << err;
    EXPECT_EQ(Run({"--console", "only.html"}, &err), 1);
    EXPECT_EQ(Mentions(err, "only.html"), 1) << err;
    EXPECT_EQ(ListFolder(m_strWork), (std::vector<std::string>{"page.html", "page.txt"}));
    EXPECT_EQ(ReadFileBytes(m_root / "page.txt"), "the parent's output");
}

// --overwrite, --rename and --no-rename are one choice, the last one given
// wins, over the stored RenameSave too. Standard input is no terminal, so a
// question skips the file.
TEST_F(OutputSafety, OverwriteRenameAndAskAreOneChoice)
{
    struct {
        std::vector<std::string> options;
        const char* stored;   // RenameSave
        const char* result;   // "replaced", "numbered" or "asked"
    } rows[] = {
        {{"--overwrite"}, "0", "replaced"},
        {{"--rename"}, "0", "numbered"},
        {{}, "0", "asked"},
        {{}, "1", "numbered"},
        {{"--overwrite"}, "1", "replaced"},
        {{"--overwrite", "--no-rename"}, "0", "asked"},
        {{"--overwrite", "--rename"}, "0", "numbered"},
        {{"--rename", "--overwrite"}, "1", "replaced"},
        {{"--no-rename", "--overwrite"}, "0", "replaced"},
        {{"--overwrite", "--sync"}, "0", "replaced"},
    };
    WriteFileBytes(Work("a.html"), "<p>new");
    ASSERT_EQ(mkdir((m_strConfig + "/Kestrova").c_str(), 0777), 0);
    for (const auto& row : rows) {
        WriteFileBytes(m_strConfig + "/Kestrova/pelto.conf", std::string("[Settings]\nRenameSave=") + row.stored + "\n");
        WriteFileBytes(Work("a.txt"), "old");
        std::remove(Work("a.1.txt").c_str());
        std::vector<std::string> args = {"--console"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back("a.html");
        std::string err;
        const int status = Run(args, &err);
        const std::string what = std::string(row.result) + " with stored RenameSave=" + row.stored;
        const std::string result = row.result;
        EXPECT_EQ(status, result == "asked" ? 1 : 0) << what << "\n" << err;
        EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), result == "replaced" ? "new\\r\\n" : "old") << what;
        EXPECT_EQ(FileExists(Work("a.1.txt")), result == "numbered") << what;
        EXPECT_EQ(Mentions(err, "a.txt"), result == "asked" ? 1 : 0) << what << "\n" << err;
    }
}

// Hidden files of the user's whose names look like the temporary names of
// outputs, old and held by nobody, are no leftovers of a run: a run that
// writes into their folder leaves them as they are.
TEST_F(OutputSafety, TheClearingOfLeftoversKeepsTheUsersFiles)
{
    WritePages(1, 2);
    const std::vector<std::string> users = {".notes.pelto-backup", ".p0.txt.pelto-Ab12Cd"};
    for (const std::string& name : users) {
        WriteFileBytes(Work(name), "notes\n");
        AgeFile(Work(name), 2 * TEMPORARY_STALE_SECONDS);
    }
    for (const char* mode : {"--rename", "--overwrite"}) {
        std::string err;
        EXPECT_EQ(Run({"--console", mode, "p0.html"}, &err), 0) << err;
        for (const std::string& name : users)
            EXPECT_EQ(ReadFileBytes(Work(name)), "notes\n") << mode << ": " << name;
    }
}

// The mark that tells a temporary file of ours from the user's files is
// gone once the output is in place, whichever way it got there (a new name,
// a replaced file, a numbered name), so that a finished output never reads
// as a leftover to be cleared.
TEST_F(OutputSafety, OutputsInPlaceCarryNoTemporaryMark)
{
    WritePages(1, 2);
    for (const char* mode : {"--rename", "--overwrite", "--overwrite"}) {
        std::string err;
        ASSERT_EQ(Run({"--console", mode, "p0.html"}, &err), 0) << err;
    }
    for (const std::string& name : ListFolder(Work("."))) {
        char value[64];
        EXPECT_LT(getxattr(Work(name).c_str(), TEMPORARY_ATTRIBUTE, value, sizeof value), 0) << name;
    }
}

// An output whose name is one of the batch's inputs, whatever names either
// was given by (the same name, a hard link, a symbolic link to it), is
// never put over it: the file is named and skipped, with --overwrite too,
// and the input is still there to be converted. Numbering passes it over.
TEST_F(OutputSafety, NoOutputReplacesAnInputOfTheBatch)
{
    struct {
        const char* what;
        std::vector<std::string> options;
        const char* kept;      // the input an output would replace
        int status;
    } rows[] = {
        {"same name", {"--overwrite", "--jobs", "1"}, "a.txt", 1},
        {"same name, workers", {"--overwrite", "--jobs", "4"}, "a.txt", 1},
        {"hard link", {"--overwrite"}, "a.txt", 1},
        {"symbolic link", {"--overwrite"}, "a.txt", 1},
        {"numbered", {"--rename"}, "a.txt", 0},
    };
    for (const auto& row : rows) {
        std::filesystem::remove_all(Work("t"));
        ASSERT_EQ(mkdir(Work("t").c_str(), 0777), 0);
        WriteFileBytes(Work("t/a.html"), "<p>from html");
        WriteFileBytes(Work("t/a.txt"), "notes");
        std::vector<std::string> args = {"--console"};
        args.insert(args.end(), row.options.begin(), row.options.end());
        args.push_back("t/a.html");
        const std::string what = row.what;
        if (what == "hard link") {
            ASSERT_EQ(link(Work("t/a.txt").c_str(), Work("t/other.txt").c_str()), 0);
            args.push_back("t/other.txt");
        } else if (what == "symbolic link") {
            ASSERT_EQ(symlink("a.txt", Work("t/link.txt").c_str()), 0);
            args.push_back("t/link.txt");
        } else {
            args.push_back("t/a.txt");
        }
        std::string err;
        EXPECT_EQ(Run(args, &err), row.status) << what << "\n" << err;
        EXPECT_EQ(ReadFileBytes(Work(std::string("t/") + row.kept)), "notes") << what;
        EXPECT_EQ(Mentions(err, "t/a.txt"), row.status == 0 ? 0 : 1) << what << "\n" << err;
        const std::string second = what == "hard link" ? "t/other.pelto.txt"
                                   : what == "symbolic link" ? "t/link.pelto.txt" : "t/a.pelto.txt";
        EXPECT_EQ(ReadFileBytes(Work(second)), "notes\r\n") << what;
        if (row.status == 0) {
            EXPECT_EQ(ReadFileBytes(Work("t/a.1.txt")), "from html\r\n") << what;
        }
    }
}

// Four runs at once into one folder, neither renaming nor replacing: a name
// that another run took, whether before this run looked or while it wrote
// its output, counts once, as skipped; none is failed, and each name is
// converted by exactly one run.
TEST_F(OutputSafety, NamesTakenByOtherRunsAreSkippedNotFailed)
{
    const std::vector<std::string> pages = WritePages(200, 1);
    ASSERT_EQ(mkdir(Work("out").c_str(), 0777), 0);
    std::vector<std::string> args = {"--console", "--summary", "--output-dir", "out"};
    args.insert(args.end(), pages.begin(), pages.end());
    std::vector<std::unique_ptr<CChildProcess>> runs;
    for (int i = 0; i < 4; ++i)
        runs.push_back(std::make_unique<CChildProcess>(Setup(args)));
    unsigned long long nConverted = 0;
    for (auto& run : runs) {
        run->Wait();
        const std::string err = run->Err();
        unsigned long long converted = 0, skipped = 0, failed = 0;
        const size_t at = err.rfind('\n', err.size() - 2);
        const std::string summary = err.substr(at == std::string::npos ? 0 : at + 1);
        ASSERT_EQ(std::sscanf(summary.c_str(), "%llu converted, %llu skipped, %llu failed", &converted, &skipped,
                              &failed), 3)
            << err;
        EXPECT_EQ(failed, 0u) << summary;
        EXPECT_EQ(converted + skipped, pages.size()) << summary;
        nConverted += converted;
    }
    EXPECT_EQ(nConverted, pages.size());
    EXPECT_EQ(ListFolder(Work("out")).size(), pages.size());
}
