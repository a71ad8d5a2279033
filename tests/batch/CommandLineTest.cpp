// The program end to end: options, names, wildcards, exit statuses, stored
// options. Runs the built program without a display, with its config folder
// in a temporary folder.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "batch/BatchTestSupport.h"
#include "batch/ChildProcess.h"
#include "batch/OptionTable.h"
#include "batch/StringTable.h"
#include "platform/KernelChoice.h"


namespace {

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

enum class Input { NONE, TERMINAL };

// Runs the program in `folder` with `args`. XDG_CONFIG_HOME is `config`; no
// display. An entry of `extraEnv` without "=" removes that variable. With Input::TERMINAL standard input is a terminal on which
// `typed` waits.
RunResult RunProgram(const std::string& folder, const std::string& config, std::vector<std::string> args,
              const std::vector<std::string>& extraEnv = {}, Input input = Input::NONE,
              const std::string& typed = std::string(), const std::string& stdinBytes = std::string(),
              const std::string& program = PELTO_BINARY)
{
    std::vector<std::string> env = ChildEnvironment(config, extraEnv);
    args.insert(args.begin(), program);

    std::vector<char*> argv = ExecArray(args);
    std::vector<char*> envp = ExecArray(env);

    int outPipe[2], errPipe[2], inPipe[2];
    // Close-on-exec: the program holds only its own three ends, so that it
    // sees the end of its input when the feeder closes the pipe.
    EXPECT_EQ(pipe2(outPipe, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(errPipe, O_CLOEXEC), 0);
    EXPECT_EQ(pipe2(inPipe, O_CLOEXEC), 0);
    int master = -1, slave = -1;
    if (input == Input::TERMINAL) {
        EXPECT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        fcntl(master, F_SETFD, FD_CLOEXEC);
        fcntl(slave, F_SETFD, FD_CLOEXEC);
        EXPECT_EQ(write(master, typed.data(), typed.size()), static_cast<ssize_t>(typed.size()));
    }
    // A program that exits before reading its input (a usage error) closes
    // the pipe under the feeder: that must be a failed write here, not a
    // signal that ends the tests. The program itself gets the usual default.
    signal(SIGPIPE, SIG_IGN);
    pid_t pid = fork();
    if (pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (chdir(folder.c_str()) != 0)
            _exit(127);
        dup2(input == Input::TERMINAL ? slave : inPipe[0], 0);
        dup2(outPipe[1], 1);
        dup2(errPipe[1], 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(outPipe[1]);
    close(errPipe[1]);
    close(inPipe[0]);
    if (slave >= 0)
        close(slave);

    RunResult result;
    std::thread feeder([&] {
        const char* p = stdinBytes.data();
        size_t left = stdinBytes.size();
        while (left > 0) {
            ssize_t n = write(inPipe[1], p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        close(inPipe[1]);
    });
    std::thread errReader([&] {
        char buffer[4096];
        ssize_t n;
        while ((n = read(errPipe[0], buffer, sizeof buffer)) > 0)
            result.err.append(buffer, static_cast<size_t>(n));
    });
    char buffer[4096];
    ssize_t n;
    while ((n = read(outPipe[0], buffer, sizeof buffer)) > 0)
        result.out.append(buffer, static_cast<size_t>(n));
    errReader.join();
    feeder.join();
    close(outPipe[0]);
    close(errPipe[0]);
    if (master >= 0)
        close(master);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

class CommandLine : public CChildFolderTest {
protected:
    RunResult RunHere(const std::vector<std::string>& args, const std::vector<std::string>& env = {})
    {
        return RunProgram(m_strWork, m_strConfig, args, env);
    }
    void StoreSettings(const std::string& text)
    {
        mkdir((m_strConfig + "/Kestrova").c_str(), 0777);
        WriteFileBytes(m_strConfig + "/Kestrova/pelto.conf", text);
    }
};

std::string Rule(int width)
{
    return std::string(static_cast<size_t>(width), '-') + "\r\n";
}

}  // namespace

TEST_F(CommandLine, Version)
{
    RunResult r = RunHere({"--version"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "Pelto Version 1.23\n");
}

TEST_F(CommandLine, Help)
{
    RunResult r = RunHere({"--help"});
    EXPECT_EQ(r.status, 0);
    for (const char* option : {"--page-width N", "--encoding NAME", "--output-encoding NAME", "--line-ends crlf|lf",
                               "--ruby base|paren"})
        EXPECT_NE(r.out.find(std::string("\n  ") + option + " "), std::string::npos) << option << "\n" << r.out;
    EXPECT_NE(r.out.find("\n  --layout auto|classic|html5\n"), std::string::npos) << r.out;
}

TEST_F(CommandLine, HelpIsTheSameTextAsEver)
{
    RunResult r = RunHere({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
        "usage: pelto [options] [--] FILE...\n"
        "       pelto [options] -     (standard input to standard output)\n"
        "Converts HTML files into text files.\n"
        "\n"
        "  --page-width N          page width in columns for rules and centring\n"
        "  --comments              write the text of comments\n"
        "  --no-comments           drop comments\n"
        "  --script-strings        write the quoted strings inside SCRIPT\n"
        "  --no-script-strings     drop everything inside SCRIPT\n"
        "  --output-dir DIR        write the outputs into DIR\n"
        "  --mirror-root DIR       below the output folder, make the folders of each\n"
        "                          input below DIR (with --output-dir)\n"
        "  --same-folder           write each output next to its input\n"
        "  --rename                number an output whose name is taken\n"
        "  --no-rename             ask before replacing a taken output name\n"
        "  --overwrite             replace a taken output name without asking\n"
        "                          (for scripts; never stored)\n"
        "  --encoding NAME         read the pages in encoding NAME; auto (the default)\n"
        "                          detects it for each page\n"
        "  --output-encoding NAME  write the text in encoding NAME; auto (the default)\n"
        "                          writes Shift_JIS for Shift_JIS pages, else UTF-8\n"
        "  --line-ends crlf|lf     end the output lines in CR LF (the default) or LF\n"
        "  --layout auto|classic|html5\n"
        "                          lay the text out by the rules of old pages (classic),\n"
        "                          of today's pages (html5), or by each page (auto, the\n"
        "                          default: html5 under <!DOCTYPE html> or where the page\n"
        "                          holds modern markup such as <nav> or <meta charset>)\n"
        "  --ruby base|paren       in the html5 layout, drop ruby annotations (base, the\n"
        "                          default) or write them in parentheses after the base\n"
        "  --hidden keep|drop      in the html5 layout, leave out the parts a page hides\n"
        "                          (drop, the default) or write them as any other text\n"
        "  --images none|alt       in the html5 layout, leave images out (none, the\n"
        "                          default) or write their alt text as [alt text]\n"
        "  --links none|inline|refs\n"
        "                          in the html5 layout, write a link's text alone (none,\n"
        "                          the default), its target behind it as <URL> (inline),\n"
        "                          or a number [N] behind it and the numbered targets\n"
        "                          at the end of the page (refs)\n"
        "  --format text|jsonl|wet\n"
        "                          write each page's text (text, the default), one JSON\n"
        "                          object a page (jsonl), or WARC conversion records (wet)\n"
        "  --content all|main      write the page's whole text (all, the default) or\n"
        "                          only its main text (main), without its menus,\n"
        "                          footers and asides, by the html5 layout's rules\n"
        "  --jobs N                convert with N workers at a time; 0 (the default)\n"
        "                          takes as many as there are CPUs to use\n"
        "  --sync                  flush each output to the disk before and after it\n"
        "                          is put in place (it survives a power cut)\n"
        "  --no-sync               leave the flushing to the system (the default)\n"
        "  --files-from FILE       convert the names in FILE too, one a line\n"
        "                          (- reads them from the standard input)\n"
        "  --null                  the names in FILE end in a NUL byte (find -print0)\n"
        "  --console               convert on the terminal, without the window\n"
        "  --summary               end with the counts (converted, skipped, failed, time)\n"
        "                          even when standard error is not a terminal\n"
        "  --help                  show this text\n"
        "  --version               show the version\n"
        "  --                      end of the options\n"
        "\n"
        "The options override the stored ones for this run only.\n");
}

// A value each option of the table takes, for the test below.
std::string SampleValue(const COptionRow& row)
{
    switch (row.m_eValues) {
    case EOptionValues::WORDS:
        return std::string(row.m_pszWords, std::strcspn(row.m_pszWords, " "));
    case EOptionValues::NOTHING:
        return "1";
    default:
        return "x";
    }
}

TEST_F(CommandLine, EveryOptionOfTheTableIsTaken)
{
    // Each option, in both forms of a value, after --help: the whole line is
    // read first (a usage error ends the run), then --help ends it before
    // anything is converted.
    for (size_t i = 0; i < OPTION_COUNT; ++i) {
        const COptionRow& row = OPTION_TABLE[i];
        std::vector<std::vector<std::string>> forms;
        if (OptionTakesValue(row)) {
            forms.push_back({row.m_pszName, SampleValue(row)});
            forms.push_back({std::string(row.m_pszName) + "=" + SampleValue(row)});
        } else {
            forms.push_back({row.m_pszName});
        }
        for (std::vector<std::string> args : forms) {
            if (std::string(row.m_pszName) == "--null")
                args.insert(args.begin(), {"--files-from", "x"});
            if (std::string(row.m_pszName) == "--mirror-root")
                args.insert(args.begin(), {"--output-dir", "x"});
            args.insert(args.begin(), "--help");
            RunResult r = RunHere(args);
            EXPECT_EQ(r.status, 0) << args[0] << ": " << r.err;
            EXPECT_EQ(r.err, "") << args[0];
        }
        if (!OptionTakesValue(row)) {
            RunResult r = RunHere({std::string(row.m_pszName) + "=1", "--help"});
            EXPECT_EQ(r.status, 2) << row.m_pszName;
            EXPECT_NE(r.err.find(std::string("option ") + row.m_pszName + " takes no value"), std::string::npos)
                << r.err;
        }
    }
}

TEST_F(CommandLine, UsageErrorsWriteNothing)
{
    WriteFileBytes(Work("a.html"), "<p>a");
    const std::vector<std::vector<std::string>> rows = {
        {"--bogus", "a.html"},
        {"--page-width", "x", "a.html"},
        {"--page-width", "-1", "a.html"},
        {"--page-width", "+5", "a.html"},
        {"--page-width", "", "a.html"},
        {"--page-width", "4294967296", "a.html"},
        {"--page-width"},
        {"--output-dir"},
        {"--comments=yes", "a.html"},
        {"-x", "a.html"},
        {"-", "a.html"},
        {},
        {"--console"},
        {"--rename", "--"},
        {"--encoding", "bogus", "a.html"},
        {"--encoding=", "a.html"},
        {"--output-encoding", "no-such-encoding", "a.html"},
        {"--line-ends", "cr", "a.html"},
        {"--line-ends"},
        {"--line-ends=lf\ncr", "a.html"},
        {"--layout", "html", "a.html"},
        {"--layout=", "a.html"},
        {"--layout"},
        {"--ruby", "rt", "a.html"},
        {"--ruby=", "-"},
        {"--hidden", "show", "a.html"},
        {"--hidden"},
        {"--images", "title", "a.html"},
        {"--links"},
        {"--links", "footnotes", "a.html"},
        {"--content"},
        {"--content", "article", "a.html"},
        {"--odd\nname", "a.html"},
    };
    for (const auto& args : rows) {
        std::string shown;
        for (const std::string& a : args)
            shown += "[" + a + "]";
        RunResult r = RunHere(args);
        EXPECT_EQ(r.status, 2) << shown;
        EXPECT_EQ(r.out, "") << shown;
        ASSERT_FALSE(r.err.empty()) << shown;
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << shown << ": " << r.err;
        EXPECT_NE(r.err.find("usage:"), std::string::npos) << shown;
        EXPECT_EQ(ListFolder(m_strWork), std::vector<std::string>{"a.html"}) << shown;
    }
    EXPECT_FALSE(FileExists(m_strConfig + "/Kestrova"));
}

TEST_F(CommandLine, BadEncodingAndLineEndValuesAreNamed)
{
    struct Row {
        std::vector<std::string> args;
        std::string message;
    };
    const std::vector<Row> rows = {
        {{"--encoding", "bogus", "a.html"}, "unknown input encoding \"bogus\""},
        {{"--encoding=", "-"}, "unknown input encoding \"\""},
        {{"--output-encoding=klingon", "-"}, "unknown output encoding \"klingon\""},
        {{"--output-encoding"}, "option --output-encoding needs a value"},
        {{"--line-ends", "CR", "a.html"}, "line ends \"CR\" are neither crlf nor lf"},
        {{"--line-ends=l\nf", "-"}, "line ends \"l\\x0Af\" are neither crlf nor lf"},
        {{"--layout", "xhtml", "a.html"}, "layout \"xhtml\" is none of auto, classic and html5"},
        {{"--layout=", "-"}, "layout \"\" is none of auto, classic and html5"},
        {{"--layout"}, "option --layout needs a value"},
        {{"--ruby", "over", "a.html"}, "ruby \"over\" is neither base nor paren"},
        {{"--ruby=\x01", "-"}, "ruby \"\\x01\" is neither base nor paren"},
        {{"--hidden", "show", "a.html"}, "hidden \"show\" is neither keep nor drop"},
        {{"--hidden="}, "hidden \"\" is neither keep nor drop"},
        {{"--images", "src", "a.html"}, "images \"src\" is neither none nor alt"},
        {{"--links=ref", "-"}, "links \"ref\" is none of none, inline and refs"},
        {{"--format", "json", "a.html"}, "format \"json\" is none of text, jsonl and wet"},
        {{"--format"}, "option --format needs a value"},
        {{"--content", "body", "a.html"}, "content \"body\" is neither all nor main"},
    };
    WriteFileBytes(Work("a.html"), "<p>a");
    for (const Row& row : rows) {
        RunResult r = RunProgram(m_strWork, m_strConfig, row.args, {}, Input::NONE, "", "<p>a");
        EXPECT_EQ(r.status, 2) << row.message;
        EXPECT_EQ(r.out, "") << row.message;
        EXPECT_EQ(r.err.rfind("pelto: " + row.message + "; usage: ", 0), 0u) << r.err;
        EXPECT_EQ(ListFolder(m_strWork), std::vector<std::string>{"a.html"}) << row.message;
    }
}

TEST_F(CommandLine, APageWidthOutsideItsRangeIsNamedWithTheRange)
{
    // Too large a number and what is no number at all get the same message,
    // which says what the option takes.
    for (const std::string value : {"10001", "4294967295", "99999999999", "4294967296", "x", "-1", "+5", ""}) {
        RunResult r = RunProgram(m_strWork, m_strConfig, {"--page-width", value, "-"}, {}, Input::NONE, "",
                                 "<p>a");
        EXPECT_EQ(r.status, 2) << value;
        EXPECT_EQ(r.out, "") << value;
        EXPECT_EQ(r.err.rfind("pelto: page width \"" + value + "\" is not a number from 0 to 10000; usage: ", 0), 0u)
            << r.err;
    }
    // The largest number of the range is taken: a rule is as wide.
    RunResult widest = RunProgram(m_strWork, m_strConfig, {"--page-width=10000", "--line-ends", "lf", "-"}, {},
                                  Input::NONE, "", "<p>a<hr>");
    EXPECT_EQ(widest.status, 0) << widest.err;
    EXPECT_EQ(widest.out, "a\n" + std::string(10000, '-') + "\n");
}

TEST_F(CommandLine, EncodingAndLineEndValuesAreTaken)
{
    // Names in any case, "auto" too, with either spelling of a value.
    const std::vector<std::vector<std::string>> rows = {
        {"--encoding", "utf-8"},
        {"--encoding=Shift_JIS"},
        {"--encoding", "AUTO"},
        {"--output-encoding", "euc-jp"},
        {"--output-encoding=Auto"},
        {"--line-ends", "lf"},
        {"--line-ends=CRLF"},
        {"--layout", "auto"},
        {"--layout=Classic"},
        {"--layout", "HTML5"},
        {"--ruby", "base"},
        {"--ruby=PAREN"},
        {"--hidden", "keep"},
        {"--hidden=DROP"},
        {"--images", "alt"},
        {"--images=None"},
        {"--links", "inline"},
        {"--links=REFS"},
        {"--links", "none"},
        {"--content", "main"},
        {"--content=ALL"},
    };
    for (std::vector<std::string> args : rows) {
        const std::string shown = args[0];
        args.push_back("-");
        RunResult r = RunProgram(m_strWork, m_strConfig, args, {}, Input::NONE, "", "<p>a");
        EXPECT_EQ(r.status, 0) << shown << ": " << r.err;
        EXPECT_EQ(r.err, "") << shown;
        EXPECT_NE(r.out.find('a'), std::string::npos) << shown;
    }
    // A batch takes them as well: a UTF-8 page written in Shift_JIS with LF.
    WriteFileBytes(Work("a.html"), "<p>\xe6\x97\xa5\xe6\x9c\xac<br>x");
    RunResult batch = RunHere({"--encoding", "utf-8", "--output-encoding=shift_jis", "--line-ends", "LF", "a.html"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), Escaped("\x93\xfa\x96\x7b\nx\n"));
}

TEST_F(CommandLine, StoredEncodingOptionsApplyToBatchesNotToTheFilter)
{
    // A Shift_JIS page, stored: write UTF-8 with LF line ends.
    StoreSettings("[Settings]\nEncoding=auto\nOutputEncoding=UTF-8\nLineEnds=lf\n");
    const std::string page = "\x82\xa0<br>\x82\xa2";
    WriteFileBytes(Work("a.html"), page);
    RunResult r = RunHere({"a.html"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), Escaped("\xe3\x81\x82\n\xe3\x81\x84\n"));

    // The command line wins for the run; the filter reads nothing stored.
    unlink(Work("a.txt").c_str());
    RunResult crlf = RunHere({"--line-ends", "crlf", "--output-encoding", "auto", "a.html"});
    EXPECT_EQ(crlf.status, 0) << crlf.err;
    EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), Escaped(page.substr(0, 2) + "\r\n" + page.substr(6) + "\r\n"));
    RunResult filter = RunProgram(m_strWork, m_strConfig, {"-"}, {}, Input::NONE, "", page);
    EXPECT_EQ(filter.status, 0) << filter.err;
    EXPECT_EQ(Escaped(filter.out), Escaped("\x82\xa0\r\n\x82\xa2\r\n"));
    RunResult utf16 = RunProgram(m_strWork, m_strConfig, {"--output-encoding", "utf-16be", "-"}, {}, Input::NONE, "",
                                 "\xef\xbb\xbf" "a");
    EXPECT_EQ(utf16.status, 0) << utf16.err;
    EXPECT_EQ(Escaped(utf16.out), Escaped(std::string("\0a\0\r\0\n", 6)));
}

TEST_F(CommandLine, ConvertsTheNamedFiles)
{
    WriteFileBytes(Work("a.html"), "<p>a");
    WriteFileBytes(Work("b.htm"), "<hr>");
    RunResult r = RunHere({"a.html", "b.htm"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "Converting...\na.html\nb.htm\nDone.\n");
    EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), "a\\r\\n");
    EXPECT_EQ(ReadFileBytes(Work("b.txt")), Rule(78));
    // The console run stores nothing.
    EXPECT_FALSE(FileExists(m_strConfig + "/Kestrova"));
}

TEST_F(CommandLine, MissingFileGivesStatusOne)
{
    WriteFileBytes(Work("a.html"), "a");
    // One worker: the lines in the order of the files.
    RunResult r = RunHere({"--jobs", "1", "missing.html", "a.html"});
    EXPECT_EQ(r.status, 1);
    std::string message = FormatText(LoadResString(IDS_CANNOT_OPEN, ELanguage::English).c_str(), "missing.html");
    EXPECT_EQ(r.err, "Converting...\nmissing.html\n" + message + "\na.html\nDone.\n");
    EXPECT_TRUE(FileExists(Work("a.txt")));
}

TEST_F(CommandLine, DoubleDashEndsTheOptions)
{
    WriteFileBytes(Work("-x.html"), "x");
    WriteFileBytes(Work("--page-width"), "y");
    RunResult r = RunHere({"--", "-x.html", "--page-width"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Escaped(ReadFileBytes(Work("-x.txt"))), "x\\r\\n");
    EXPECT_EQ(Escaped(ReadFileBytes(Work("--page-width.TXT"))), "y\\r\\n");
}

TEST_F(CommandLine, WildcardTakesTheFirstMatch)
{
    WriteFileBytes(Work("b.html"), "b");
    WriteFileBytes(Work("a.html"), "a");
    WriteFileBytes(Work(".hidden.html"), "h");
    mkdir(Work("sub").c_str(), 0777);
    WriteFileBytes(Work("sub/c.html"), "c");
    WriteFileBytes(Work("sub/d.html"), "d");
    // One worker, so that the lines come in the order of the names.
    RunResult r = RunHere({"--jobs", "1", "*.html", "sub/?.html", "none*.html"});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(FileExists(Work("a.txt")));
    EXPECT_FALSE(FileExists(Work("b.txt")));
    EXPECT_FALSE(FileExists(Work(".hidden.txt")));
    EXPECT_TRUE(FileExists(Work("sub/c.txt")));
    EXPECT_FALSE(FileExists(Work("sub/d.txt")));
    std::string message = FormatText(LoadResString(IDS_CANNOT_OPEN, ELanguage::English).c_str(), "none*.html");
    EXPECT_NE(r.err.find("a.html\nsub/c.html\nnone*.html\n" + message + "\n"), std::string::npos)
        << r.err;
}

TEST_F(CommandLine, OptionsShapeTheOutput)
{
    WriteFileBytes(Work("a.html"), "<hr><!--note-->x<script>s=\"q\";</script>");
    mkdir(Work("out").c_str(), 0777);
    RunResult r = RunHere({"--page-width", "5", "--comments", "--no-script-strings", "--output-dir",
                           "out", "a.html"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_FALSE(FileExists(Work("a.txt")));
    std::string text = ReadFileBytes(Work("out/a.txt"));
    EXPECT_EQ(text.substr(0, 7), Rule(5));
    EXPECT_NE(text.find("note"), std::string::npos) << Escaped(text);
    EXPECT_EQ(text.find("q"), std::string::npos) << Escaped(text);

    RunResult again = RunHere({"--page-width=3", "--output-dir=out", "--rename", "a.html"});
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFileBytes(Work("out/a.1.txt")).substr(0, 5), Rule(3));
}

// The parts a page hides are left out unless --hidden keep (or the stored
// Hidden) asks for them; the command line wins for its run.
TEST_F(CommandLine, HiddenPartsAreDroppedOrKept)
{
    const std::string page = "<!DOCTYPE html><p>a<span hidden>b</span>c";
    const std::pair<std::vector<std::string>, std::string> filters[] = {
        {{"-"}, "ac\r\n"},
        {{"--hidden", "keep", "-"}, "abc\r\n"},
        {{"--hidden=drop", "-"}, "ac\r\n"},
        {{"--hidden", "keep", "--layout", "classic", "-"}, "abc\r\n"},
    };
    for (const auto& [args, expected] : filters) {
        RunResult r = RunProgram(m_strWork, m_strConfig, args, {}, Input::NONE, "", page);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Escaped(r.out), Escaped(expected)) << args[0];
    }
    StoreSettings("[Settings]\nHidden=keep\n");
    WriteFileBytes(Work("a.html"), page);
    RunResult stored = RunHere({"a.html"});
    EXPECT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), Escaped("abc\r\n"));
    unlink(Work("a.txt").c_str());
    RunResult here = RunHere({"--hidden", "drop", "a.html"});
    EXPECT_EQ(here.status, 0) << here.err;
    EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), Escaped("ac\r\n"));
}

// Alt text and links are written as --images and --links (or the stored
// Images and Links) ask, in the HTML5 layout only; the command line wins
// for its run.
TEST_F(CommandLine, ImagesAndLinksAreWrittenOnRequest)
{
    const std::string page = "<!DOCTYPE html><p><a href=\"/x\">a</a><img alt=\"b\">";
    const std::pair<std::vector<std::string>, std::string> filters[] = {
        {{"-"}, "a\r\n"},
        {{"--images", "alt", "-"}, "a[b]\r\n"},
        {{"--links", "inline", "-"}, "a </x>\r\n"},
        {{"--links=refs", "--images=alt", "-"}, "a[1][b]\r\n\r\n[1] /x\r\n"},
        {{"--links", "refs", "--images", "alt", "--layout", "classic", "-"}, "a\r\n"},
    };
    for (const auto& [args, expected] : filters) {
        RunResult r = RunProgram(m_strWork, m_strConfig, args, {}, Input::NONE, "", page);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Escaped(r.out), Escaped(expected)) << args[0];
    }
    StoreSettings("[Settings]\nImages=alt\nLinks=refs\n");
    WriteFileBytes(Work("a.html"), page);
    RunResult stored = RunHere({"a.html"});
    EXPECT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), Escaped("a[1][b]\r\n\r\n[1] /x\r\n"));
    unlink(Work("a.txt").c_str());
    RunResult here = RunHere({"--images", "none", "--links", "none", "a.html"});
    EXPECT_EQ(here.status, 0) << here.err;
    EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), Escaped("a\r\n"));
}

