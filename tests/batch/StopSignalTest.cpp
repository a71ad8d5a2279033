// Stopping a run with SIGINT, SIGTERM or SIGHUP: the outputs being written
// are removed, finished ones stay, one line tells the counts, and the exit
// status is 128 + the signal. The signals are sent to the program run as a
// child process; the folder is checked afterwards.

#include <gtest/gtest.h>
#include <limits.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <map>
#include <string>
#include <vector>

#include "batch/BatchTestSupport.h"
#include "batch/ChildProcess.h"

namespace {

class StopSignal : public CChildFolderTest {
protected:
    // A page large enough that its conversion is still writing when the
    // signal comes: many megabytes of paragraphs.
    void WriteLargePage(const std::string& name)
    {
        std::string page;
        for (int i = 0; i < 400000; ++i)
            page += "<p>a paragraph of text &amp; a reference, line " + std::to_string(i) + "\n";
        WriteFileBytes(Work(name), page);
    }
    // True once the child is writing an output into the work folder: it
    // holds a file open there that has no name yet ("FOLDER/#INODE
    // (deleted)", an O_TMPFILE file) or a hidden temporary name of
    // ".NAME.pelto-", and the file holds at least one byte.
    bool Started(const CChildProcess& child, const std::string& name) const
    {
        const std::string fds = "/proc/" + std::to_string(child.Pid()) + "/fd";
        for (const std::string& fd : ListFolder(fds)) {
            char target[PATH_MAX];
            const ssize_t n = readlink((fds + "/" + fd).c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            const std::string file(target, static_cast<size_t>(n));
            struct stat info;
            if ((file.rfind(m_strWork + "/#", 0) == 0 || file.rfind(Work("." + name + ".pelto-"), 0) == 0) &&
                stat((fds + "/" + fd).c_str(), &info) == 0 && info.st_size > 0)
                return true;
        }
        return false;
    }

};

std::string StopLine(int signal, int converted, int notConverted)
{
    return "pelto: stopped by signal " + std::to_string(signal) + " (" + strsignal(signal) + "): " +
           std::to_string(converted) + " converted, " + std::to_string(notConverted) + " not converted\n";
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

}  // namespace

TEST_F(StopSignal, EachSignalRemovesTheOutputBeingWritten)
{
    WriteLargePage("big.html");
    for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
        CChildProcess child(Setup({"--console", "big.html"}));
        ASSERT_TRUE(child.WaitFor([&] { return Started(child, "big.txt"); })) << signal << ": " << child.Err();
        child.Signal(signal);
        EXPECT_EQ(child.Wait(), 128 + signal);
        EXPECT_FALSE(FileExists(Work("big.txt"))) << signal;
        EXPECT_TRUE(EndsWith(child.Err(), StopLine(signal, 0, 1))) << signal << ": " << child.Err();
        EXPECT_EQ(ListFolder(m_strWork), std::vector<std::string>{"big.html"}) << signal;
    }
}

TEST_F(StopSignal, TheLineIsJapaneseUnderAJapaneseLocale)
{
    locale_t japanese = newlocale(LC_ALL_MASK, "ja_JP.UTF-8", nullptr);
    if (!japanese)
        GTEST_SKIP() << "no ja_JP.UTF-8 locale on this machine";
    freelocale(japanese);
    WriteLargePage("big.html");
    CChildSetup setup = Setup({"--console", "big.html"});
    setup.m_env = {"LC_ALL=ja_JP.UTF-8"};
    CChildProcess child(setup);
    ASSERT_TRUE(child.WaitFor([&] { return Started(child, "big.txt"); })) << child.Err();
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(), 128 + SIGTERM);
    // The signal's name is the system's, in whatever language it has.
    const std::string err = child.Err();
    const size_t at = err.rfind("pelto: シグナル " + std::to_string(SIGTERM) + " (");
    ASSERT_NE(at, std::string::npos) << err;
    EXPECT_TRUE(EndsWith(err, ") で中止しました: 0 件変換、1 件未変換\n")) << err;
    EXPECT_EQ(err.find('\n', at), err.size() - 1) << err;
    EXPECT_FALSE(FileExists(Work("big.txt")));
}

