// The console's answers and lines, on a pipe and on a terminal.

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pty.h>
#include <unistd.h>

#include <clocale>
#include <string>

#include "batch/BatchTestSupport.h"
#include "batch/ConsoleServices.h"
#include "batch/StringTable.h"

namespace {

// Reads what is waiting in a pipe without blocking.
std::string Drain(int fd)
{
    // Non-blocking mode lets the loop end while the write end is still open: once the pipe is
    // empty, read returns -1 instead of waiting for more bytes.
    std::string text;
    char buffer[512];
    int flags = fcntl(fd, F_GETFL);
    fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    // The flag belongs to the open pipe, not to this call, so it must be put back or later reads
    // on the same descriptor would not block either.
    fcntl(fd, F_SETFL, flags);
    return text;
}

// Owns both ends and closes them at the end of the scope. Don't copy one, as the copy would close
// the same descriptors again.
struct Pipe {
    int fds[2] = {-1, -1};
    Pipe() { EXPECT_EQ(pipe(fds), 0); }
    ~Pipe()
    {
        close(fds[0]);
        close(fds[1]);
    }
};

// Builds the expected text from the console's own string, so the checks hold whichever language
// the console has picked.
std::string Question(CWindowServices& console, const std::string& path)
{
    return FormatText(console.LoadString(IDS_OVERWRITE).c_str(), path.c_str());
}

}  // namespace

TEST(ConsoleServices, WithoutTerminalTheQuestionIsAnsweredCancel)
{
    Pipe errors, input;
    ASSERT_EQ(write(input.fds[1], "y\n", 2), 2);  // never read
    CConsoleServices console(errors.fds[1], input.fds[0]);
    std::string question = Question(console, "/w/a.txt");
    // A "y" is waiting in the pipe, so Cancel shows that the input was not taken as an answer.
    EXPECT_EQ(console.MessageBox(question, EMessageKind::Warning), EAnswer::Cancel);
    EXPECT_EQ(Drain(errors.fds[0]), question + "\n");
    EXPECT_EQ(Drain(input.fds[0]), "y\n");
}

TEST(ConsoleServices, MessagesAndStatusAreLines)
{
    Pipe errors, input;
    CConsoleServices console(errors.fds[1], input.fds[0], false, ELanguage::English);
    console.SetStatusText(EStatusLine::Status, "Converting...");
    console.SetStatusText(EStatusLine::FileName, "/w/a.html");
    std::string cannot = FormatText(console.LoadString(IDS_CANNOT_OPEN).c_str(), "/w/b.html");
    EXPECT_EQ(console.MessageBox(cannot, EMessageKind::Warning), EAnswer::Ok);
    EXPECT_EQ(console.MessageBox(console.LoadString(IDS_TOO_MANY_FILES), EMessageKind::Error), EAnswer::Ok);
    console.SetStatusText(EStatusLine::Status, "Done.");
    // Drained once after all the calls, so this checks the order of the lines as well as their
    // text.
    EXPECT_EQ(Drain(errors.fds[0]),
              "Converting...\n/w/a.html\n" + cannot + "\n" + LoadResString(IDS_TOO_MANY_FILES, ELanguage::English) +
                  "\nDone.\n");
}

TEST(ConsoleServices, DoneNoticesAreCounted)
{
    CConsoleServices console;
    console.PostConvertDone();
    console.PostConvertDone();
    // Both notices are posted from this thread before the wait, so no second thread is needed to
    // reach the count of 2.
    console.WaitForDone(2);
    EXPECT_EQ(console.DoneCount(), 2);
}

TEST(ConsoleServices, OnATerminalTheQuestionIsAsked)
{
    const struct {
        const char* typed;
        EAnswer answer;
    } rows[] = {{"y\n", EAnswer::Ok}, {"Y\n", EAnswer::Ok}, {"yes\n", EAnswer::Ok}, {"n\n", EAnswer::Cancel},
                {"\n", EAnswer::Cancel}, {"ok\n", EAnswer::Cancel}};
    // Each row gets its own terminal, so no typed text is left over from the row before.
    for (const auto& row : rows) {
        int master = -1, slave = -1;
        ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
        Pipe errors;
        // The answer is typed ahead because MessageBox reads it on this same thread. It needs its
        // newline, since a terminal in its default mode hands over whole lines only.
        ASSERT_GT(write(master, row.typed, std::string(row.typed).size()), 0);
        // Only the input is a terminal here; the output is a pipe, and the question is still
        // asked.
        CConsoleServices console(errors.fds[1], slave);
        std::string question = Question(console, "/w/a.txt");
        EXPECT_EQ(console.MessageBox(question, EMessageKind::Warning), row.answer)
            << Escaped(row.typed);
        // The prompt ends without a newline. The terminal's echo of the typed text goes to master,
        // so it does not show up in this pipe.
        EXPECT_EQ(Drain(errors.fds[0]), question + " [y/N] ");
        // The cannot-open warning is not a question, even on a terminal.
        std::string cannot = FormatText(console.LoadString(IDS_CANNOT_OPEN).c_str(), "/w/b.html");
        EXPECT_EQ(console.MessageBox(cannot, EMessageKind::Warning), EAnswer::Ok);
        EXPECT_EQ(Drain(errors.fds[0]), cannot + "\n");
        close(master);
        close(slave);
    }
}

TEST(ConsoleServices, TextsFollowTheLocaleEncoding)
{
    // Copied into a string because a later setlocale call may overwrite the buffer it returns.
    std::string saved = std::setlocale(LC_ALL, nullptr);
    // The locale's name is spelled differently between systems. A failed setlocale changes
    // nothing, so the skip has nothing to restore.
    if (!std::setlocale(LC_ALL, "ja_JP.SJIS") && !std::setlocale(LC_ALL, "ja_JP.SHIFT_JIS"))
        GTEST_SKIP() << "no Shift_JIS locale on this machine";
    CConsoleServices console(2, 0, false, ELanguage::Japanese);
    std::string text = console.LoadString(IDS_CANNOT_OPEN);
    // Restored before the check, so the other tests run in the locale they expect. In the escaped
    // text, second bytes in the ASCII range appear as plain characters: 0x83 0x74 becomes "\x83t".
    std::setlocale(LC_ALL, saved.c_str());
    // "ファイル \"%s\" が開けません。" in Shift_JIS.
    EXPECT_EQ(Escaped(text),
              "\\x83t\\x83@\\x83C\\x83\\x8B \"%s\" \\x82\\xAA\\x8AJ\\x82\\xAF\\x82\\xDC\\x82\\xB9\\x82\\xF1\\x81B");
}

TEST(ConsoleServices, JapaneseGivesWayToEnglishWhereTheLocaleCannotHoldIt)
{
    std::string saved = std::setlocale(LC_ALL, nullptr);
    // The "C" locale exists everywhere, so this test needs no skip.
    std::setlocale(LC_ALL, "C");
    CConsoleServices console(2, 0, false, ELanguage::Japanese);
    std::string text = console.LoadString(IDS_CANNOT_OPEN);
    std::setlocale(LC_ALL, saved.c_str());
    EXPECT_EQ(text, "Cannot open file \"%s\".");
}