// The main text alone under --content main (or the stored Content), in the
// filter form and for files; --content all writes the whole page.
TEST_F(CommandLine, MainTextIsWrittenOnRequest)
{
    const std::string article =
        "The council met on Tuesday evening to discuss the new bridge, which has been planned for years, and "
        "the members agreed that work should begin in the spring, after the last frost, when the river is low.";
    const std::string page = "<!DOCTYPE html><title>T</title><nav><a href=\"/\">Home</a> <a href=\"/n\">News</a>"
                             "</nav><main><p>" + article + "</p></main><footer>Copyright</footer>";
    const std::string whole = "<title:T>\r\nHome News\r\n\r\n" + article + "\r\n\r\nCopyright\r\n";
    const std::string main = "<title:T>\r\n\r\n" + article + "\r\n";
    const std::pair<std::vector<std::string>, std::string> filters[] = {
        {{"-"}, whole},
        {{"--content", "all", "-"}, whole},
        {{"--content", "main", "-"}, main},
        {{"--content=main", "--layout", "classic", "--line-ends", "lf", "-"}, "<title:T>\n\n" + article + "\n"},
    };
    for (const auto& [args, expected] : filters) {
        RunResult r = RunProgram(m_strWork, m_strConfig, args, {}, Input::NONE, "", page);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(Escaped(r.out), Escaped(expected)) << args[0];
    }
    StoreSettings("[Settings]\nContent=main\n");
    WriteFileBytes(Work("a.html"), page);
    RunResult stored = RunHere({"a.html"});
    EXPECT_EQ(stored.status, 0) << stored.err;
    EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), Escaped(main));
    unlink(Work("a.txt").c_str());
    RunResult here = RunHere({"--content", "all", "a.html"});
    EXPECT_EQ(here.status, 0) << here.err;
    EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), Escaped(whole));
}