TEST_F(StopSignal, FinishedOutputsStayWhole)
{
    std::vector<std::string> args = {"--console", "--output-dir", "out", "--jobs", "4"};
    std::map<std::string, std::string> pages;
    for (int i = 0; i < 400; ++i) {
        std::string name = "p" + std::to_string(i);
        std::string page;
        for (int j = 0; j < 200; ++j)
            page += "<p>" + name + " line " + std::to_string(j) + "\n";
        WriteFileBytes(Work(name + ".html"), page);
        args.push_back(name + ".html");
    }
    // The outputs of an undisturbed run, for comparison.
    ASSERT_EQ(mkdir(Work("out").c_str(), 0777), 0);
    CChildSetup whole = Setup(args);
    whole.m_args[2] = "whole";
    ASSERT_EQ(mkdir(Work("whole").c_str(), 0777), 0);
    ASSERT_EQ(CChildProcess(whole).Wait(), 0);

    CChildProcess child(Setup(args));
    ASSERT_TRUE(child.WaitFor([&] { return ListFolder(Work("out")).size() >= 20; }));
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(), 128 + SIGTERM);
    std::vector<std::string> made = ListFolder(Work("out"));
    EXPECT_LT(made.size(), 400u) << "the run ended before the signal could stop it";
    for (const std::string& name : made)
        EXPECT_EQ(ReadFileBytes(Work("out/" + name)), ReadFileBytes(Work("whole/" + name))) << name;
    const int converted = static_cast<int>(made.size());
    EXPECT_TRUE(EndsWith(child.Err(), StopLine(SIGTERM, converted, 400 - converted))) << child.Err();
}

TEST_F(StopSignal, DuringTheOverwriteQuestion)
{
    WriteFileBytes(Work("a.html"), "new");
    WriteFileBytes(Work("a.txt"), "old");
    CChildSetup setup = Setup({"--console", "a.html"});
    setup.m_bInputTerminal = true;
    CChildProcess child(setup);
    ASSERT_TRUE(child.WaitFor([&] { return child.Err().find("[y/N] ") != std::string::npos; })) << child.Err();
    child.Signal(SIGINT);
    EXPECT_EQ(child.Wait(), 128 + SIGINT);
    EXPECT_EQ(ReadFileBytes(Work("a.txt")), "old");
    EXPECT_EQ(ListFolder(m_strWork), (std::vector<std::string>{"a.html", "a.txt"}));
    EXPECT_TRUE(EndsWith(child.Err(), StopLine(SIGINT, 0, 1))) << child.Err();
}

TEST_F(StopSignal, SecondSignalEndsAtOnceWithoutAPartialOutput)
{
    WriteLargePage("big.html");
    CChildProcess child(Setup({"--console", "big.html"}));
    ASSERT_TRUE(child.WaitFor([&] { return Started(child, "big.txt"); }));
    child.Signal(SIGTERM);
    child.Signal(SIGINT);
    int status = child.Wait();
    // Whichever of the two ends the run, it ends by its own number.
    EXPECT_TRUE(status == 128 + SIGTERM || status == 128 + SIGINT) << status;
    EXPECT_FALSE(FileExists(Work("big.txt")));
}

TEST_F(StopSignal, TheFilterJustEnds)
{
    CChildSetup setup = Setup({"-"});
    setup.m_strInput = "<p>some text\n";
    setup.m_bKeepInputOpen = true;
    CChildProcess child(setup);
    child.Signal(SIGTERM);
    EXPECT_EQ(child.Wait(), 128 + SIGTERM);
    EXPECT_EQ(ListFolder(m_strWork), std::vector<std::string>{});
}

TEST_F(StopSignal, TheDialogSavesItsSettingsAndCloses)
{
    WriteLargePage("big.html");
    for (bool bQuestion : {false, true}) {
        std::string config = m_strConfig + "/Kestrova/pelto.conf";
        std::remove(config.c_str());
        std::remove(Work("big.txt").c_str());
        if (bQuestion)
            WriteFileBytes(Work("big.txt"), "old");
        CChildSetup setup = Setup({"big.html"});
        setup.m_env = {"DISPLAY=:pelto-test", "QT_QPA_PLATFORM=offscreen"};
        CChildProcess child(setup);
        if (bQuestion) {
            // The overwrite box stays open, unanswered; the signal may come
            // before or while it is shown.
            usleep(300000);
        } else {
            ASSERT_TRUE(child.WaitFor([&] { return Started(child, "big.txt"); })) << child.Err();
        }
        child.Signal(SIGTERM);
        EXPECT_EQ(child.Wait(), 128 + SIGTERM) << child.Err();
        EXPECT_TRUE(FileExists(config)) << bQuestion;
        if (bQuestion)
            EXPECT_EQ(ReadFileBytes(Work("big.txt")), "old");
        else
            EXPECT_FALSE(FileExists(Work("big.txt")));
    }
}