TEST_F(CommandLine, TakenNameIsNotReplacedWithoutATerminal)
{
    WriteFileBytes(Work("a.html"), "new");
    WriteFileBytes(Work("a.txt"), "old");
    RunResult r = RunHere({"a.html"});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(ReadFileBytes(Work("a.txt")), "old");
    std::string question = FormatText(LoadResString(IDS_OVERWRITE, ELanguage::English).c_str(), "a.txt");
    EXPECT_EQ(r.err, "Converting...\na.html\n" + question + "\nDone.\n");
}

TEST_F(CommandLine, TakenNameIsReplacedWhenTheTerminalSaysYes)
{
    WriteFileBytes(Work("a.html"), "new");
    for (const char* typed : {"n\n", "y\n"}) {
        WriteFileBytes(Work("a.txt"), "old");
        RunResult r = RunProgram(m_strWork, m_strConfig, {"a.html"}, {}, Input::TERMINAL, typed);
        bool bYes = typed[0] == 'y';
        EXPECT_EQ(r.status, bYes ? 0 : 1) << typed;
        EXPECT_EQ(Escaped(ReadFileBytes(Work("a.txt"))), bYes ? "new\\r\\n" : "old") << typed;
        EXPECT_NE(r.err.find(" [y/N] "), std::string::npos) << r.err;
    }
}

TEST_F(CommandLine, WithoutItsCompanionOnlyTheFilterWorks)
{
    // The filter form is the program alone; batches need the companion
    // beside it, and its absence is said, not taken for success.
    const std::string lone = m_root / "lone";
    ASSERT_EQ(mkdir(lone.c_str(), 0777), 0);
    WriteFileBytes(lone + "/pelto", ReadFileBytes(PELTO_BINARY));
    ASSERT_EQ(chmod((lone + "/pelto").c_str(), 0755), 0);
    WriteFileBytes(Work("a.html"), "a");

    RunResult filter = RunProgram(m_strWork, m_strConfig, {"-"}, {}, Input::NONE, "", "<hr>", lone + "/pelto");
    EXPECT_EQ(filter.status, 0) << filter.err;
    EXPECT_EQ(filter.out, Rule(78));

    RunResult batch = RunProgram(m_strWork, m_strConfig, {"--console", "a.html"}, {}, Input::NONE, "", "",
                                 lone + "/pelto");
    EXPECT_EQ(batch.status, 1);
    EXPECT_NE(batch.err.find("pelto-ui"), std::string::npos) << batch.err;
    EXPECT_FALSE(FileExists(Work("a.txt")));
}

TEST_F(CommandLine, ConsoleEvenWithADisplay)
{
    WriteFileBytes(Work("a.html"), "a");
    RunResult r = RunHere({"--console", "a.html"}, {"DISPLAY=:pelto-test-none"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(FileExists(Work("a.txt")));
}

TEST_F(CommandLine, AnUnreachableDisplayIsOneLineOfOursBeforeTheConsoleForm)
{
    WriteFileBytes(Work("a.html"), "a");
    // The toolkit chooses among the window systems by itself here, and none
    // of them can be reached.
    const std::vector<std::string> unset = {"QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE"};
    const std::vector<std::vector<std::string>> displays = {
        {"WAYLAND_DISPLAY=pelto-test-none"},
        {"DISPLAY=:pelto-test-none"},
        {"DISPLAY=:pelto-test-none", "WAYLAND_DISPLAY=pelto-test-none", "XDG_SESSION_TYPE=wayland"},
    };
    for (const std::vector<std::string>& display : displays) {
        std::vector<std::string> env = unset;
        env.insert(env.end(), display.begin(), display.end());
        RunResult r = RunHere({"a.html"}, env);
        EXPECT_EQ(r.status, 0) << display[0];
        EXPECT_EQ(r.err,
                  "pelto: no window system could be reached; converting on the terminal\n"
                  "Converting...\na.html\nDone.\n")
            << display[0];
        EXPECT_EQ(ReadFileBytes(Work("a.txt")), "a\r\n") << display[0];
        std::remove(Work("a.txt").c_str());

        RunResult none = RunHere({}, env);
        EXPECT_EQ(none.status, 2) << display[0];
        EXPECT_EQ(none.err.rfind("pelto: no window system could be reached\nusage: pelto ", 0), 0u)
            << display[0] << ": " << none.err;
    }
}

TEST_F(CommandLine, StoredOptionsAreRead)
{
    mkdir(Work("saved").c_str(), 0777);
    StoreSettings("[Settings]\nPageWidth=10\nSameFolder=0\nSaveFolder=" + Work("saved") +
                  "\nRenameSave=1\n");
    WriteFileBytes(Work("a.html"), "<hr>");
    RunResult r = RunHere({"a.html"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(Work("saved/a.txt")), Rule(10));
    RunResult again = RunHere({"a.html"});  // numbered, as stored
    EXPECT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(ReadFileBytes(Work("saved/a.1.txt")), Rule(10));

    // The command line wins for this run only.
    RunResult here = RunHere({"--same-folder", "--page-width", "4", "a.html"});
    EXPECT_EQ(here.status, 0) << here.err;
    EXPECT_EQ(ReadFileBytes(Work("a.txt")), Rule(4));
    std::string stored = ReadFileBytes(m_strConfig + "/Kestrova/pelto.conf");
    EXPECT_NE(stored.find("PageWidth=10"), std::string::npos);
}

TEST_F(CommandLine, BadStoredOptionsGiveTheDefaults)
{
    const std::vector<std::string> rows = {
        "[Settings]\nPageWidth=wide\nSameFolder=maybe\n",
        std::string("\x00\xFF\xFE[Settings\n=\n\x01\x02", 10),
        "PageWidth=10\n",  // outside the group
        "[Settings]\nEncoding=bogus\nOutputEncoding=\x01\nLineEnds=cr\n",
    };
    WriteFileBytes(Work("a.html"), "<hr>");
    for (const std::string& text : rows) {
        StoreSettings(text);
        unlink(Work("a.txt").c_str());
        RunResult r = RunHere({"a.html"});
        EXPECT_EQ(r.status, 0) << Escaped(text) << "\n" << r.err;
        EXPECT_EQ(ReadFileBytes(Work("a.txt")), Rule(78)) << Escaped(text);
    }
    // An unreadable settings file (a folder in its place) too.
    unlink((m_strConfig + "/Kestrova/pelto.conf").c_str());
    mkdir((m_strConfig + "/Kestrova/pelto.conf").c_str(), 0777);
    unlink(Work("a.txt").c_str());
    RunResult r = RunHere({"a.html"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(ReadFileBytes(Work("a.txt")), Rule(78));
}

TEST_F(CommandLine, FilterIgnoresStoredOptions)
{
    StoreSettings("[Settings]\nPageWidth=10\nComment=1\n");
    RunResult r = RunProgram(m_strWork, m_strConfig, {"-"}, {}, Input::NONE, "", "<hr><!--c-->");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, Rule(78));
    RunResult wide = RunProgram(m_strWork, m_strConfig, {"--page-width", "2", "--comments", "-"}, {},
                         Input::NONE, "", "<hr><!--c-->");
    EXPECT_EQ(wide.status, 0) << wide.err;
    EXPECT_EQ(Escaped(wide.out), "--\\r\\n<!--c-->\\r\\n");
    EXPECT_EQ(ListFolder(m_strWork), std::vector<std::string>{});
}

TEST_F(CommandLine, LongPathsAreConvertedWhole)
{
    // Six folders of 200 bytes: a path of over 1200 bytes, relative and absolute.
    std::string relative;
    for (int i = 0; i < 6; ++i) {
        relative += std::string(200, static_cast<char>('a' + i)) + "/";
        ASSERT_EQ(mkdir(Work(relative).c_str(), 0777), 0);
    }
    std::string stem = relative + std::string(200, 'p');
    WriteFileBytes(Work(stem + ".html"), "long");
    RunResult r = RunHere({"--rename", stem + ".html", Work(stem + ".html")});
    EXPECT_EQ(r.status, 0) << r.err.substr(0, 300);
    EXPECT_EQ(Escaped(ReadFileBytes(Work(stem + ".txt"))), "long\\r\\n");
    EXPECT_EQ(Escaped(ReadFileBytes(Work(stem + ".1.txt"))), "long\\r\\n");
}

// PELTO_KERNELS: each set it names gives the same bytes as the best set,
// silently, the plain rules included; a value that cannot be followed is one
// line on standard error, once for a whole batch of several workers, and
// changes nothing else.
TEST_F(CommandLine, KernelSetVariableChangesNoOutput)
{
    // Long runs of text, blank runs, a script with and without strings, a
    // comment, references, lines that end inside a tag, and a UTF-8 page.
    const std::string run(100, 'r');
    const std::string pages[] = {
        "<p>" + run + "  x  " + run + "<script>a \"" + run + "\" b</script><!-- " + run + " -->&amp;\n<a\nhref=x>" +
            run + "\x82\xa0" + run,
        "<meta charset=utf-8><pre>" + run + "  \xe3\x81\x82" + run + "</pre>" + run + "\n\xe3\x81\x84\n" + run,
    };
    for (const std::string& page : pages) {
        const RunResult best = RunProgram(m_strWork, m_strConfig, {"-"}, {"PELTO_KERNELS"}, Input::NONE, "", page);
        ASSERT_EQ(best.status, 0) << best.err;
        EXPECT_EQ(best.err, "");
        for (EKernelSet set : {EKernelSet::Plain, EKernelSet::Sse2, EKernelSet::Avx2}) {
            const std::string name = KernelSetName(set);
            const RunResult r = RunProgram(m_strWork, m_strConfig, {"-"}, {"PELTO_KERNELS", "PELTO_KERNELS=" + name},
                                           Input::NONE, "", page);
            EXPECT_EQ(r.status, 0) << name;
            EXPECT_EQ(Escaped(r.out), Escaped(best.out)) << name;
            if (KernelSetAvailable(set))
                EXPECT_EQ(r.err, "") << name;
            else
                EXPECT_EQ(r.err, "pelto: PELTO_KERNELS=" + name + ": this processor lacks the " + name +
                                     " kernels; using " + KernelSetName(BestKernelSet()) + "\n");
        }
        const RunResult unknown = RunProgram(m_strWork, m_strConfig, {"-"}, {"PELTO_KERNELS", "PELTO_KERNELS=fast"},
                                             Input::NONE, "", page);
        EXPECT_EQ(unknown.status, 0);
        EXPECT_EQ(Escaped(unknown.out), Escaped(best.out));
        EXPECT_EQ(unknown.err, std::string("pelto: PELTO_KERNELS=fast: not plain, sse2 or avx2; using ") +
                                   KernelSetName(BestKernelSet()) + "\n");
    }

    // A batch of eight pages on four workers.
    std::vector<std::string> args = {"--jobs", "4"};
    for (int i = 0; i < 8; ++i) {
        const std::string name = "p" + std::to_string(i) + ".html";
        WriteFileBytes(Work(name), pages[i % 2] + std::to_string(i));
        args.push_back(name);
    }
    const RunResult batch = RunHere(args, {"PELTO_KERNELS", "PELTO_KERNELS=fast"});
    EXPECT_EQ(batch.status, 0) << batch.err;
    const std::string line = "pelto: PELTO_KERNELS=fast: not plain, sse2 or avx2; using " +
                             std::string(KernelSetName(BestKernelSet())) + "\n";
    const size_t at = batch.err.find(line);
    ASSERT_NE(at, std::string::npos) << batch.err;
    EXPECT_EQ(batch.err.find("PELTO_KERNELS", at + line.size()), std::string::npos) << batch.err;
    for (int i = 0; i < 8; ++i) {
        const std::string text = ReadFileBytes(Work("p" + std::to_string(i) + ".txt"));
        const RunResult filter = RunProgram(m_strWork, m_strConfig, {"-"}, {"PELTO_KERNELS"}, Input::NONE, "",
                                            pages[i % 2] + std::to_string(i));
        EXPECT_EQ(Escaped(text), Escaped(filter.out)) << i;
    }
}
