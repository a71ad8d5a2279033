// CTextFile: line reading, CR LF writing, writing bytes as they are, opening
// rules, locks, write failures, the memory copy and its replacement, adopted
// descriptors and path parts.

#include "fileio/TextFile.h"
#include "fileio/FileBytes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

// Turns any bytes into printable ASCII for failure messages. CR, LF and the backslash become
// two-character escapes, and other bytes outside 0x20 to 0x7E become \xNN. Doubling the backslash
// keeps the result unambiguous: the byte 0x0B prints as \x0B, while the four characters \x0B in
// the input print as \\x0B.
std::string Escape(const std::string& bytes) {
    std::string out;
    char hex[8];
    // The loop variable is unsigned so that bytes from 0x80 up count as 128 to 255. As a signed
    // char such a byte would be negative and reach snprintf sign-extended, giving eight hex
    // digits, cut to fit the buffer, instead of two.
    for (unsigned char c : bytes) {
        if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\\')
            out += "\\\\";
        else if (c < 0x20 || c >= 0x7F) {
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else
            out += static_cast<char>(c);
    }
    return out;
}

// True for anything stat can reach, folders and devices included. Each failure of stat counts as
// absent, not only a missing name.
bool Exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

// Each test gets an empty temporary folder, removed afterwards; the write
// failure seam is switched off again whatever the test did.
class TextFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the folder's name over the six X, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/pelto-fileio-XXXXXX";
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on to
        // build paths without its folder.
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_strDir = pattern;
    }
    void TearDown() override {
        // The limit is set through a static function and is shared by all CTextFile objects in the
        // process. Left at a small value by one test, it would make later tests fail. UINT64_MAX
        // is more than a test here writes, so it stands for no limit.
        CTextFile::SetWriteFailureForTesting(UINT64_MAX);
        // The overload with an error code doesn't throw, so a folder that can't be removed doesn't
        // fail the test.
        std::error_code ec;
        std::filesystem::remove_all(m_strDir, ec);
    }
    std::string PathOf(const std::string& name) const { return m_strDir + "/" + name; }

    std::string m_strDir;
};

// Moves into a folder for the life of the object.
class CWorkingFolder {
public:
    // The old folder is read in the initializer list, before the body changes it; the other way
    // round, the destructor would go back to the new folder. The working folder belongs to the
    // whole process, so relative names in every thread follow it.
    explicit CWorkingFolder(const std::string& dir) : m_strOld(std::filesystem::current_path()) {
        std::filesystem::current_path(dir);
    }
    // The objects are locals of a test body, so the process has left the temporary folder by the
    // time TearDown removes it.
    ~CWorkingFolder() { std::filesystem::current_path(m_strOld); }

private:
    std::filesystem::path m_strOld;
};

// ---------------------------------------------------------------------------
// Line reading

struct LineCase {
    // One input and the lines a reader must give for it. Each result is the text's length plus
    // one, also where a line was cut or the data ended without a line end, so an empty line gives
    // 1 and 0 is left to mean failure.
    std::string input;
    // The buffer size given to ReadLine, counting the closing zero: size 4 leaves room for three
    // characters. The rows with 64 cut no line, which is why the tests of the unlimited readers
    // pick exactly those.
    uint64_t size;
    std::vector<std::pair<uint64_t, std::string>> lines;  // results and texts until IsEOF
};

// Prints a list of results for a failure message. The first row's list begins (2 "a") (2 "b"), and
// an empty line shows as (1 "").
std::string Describe(const std::vector<std::pair<uint64_t, std::string>>& lines) {
    std::string out;
    for (const auto& [count, text] : lines) {
        out += '(';
        out += std::to_string(count);
        out += " \"";
        out += Escape(text);
        out += "\") ";
    }
    return out;
}

// LF, CR, CR LF and a zero byte each end a line, and only CR followed by LF counts as one end. So
// "a\n\rb" holds an empty line between LF and CR. A line end at the very end of the data starts no
// further line: "a\r" is one line. With size 4, "0123456789\n" comes as "012", "345", "678" and
// "9". The row with an embedded zero needs its explicit length of 7, since the constructor would
// otherwise stop at the zero.
const LineCase LINE_CASES[] = {
    {"a\r\nb\rc\n\nd", 64, {{2, "a"}, {2, "b"}, {2, "c"}, {1, ""}, {2, "d"}}},
    {"0123456789\n", 4, {{4, "012"}, {4, "345"}, {4, "678"}, {2, "9"}}},
    {std::string("abc\0def", 7), 64, {{4, "abc"}, {4, "def"}}},
    {"", 64, {}},
    {"a\n\rb", 64, {{2, "a"}, {1, ""}, {2, "b"}}},
    {"a\r", 64, {{2, "a"}}},
    {"\r\n\r\n", 64, {{1, ""}, {1, ""}}},
    // A line that exactly fills the buffer leaves its line end for the next call.
    {"abc\nd", 4, {{4, "abc"}, {1, ""}, {2, "d"}}},
    {"ab\r\n", 4, {{3, "ab"}}},
    {"\x82\xA0\x82\xA2\n", 64, {{5, "\x82\xA0\x82\xA2"}}},
};

// Runs each row through ReadLine until IsEOF, then reads once more to fix what happens behind the
// end.
TEST_F(TextFileTest, ReadLineTable) {
    for (const LineCase& row : LINE_CASES) {
        std::string path = PathOf("lines.txt");
        WriteBytes(path, row.input);
        CTextFile file;
        ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
        std::vector<std::pair<uint64_t, std::string>> got;
        std::vector<char> buffer(row.size + 1, 'X');
        // The cap of 100 stops the loop if a read ever fails to advance. The longest row has five
        // lines, so it can't hide a correct result.
        while (!file.IsEOF() && got.size() < 100) {
            uint64_t count = file.ReadLine(buffer.data(), row.size);
            // The text is taken up to its first zero. That loses nothing, because a zero byte in
            // the input ends a line and so can't stand inside one.
            got.emplace_back(count, std::string(buffer.data()));
        }
        EXPECT_EQ(got, row.lines) << "input \"" << Escape(row.input) << "\" size " << row.size
                                  << "\n expected " << Describe(row.lines) << "\n actual   " << Describe(got);
        // At the end ReadLine still succeeds with an empty line, result 1. A caller can't tell
        // this from a real empty line by the result and has to ask IsEOF first.
        EXPECT_EQ(file.ReadLine(buffer.data(), row.size), 1u) << Escape(row.input);
        EXPECT_STREQ(buffer.data(), "");
        EXPECT_EQ(file.IsEOF(), 1);
    }
}

// ReadWholeLine follows the same line ends with no size limit and appends.
TEST_F(TextFileTest, ReadWholeLineTable) {
    for (const LineCase& row : LINE_CASES) {
        // The other rows expect lines cut to a small buffer, which a reader without a size limit
        // doesn't do.
        if (row.size != 64)
            continue;
        std::string path = PathOf("lines.txt");
        WriteBytes(path, row.input);
        CTextFile file;
        ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
        std::vector<std::pair<uint64_t, std::string>> got;
        while (!file.IsEOF() && got.size() < 100) {
            // The marker in front shows that the reader appends and leaves what the string already
            // holds; it is taken off again before the comparison.
            std::string line = "<";
            uint64_t count = file.ReadWholeLine(line);
            ASSERT_EQ(line.substr(0, 1), "<");
            got.emplace_back(count, line.substr(1));
        }
        EXPECT_EQ(got, row.lines) << "input \"" << Escape(row.input) << "\"\n expected " << Describe(row.lines)
                                  << "\n actual   " << Describe(got);
        std::string line;
        EXPECT_EQ(file.ReadWholeLine(line), 1u);
        EXPECT_EQ(line, "");
    }
}

// ReadLineInPlace gives the same lines as ReadWholeLine, each followed by a
// zero in the copy, from a small copy, a large one (a mapping of its own)
// and a pipe's bytes; the byte under the zero is back for every other reader.
TEST_F(TextFileTest, ReadLineInPlaceTable) {
    // 2 MiB lies above the 1 MiB from which a copy gets a mapping of its own, so the pad forces
    // that way of loading.
    const std::string pad(2 * 1024 * 1024, 'p');
    // Kind 0 is a small file, kind 1 a file made large by the pad line, and kind 2 a pipe adopted
    // through Attach.
    for (int kind = 0; kind < 3; ++kind) {
        for (const LineCase& row : LINE_CASES) {
            if (row.size != 64)
                continue;
            // The large copy starts with a line of 2 MiB.
            const std::string input = kind == 1 ? pad + "\n" + row.input : row.input;
            SCOPED_TRACE("kind " + std::to_string(kind) + " input \"" + Escape(row.input) + "\"");
            CTextFile file;
            if (kind == 2) {
                int fds[2];
                ASSERT_EQ(::pipe(fds), 0);
                // All bytes are written before anything reads the pipe. This works without a
                // second thread only because the inputs are a few bytes long and fit into the
                // pipe's own buffer.
                ASSERT_EQ(::write(fds[1], input.data(), input.size()), ssize_t(input.size()));
                ::close(fds[1]);
                // The write end had to be closed first. Attach reads the pipe to its end, and a
                // pipe has no end as long as a writer holds it open, so the call would wait for
                // ever.
                ASSERT_EQ(file.Attach(fds[0], TF_OPEN_INPUT, "-"), 1);
            } else {
                std::string path = PathOf("lines.txt");
                WriteBytes(path, input);
                ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
            }
            std::vector<std::pair<uint64_t, std::string>> got;
            uint64_t length = 0;
            // The pad line is read and checked on its own, so that the lines collected afterwards
            // can be compared with the same table rows as for the other kinds.
            if (kind == 1) {
                const unsigned char* first = file.ReadLineInPlace(length);
                ASSERT_NE(first, nullptr);
                ASSERT_EQ(length, pad.size());
                EXPECT_EQ(first[length], 0);
            }
            while (!file.IsEOF() && got.size() < 100) {
                const unsigned char* line = file.ReadLineInPlace(length);
                ASSERT_NE(line, nullptr);
                EXPECT_EQ(line[length], 0) << "no zero behind the line";
                // Adding one turns the bare length into the result the table lists. The string is
                // built from the length and not from the closing zero, so a zero inside the line
                // would show up as a difference.
                got.emplace_back(length + 1, std::string(reinterpret_cast<const char*>(line), size_t(length)));
            }
            EXPECT_EQ(got, row.lines) << "\n expected " << Describe(row.lines) << "\n actual   " << Describe(got);
            // Behind the end this reader returns null and length 0, where ReadLine and
            // ReadWholeLine return an empty line with result 1.
            EXPECT_EQ(file.ReadLineInPlace(length), nullptr);
            EXPECT_EQ(length, 0u);
            // Read from the start again: the copy holds the input's bytes.
            file.Seek(0, 0);
            // The in-place reader put zeros over line ends while it went through the copy. One
            // that had not been put back would differ from the input here.
            std::string all(input.size(), '\0');
            EXPECT_EQ(file.Read(all.data(), all.size()), input.size());
            EXPECT_EQ(all, input);
        }
    }
}

// The line end is found wherever it stands in the blocks whose line ends are
// found at once (64 bytes): each kind of line end at every offset up to 140,
// so across two blocks and into a third, behind bytes that differ from a line
// end by one bit.
TEST_F(TextFileTest, LineEndAtEveryOffset) {
    // Each pass uses one kind of line end alone, so an end that is missed can't be covered by
    // another kind.
    const char ends[] = {'\n', '\r', '\0'};
    for (char end : ends) {
        std::string input;
        std::vector<size_t> lengths;
        for (size_t n = 0; n <= 140; ++n) {
            for (size_t i = 0; i < n; ++i)
                input += static_cast<char>(i % 2 ? 0x0B : 0x8A);  // LF | 1, LF | 0x80
            input += end;
            lengths.push_back(n);
        }
        std::string path = PathOf("ends.txt");
        WriteBytes(path, input);
        CTextFile file;
        ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
        for (size_t n : lengths) {
            uint64_t length = 0;
            ASSERT_NE(file.ReadLineInPlace(length), nullptr);
            // The line end is cast to int so that a failure prints its code, 10, 13 or 0, instead
            // of a control character.
            EXPECT_EQ(length, n) << "line end " << int(end);
        }
        // The last line is followed by its line end and nothing else, and no empty line may come
        // after it.
        EXPECT_EQ(file.IsEOF(), 1);
    }
}

// Lines whose ends fall on the edges of the 2 KiB windows of line ends that
// are found at once, and of the masks in them, and a last line without a line
// end that fills a window to the data's end: one reader in place, one that
// copies.
TEST_F(TextFileTest, LineEndsAtTheEdgesOfAWindow) {
    // With its LF the first line takes 2048 bytes, so that LF is the last byte of the first 2 KiB.
    // The empty line after it has its LF at offset 2048, the first byte of the next 2 KiB. The
    // line after that starts at 2049 and has its LF at 4097. The last length gets no line end.
    const size_t lengths[] = {2047, 0, 2048, 63, 64, 2049, 4095, 4096, 4097, 6143, 1, 2048};
    std::string input;
    // Each line is filled with a letter of its own, and only the last one goes without an LF.
    for (size_t i = 0; i < std::size(lengths); ++i)
        input += std::string(lengths[i], static_cast<char>('a' + i)) + (i + 1 < std::size(lengths) ? "\n" : "");
    std::string path = PathOf("window.txt");
    WriteBytes(path, input);
    // Both objects hold the same file open at once, which works because input opens share the file
    // with other readers.
    CTextFile inPlace;
    CTextFile copying;
    ASSERT_EQ(inPlace.Open(path.c_str(), TF_OPEN_INPUT), 1);
    ASSERT_EQ(copying.Open(path.c_str(), TF_OPEN_INPUT), 1);
    for (size_t n : lengths) {
        uint64_t length = 0;
        ASSERT_NE(inPlace.ReadLineInPlace(length), nullptr);
        EXPECT_EQ(length, n);
        // A fresh string for each line, since ReadWholeLine appends and the size check would
        // otherwise see the sum of all lines so far.
        std::string line;
        // The result is n + 1 for the last line too, although no line end follows it. It is
        // derived from the text's length and is not a count of the bytes consumed.
        EXPECT_EQ(copying.ReadWholeLine(line), n + 1);
        EXPECT_EQ(line.size(), n);
    }
    EXPECT_EQ(inPlace.IsEOF(), 1);
    EXPECT_EQ(copying.IsEOF(), 1);
}

// The line ends found in a block are used again however the read position
// comes into it: after a seek to any offset (forwards and back), after Read
// and SkipLoaded, and every reader finds the line end where the plain rule
// (the first LF, CR or zero byte) puts it. A replaced copy is searched anew,
// though its line ends lie elsewhere.
TEST_F(TextFileTest, LineEndsAfterEveryMoveOfTheReadPosition) {
    // Lines of 0 to 70 bytes, every kind of line end, ending without one.
    std::string input;
    // The step runs through the lengths 0, 5, 40, 1, 12, 18, 60 and so on, all below 71. The
    // remainder of n by 3 picks the line end: 0 gives CR LF, 40 gives CR and 5 gives a zero byte.
    for (size_t n = 0; input.size() < 300; n = (n * 7 + 5) % 71)
        input += std::string(n, 'a') + (n % 3 == 0 ? "\r\n" : n % 3 == 1 ? "\r" : std::string(1, '\0'));
    input += "tail";
    // The reference the readers are compared with: a byte-by-byte search that returns the data's
    // size when no line end is left.
    const auto plainEnd = [](const std::string& data, size_t pos) {
        while (pos < data.size() && data[pos] != '\n' && data[pos] != '\r' && data[pos] != '\0')
            ++pos;
        return pos;
    };
    std::string path = PathOf("moves.txt");
    WriteBytes(path, input);
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
    // Step 0 seeks to each offset going forwards and step 1 going backwards. Step 2 gets to the
    // same offsets through SkipLoaded and Read, so all ways of moving the read position are held
    // against plainEnd.
    for (int step = 0; step < 3; ++step) {
        for (size_t pos = 0; pos < input.size(); ++pos) {
            SCOPED_TRACE("step " + std::to_string(step) + " offset " + std::to_string(pos));
            // Forwards on even steps, from the end backwards on odd ones.
            const size_t at = step % 2 ? input.size() - 1 - pos : pos;
            if (step == 2) {
                // The target is split between the two calls: for offset 7, SkipLoaded passes 3
                // bytes and Read takes the other 4. Starting from 0 each time makes the sum the
                // offset itself.
                file.Seek(0, 0);
                file.SkipLoaded(at / 2);
                // The input stays below 400 bytes, so half of an offset always fits into this
                // buffer.
                char skipped[512];
                file.Read(skipped, at - at / 2);
            } else {
                file.Seek(int64_t(at), 0);
            }
            uint64_t length = 0;
            // The offset may fall between the CR and LF of a pair. The LF then counts as a line
            // end of its own and the line is empty, which is also what plainEnd gives.
            const unsigned char* line = file.ReadLineInPlace(length);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(length, plainEnd(input, at) - at);
            std::string next;
            // Reading on with the copying reader checks that the position left by the in-place
            // reader is one from which the next line is found correctly.
            const size_t after = file.GetPosition();
            if (after < input.size()) {
                EXPECT_EQ(file.ReadWholeLine(next), plainEnd(input, after) - after + 1);
                EXPECT_EQ(next, input.substr(after, plainEnd(input, after) - after));
            }
        }
    }
    // The replacement has its line ends where the old copy had none.
    std::string replaced = input;
    // Every fifth byte is an LF, so the replacement reads as lines of "bbbb" starting at 0, 5, 10
    // and so on.
    for (size_t i = 0; i < replaced.size(); ++i)
        replaced[i] = i % 5 == 4 ? '\n' : 'b';
    // The last block searched starts where the replacement is read first.
    file.Seek(0, 0);
    uint64_t length = 0;
    // Reading one line first makes sure that line ends of the old copy have been looked up;
    // without it the replacement could not show that they are forgotten.
    ASSERT_NE(file.ReadLineInPlace(length), nullptr);
    // A copy is passed so that the test keeps its own string for working out the expected lengths.
    file.ReplaceLoaded(std::string(replaced));
    for (size_t at = 0; at < replaced.size(); at += 5) {
        ASSERT_NE(file.ReadLineInPlace(length), nullptr);
        EXPECT_EQ(length, plainEnd(replaced, at) - at) << "offset " << at;
    }
    EXPECT_EQ(file.IsEOF(), 1);
}

// Every other reader sees the line end again at once: ReadWholeLine after
// ReadLineInPlace reads on behind the line end, and LoadedData shows it.
TEST_F(TextFileTest, ReadLineInPlaceGivesTheLineEndBack) {
    std::string path = PathOf("lines.txt");
    WriteBytes(path, "ab\r\ncd\nef");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
    uint64_t length = 0;
    const unsigned char* line = file.ReadLineInPlace(length);
    ASSERT_NE(line, nullptr);
    // Three bytes are compared: the zero stands where the CR was, so the text can be used as a C
    // string without copying it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line), 3), std::string("ab\0", 3));
    std::string next;
    // The position had moved past both CR and LF, otherwise this call would give an empty line
    // with result 1. For the caller it also means that the zero behind an in-place line lasts only
    // until the next read.
    EXPECT_EQ(file.ReadWholeLine(next), 3u);
    EXPECT_EQ(next, "cd");
    // The earlier pointer still points into the copy, and its line end is back. Code that kept the
    // pointer as a C string would now run on into the following bytes.
    EXPECT_EQ(line[2], '\r');
    // The last line has no line end to overwrite and still has to come back with its length, 2.
    line = file.ReadLineInPlace(length);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(line), size_t(length)), "ef");
    file.Seek(0, 0);
    uint64_t size = 0;
    const unsigned char* data = file.LoadedData(size);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size_t(size)), "ab\r\ncd\nef");
    // A file opened without TF_TEXT has no lines.
    CTextFile raw;
    // Opens the same file while the first object still holds it; both opens share it for reading.
    ASSERT_EQ(raw.Open(path.c_str(), TF_SHARE_READ | TF_LOAD), 1);
    EXPECT_EQ(raw.ReadLineInPlace(length), nullptr);
}

TEST_F(TextFileTest, ReadWholeLineOfSeveralMiB) {
    std::string big;
    // The bytes cycle through the 95 printable values 0x20 to 0x7E, so the long line contains no
    // line end by accident.
    for (size_t i = 0; big.size() < 5 * 1024 * 1024 + 3; ++i)
        big += static_cast<char>(0x20 + i % 0x5F);
    big += "\x82\xA0";
    std::string path = PathOf("big.html");
    // The first long line ends in CR LF and the second in a lone CR, so both are tried far from
    // the start of the copy.
    WriteBytes(path, big + "\r\n" + big + "\rz");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
    std::string line;
    EXPECT_EQ(file.ReadWholeLine(line), big.size() + 1);
    // Compared inside EXPECT_TRUE because EXPECT_EQ would print both strings of 5 MiB on a
    // failure.
    EXPECT_TRUE(line == big);
    // The reader appends, so the string has to be emptied between lines.
    line.clear();
    EXPECT_EQ(file.ReadWholeLine(line), big.size() + 1);
    EXPECT_TRUE(line == big);
    line.clear();
    EXPECT_EQ(file.ReadWholeLine(line), 2u);
    EXPECT_EQ(line, "z");
    EXPECT_EQ(file.IsEOF(), 1);
}

TEST_F(TextFileTest, ReadLineSizeOneConsumesNothing) {
    std::string path = PathOf("a.txt");
    WriteBytes(path, "ab\n");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
    char buffer[4] = "zzz";
    // Size 1 has room only for the closing zero. The result equals that of an empty line, but the
    // position stays at 0, so a loop reading with this size would never reach the end.
    EXPECT_EQ(file.ReadLine(buffer, 1), 1u);
    EXPECT_STREQ(buffer, "");
    // The whole line is still there, which shows that the call before consumed nothing.
    EXPECT_EQ(file.ReadLine(buffer, 4), 3u);
    EXPECT_STREQ(buffer, "ab");
}

TEST_F(TextFileTest, EmptyFileIsLoadedAndAtItsEnd) {
    std::string path = PathOf("empty.html");
    WriteBytes(path, "");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_SHARE_READ | TF_LOAD), 1);
    EXPECT_EQ(file.IsEOF(), 1);
    EXPECT_EQ(file.GetLength(), 0u);
    char buffer[8] = "x";
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), 0u);  // no TF_TEXT
    // Opening again without Close is allowed: Open gives up the file held before.
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
    EXPECT_EQ(file.IsEOF(), 1);
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "");
}

// Files that report a size of 0 and still hold bytes (the kernel's files
// under /proc; the second one is longer than one read's first guess on most
// machines) are read to their end.
TEST_F(TextFileTest, FileThatReportsNoSizeIsReadToItsEnd) {
    int nChecked = 0;
    // A path is used only if it exists, reports size 0 and can be read here, since that depends on
    // the system the test runs on.
    for (const char* path : {"/proc/version", "/proc/self/mountinfo"}) {
        struct stat st;
        std::ifstream in(path, std::ios::binary);
        if (::stat(path, &st) != 0 || st.st_size != 0 || !in)
            continue;
        // The extra parentheses round the first iterator keep the compiler from taking this line
        // as the declaration of a function.
        const std::string expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (expected.empty())
            continue;
        // Counting the files that were compared lets the test report itself as skipped, and not as
        // passed, when none of them qualified.
        ++nChecked;
        CTextFile file;
        ASSERT_EQ(file.Open(path, TF_OPEN_INPUT), 1) << path;
        uint64_t size = 0;
        const unsigned char* data = file.LoadedData(size);
        ASSERT_NE(data, nullptr) << path;
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(data), size), expected) << path;
        // LoadedData shows the bytes without moving the read position, so the file is still at its
        // start.
        EXPECT_EQ(file.IsEOF(), 0) << path;
    }
    if (nChecked == 0)
        GTEST_SKIP() << "no file under /proc reports a size of 0 here";
}

// Without TF_TEXT the line readers fail with result 0. ReadLine still leaves an empty string in
// the buffer, while ReadWholeLine doesn't touch its argument.
TEST_F(TextFileTest, ReadLineNeedsText) {
    std::string path = PathOf("a.txt");
    WriteBytes(path, "abc\n");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_SHARE_READ | TF_LOAD), 1);
    char buffer[8] = "x";
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), 0u);
    EXPECT_STREQ(buffer, "");
    std::string line = "kept";
    EXPECT_EQ(file.ReadWholeLine(line), 0u);
    EXPECT_EQ(line, "kept");
    // The copy is there all the same: Read sees it.
    char bytes[8] = {};
    // Read asks for 8 bytes and gets the 4 that exist. The position was still 0, so the two failed
    // line reads consumed nothing.
    EXPECT_EQ(file.Read(bytes, 8), 4u);
    EXPECT_EQ(std::string(bytes, 4), "abc\n");
}

TEST_F(TextFileTest, ReadLineOnAFileOpenForWriting) {
    std::string path = PathOf("out.txt");
    WriteBytes(path, "old content\n");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
    char buffer[8] = "x";
    // An output opened for text behaves as if at its end: an empty line with result 1, not the 0
    // that a file without TF_TEXT gives.
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), 1u);
    EXPECT_STREQ(buffer, "");
    std::string line;
    EXPECT_EQ(file.ReadWholeLine(line), 1u);
    EXPECT_EQ(line, "");
}

// ---------------------------------------------------------------------------
// Writing

struct WriteCase {
    // Texts are passed on as C strings, so a zero byte in one of them would end it early.
    std::vector<std::string> texts;  // one WriteText call each
    // WriteText's result counts the bytes after conversion: "a\nb" has three characters and gives
    // 4.
    std::vector<uint64_t> results;
    std::string bytes;  // the whole file afterwards
};

// Every LF gets a CR in front, whatever stands before it. So "a\r\nb" becomes a, CR, CR, LF, b
// with result 5: text that already has CR LF ends is not recognised and has to be written with
// WriteBytes or Write.
TEST_F(TextFileTest, WriteTextTable) {
    const WriteCase cases[] = {
        {{"a\nb"}, {4}, "a\r\nb"},
        {{"\n"}, {2}, "\r\n"},
        {{""}, {0}, ""},
        {{"a\r\nb"}, {5}, "a\r\r\nb"},
        {{"x\n\n"}, {5}, "x\r\n\r\n"},
        {{"ab", "", "\ncd\n"}, {2, 0, 6}, "ab\r\ncd\r\n"},
        {{"\x82\xA0\n"}, {4}, "\x82\xA0\r\n"},
    };
    for (const WriteCase& row : cases) {
        std::string path = PathOf("out.txt");
        CTextFile file;
        ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
        std::vector<uint64_t> results;
        for (const std::string& text : row.texts)
            results.push_back(file.WriteText(text.c_str()));
        // Text is collected in memory, so the file is complete only after Close. The failure flag
        // can still be asked for afterwards, and that is the first moment at which it covers
        // everything written.
        file.Close();
        EXPECT_FALSE(file.WriteFailed());
        std::string bytes = ReadBytes(path);
        EXPECT_EQ(results, row.results) << "first text \"" << Escape(row.texts[0]) << "\"";
        EXPECT_EQ(bytes, row.bytes) << "first text \"" << Escape(row.texts[0]) << "\"\n expected \""
                                    << Escape(row.bytes) << "\"\n actual   \"" << Escape(bytes) << "\"";
    }
}

// Collecting text in a buffer must not change the bytes, whatever the sizes
// of the pieces, and Write keeps its place among WriteText calls.
TEST_F(TextFileTest, LongOutputMatchesByteForByte) {
    std::string expected;
    std::string path = PathOf("long.txt");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
    std::string piece;
    for (int i = 0; i < 3000; ++i) {
        // Lengths run from 0 to 699 in a scattered order, so the pieces meet the limit of the
        // collecting buffer at varying places.
        piece.assign(static_cast<size_t>(i * 37 % 700), static_cast<char>('a' + i % 26));
        if (i % 3 == 0)
            piece += '\n';
        // A few pieces of more than 200,000 bytes are larger than the buffer itself and take the
        // way for long text.
        if (i % 500 == 0)
            piece += std::string(200000, 'L') + "\n\n";
        // Write sends its bytes as they are, so the LF in "[raw\n]" stays a single byte and the
        // result is 6. Text collected earlier has to reach the file before these bytes.
        if (i % 7 == 0) {
            ASSERT_EQ(file.Write("[raw\n]", 6), 6u);
            expected += "[raw\n]";
        }
        // The expected bytes and count are built here by the plain rule, one character at a time,
        // apart from the code under test.
        uint64_t converted = 0;
        for (char c : piece) {
            if (c == '\n') {
                expected += "\r\n";
                converted += 2;
            } else {
                expected += c;
                ++converted;
            }
        }
        ASSERT_EQ(file.WriteText(piece.c_str()), converted) << "piece " << i;
    }
    // Asked before Flush, length and position already include the bytes that are only collected.
    EXPECT_EQ(file.GetLength(), expected.size());
    EXPECT_EQ(file.GetPosition(), expected.size());
    EXPECT_EQ(file.IsEOF(), 1);
    EXPECT_TRUE(file.Flush());
    file.Close();
    EXPECT_FALSE(file.WriteFailed());
    EXPECT_TRUE(ReadBytes(path) == expected);
}

TEST_F(TextFileTest, DestructorWritesWhatIsCollected) {
    // No Close is called in the inner scope, so the bytes can reach the file only through the
    // destructor. A caller who relies on that can't ask WriteFailed any more, as the object is
    // gone.
    std::string path = PathOf("out.txt");
    {
        CTextFile file;
        ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
        EXPECT_EQ(file.WriteText("end\n"), 5u);
    }
    EXPECT_EQ(ReadBytes(path), "end\r\n");
}

TEST_F(TextFileTest, WritingToAReadFileFails) {
    std::string path = PathOf("in.txt");
    WriteBytes(path, "abc");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
    // A refused write counts as a failed one: the flag is set and Flush reports it, though nothing
    // was ever due to reach the file.
    EXPECT_EQ(file.WriteText("x\n"), 0u);
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_TRUE(file.WriteFailed());
    EXPECT_FALSE(file.Flush());
    file.Close();
    EXPECT_EQ(ReadBytes(path), "abc");
}

TEST_F(TextFileTest, WriteFailureSeamIsReportedAfterClose) {
    std::string path = PathOf("out.txt");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
    CTextFile::SetWriteFailureForTesting(10);
    // The result is 18 for 16 characters plus CR LF and says only that the text was accepted. The
    // failure appears when Close writes it out, after 10 bytes, so callers have to check
    // WriteFailed after Close.
    EXPECT_EQ(file.WriteText("0123456789abcdef\n"), 18u);  // still collected, not written
    EXPECT_FALSE(file.WriteFailed());
    file.Close();
    EXPECT_TRUE(file.WriteFailed());
    EXPECT_FALSE(file.Flush());
    EXPECT_EQ(ReadBytes(path), "0123456789");
    // A new Open starts without the failure; the disk is still full.
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
    EXPECT_FALSE(file.WriteFailed());
    // Write reports the failure at once, where the short WriteText above was still collected and
    // gave its full count.
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_TRUE(file.WriteFailed());
    CTextFile::SetWriteFailureForTesting(UINT64_MAX);
    // A later write that succeeds doesn't clear the flag: one lost piece leaves the whole output
    // marked as failed.
    EXPECT_EQ(file.Write("x", 1), 1u);
    file.Close();
    EXPECT_TRUE(file.WriteFailed());  // stays until the next Open
}

TEST_F(TextFileTest, WriteFailureInsideALongWriteText) {
    std::string path = PathOf("out.txt");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
    CTextFile::SetWriteFailureForTesting(1000);
    // 300,000 bytes don't fit into the collecting buffer, so part of the text is written during
    // the call and the failure is known when it returns.
    std::string text(300000, 'w');
    // The result is 0 and not a partial count, although 1000 bytes did reach the file.
    EXPECT_EQ(file.WriteText(text.c_str()), 0u);
    EXPECT_TRUE(file.WriteFailed());
    EXPECT_FALSE(file.Flush());
    file.Close();
    EXPECT_TRUE(file.WriteFailed());
    EXPECT_EQ(ReadBytes(path).size(), 1000u);
}

TEST_F(TextFileTest, FullDeviceIsReportedAfterClose) {
    if (!Exists("/dev/full"))
        GTEST_SKIP() << "no /dev/full";
    CTextFile file;
    // Opening /dev/full succeeds and each write to it fails as on a full disk, so this goes
    // through the system's own error instead of the test limit.
    ASSERT_EQ(file.Open("/dev/full", TF_OPEN_OUTPUT), 1);
    EXPECT_EQ(file.WriteText("line\n"), 6u);
    file.Close();
    EXPECT_TRUE(file.WriteFailed());

    ASSERT_EQ(file.Open("/dev/full", TF_OPEN_OUTPUT), 1);
    EXPECT_FALSE(file.WriteFailed());
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_FALSE(file.Flush());
    file.Close();
    EXPECT_TRUE(file.WriteFailed());
}

TEST_F(TextFileTest, DiscardRemovesTheOutput) {
    std::string path = PathOf("out.txt");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
    EXPECT_EQ(file.WriteText("partial\n"), 9u);
    // The file exists from Open on, before the collected text is written, so an output that is
    // given up has to be removed and not merely left unwritten.
    EXPECT_TRUE(Exists(path));
    file.Discard();
    EXPECT_FALSE(Exists(path));
    EXPECT_EQ(file.IsEOF(), 1);  // closed
    // Text dropped on purpose by Discard is not a write failure.
    EXPECT_FALSE(file.WriteFailed());
    // A file open for reading is only closed.
    WriteBytes(path, "input");
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
    file.Discard();
    EXPECT_EQ(ReadBytes(path), "input");
}

// ---------------------------------------------------------------------------
// Opening

TEST_F(TextFileTest, NoShareFlagFails) {
    std::string path = PathOf("a.txt");
    WriteBytes(path, "abc");
    CTextFile file;
    // One of the TF_SHARE flags is required. Access flags alone are refused, for reading as well
    // as for creating.
    EXPECT_EQ(file.Open(path.c_str(), TF_TEXT | TF_LOAD), 0);
    std::string created = PathOf("new.txt");
    EXPECT_EQ(file.Open(created.c_str(), TF_WRITE | TF_CREATE | TF_TEXT), 0);
    // The refused create leaves no empty file behind.
    EXPECT_FALSE(Exists(created));
}

TEST_F(TextFileTest, FailedOpenStillClosesTheOldFile) {
    std::string path = PathOf("a.txt");
    WriteBytes(path, "abc");
    CTextFile file;
    // Opened exclusively so that the end of the test can tell whether the lock was really
    // released.
    ASSERT_EQ(file.Open(path.c_str(), TF_SHARE_EXCLUSIVE | TF_TEXT | TF_LOAD), 1);
    std::string missing = PathOf("missing.txt");
    // Open gives up the old file even if the new one can't be opened. A caller who needs the old
    // file after a failure has to open the new one with a second object.
    EXPECT_EQ(file.Open(missing.c_str(), TF_OPEN_INPUT), 0);
    EXPECT_EQ(file.IsEOF(), 1);
    EXPECT_EQ(file.GetPosition(), TF_INVALID);
    char name[64] = "x";
    EXPECT_STREQ(file.GetFilePath(name, sizeof name), "");
    // The exclusive lock went with the old file.
    CTextFile other;
    EXPECT_EQ(other.Open(path.c_str(), TF_SHARE_EXCLUSIVE | TF_TEXT | TF_LOAD), 1);
}

TEST_F(TextFileTest, ClosedObject) {
    CTextFile file;
    char buffer[8] = "x";
    EXPECT_EQ(file.IsEOF(), 1);
    EXPECT_EQ(file.GetPosition(), TF_INVALID);
    EXPECT_EQ(file.GetLength(), TF_INVALID);
    // On a closed object Seek returns 0, while position and length return TF_INVALID; 0 from Seek
    // therefore doesn't prove that a file is open.
    EXPECT_EQ(file.Seek(0, 0), 0u);
    EXPECT_EQ(file.Read(buffer, 4), 0u);
    EXPECT_EQ(file.Write("ab", 2), 0u);
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), 0u);
    EXPECT_EQ(file.WriteText("ab\n"), 0u);
    EXPECT_STREQ(file.GetFileName(buffer, sizeof buffer), "");
    // Close may be called on an object that is already closed, and more than once.
    file.Close();
    file.Close();
    EXPECT_EQ(file.IsEOF(), 1);
}

// A relative name is looked for in the working folder and nowhere else: a
// file of that name in the parent folder is another file.
TEST_F(TextFileTest, RelativeNameIsOnlyLookedForWhereItIsGiven) {
    std::string sub = PathOf("sub");
    ASSERT_EQ(::mkdir(sub.c_str(), 0700), 0);
    WriteBytes(PathOf("page.html"), "parent\n");
    // From here on relative names mean the folder "sub", until the object goes out of scope.
    CWorkingFolder here(sub);
    CTextFile file;
    char buffer[64] = "x";
    EXPECT_EQ(file.Open("page.html", TF_OPEN_INPUT), 0);
    // errno is checked right after the failed Open, so that a caller can report why the name
    // didn't open.
    EXPECT_EQ(errno, ENOENT);
    EXPECT_STREQ(file.GetFilePath(buffer, sizeof buffer), "");
    // A name that is found in the working folder opens under its own name.
    WriteBytes("here.html", "x");
    ASSERT_EQ(file.Open("here.html", TF_OPEN_INPUT), 1);
    // GetFilePath returns the name as it was given and doesn't make it absolute.
    EXPECT_STREQ(file.GetFilePath(buffer, sizeof buffer), "here.html");
    std::string absent = sub + "/page.html";
    EXPECT_EQ(file.Open(absent.c_str(), TF_OPEN_INPUT), 0);
}

TEST_F(TextFileTest, CreateIsNotTriedAgain) {
    // Both folders lie side by side, so "../out" exists as seen from "sub" while "out" doesn't.
    ASSERT_EQ(::mkdir(PathOf("sub").c_str(), 0700), 0);
    ASSERT_EQ(::mkdir(PathOf("out").c_str(), 0700), 0);
    CWorkingFolder here(PathOf("sub"));
    // "out/x.txt" cannot be created here (no folder "out"), but "../out/x.txt" could.
    CTextFile file;
    EXPECT_EQ(file.Open("out/x.txt", TF_OPEN_OUTPUT), 0);
    EXPECT_FALSE(Exists("../out/x.txt"));
    // Nor is the same name for reading.
    WriteBytes("../out/x.txt", "y");
    EXPECT_EQ(file.Open("out/x.txt", TF_OPEN_INPUT), 0);
}

TEST_F(TextFileTest, CreateEmptiesKeepExistingKeeps) {
    std::string path = PathOf("a.txt");
    WriteBytes(path, "hello");
    CTextFile file;
    // TF_KEEP_EXISTING turns TF_CREATE into creating only when the file is missing; the five bytes
    // of an existing one stay and can be read.
    ASSERT_EQ(file.Open(path.c_str(), TF_READWRITE | TF_SHARE_READWRITE | TF_CREATE | TF_KEEP_EXISTING), 1);
    EXPECT_EQ(file.GetLength(), 5u);
    char buffer[8] = {};
    EXPECT_EQ(file.Read(buffer, 8), 5u);
    EXPECT_STREQ(buffer, "hello");
    file.Close();
    // TF_OPEN_OUTPUT empties the file when it is opened, so it ends up empty even though nothing
    // is written.
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
    EXPECT_EQ(file.GetLength(), 0u);
    file.Close();
    EXPECT_EQ(ReadBytes(path), "");
}

TEST_F(TextFileTest, CreateNewFailsOnAnExistingFile) {
    std::string path = PathOf("a.txt");
    WriteBytes(path, "taken");
    CTextFile file;
    // With TF_CREATE_NEW an existing name makes Open fail and its content stays untouched; without
    // the flag the same open would empty it.
    EXPECT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT | TF_CREATE_NEW), 0);
    EXPECT_EQ(ReadBytes(path), "taken");
    std::string fresh = PathOf("b.txt");
    ASSERT_EQ(file.Open(fresh.c_str(), TF_OPEN_OUTPUT | TF_CREATE_NEW), 1);
    EXPECT_EQ(file.WriteText("b\n"), 3u);
    file.Close();
    EXPECT_EQ(ReadBytes(fresh), "b\r\n");
}

// Another program that opens a new output for reading the moment it is
// created (a run of pelto probing the name) does not make the creation fail:
// the new file is its creator's. Two threads race on one name many times.
TEST_F(TextFileTest, CreateNewWinsOverAReaderOfTheNewFile) {
    const std::string path = PathOf("raced.txt");
    std::atomic<bool> bDone{false};
    // The prober opens and closes the name as fast as it can, so on many rounds it holds the file
    // just when the main thread is creating it.
    std::thread prober([&] {
        while (!bDone.load()) {
            CTextFile probe;
            if (probe.Open(path.c_str(), TF_OPEN_INPUT) == 1)
                probe.Close();
        }
    });
    // Failures are counted and checked after the join. An ASSERT inside the loop would return from
    // the test with the thread still running, and destroying a running std::thread ends the
    // program.
    int failures = 0;
    for (int i = 0; i < 3000; ++i) {
        CTextFile file;
        // The name was removed at the end of the round before and the prober never creates it, so
        // a failure here can only come from the prober's open.
        if (file.Open(path.c_str(), TF_OPEN_OUTPUT | TF_CREATE_NEW) != 1) {
            ++failures;
            ::unlink(path.c_str());
            continue;
        }
        EXPECT_EQ(file.WriteText("x"), 1u);
        file.Close();
        EXPECT_EQ(ReadBytes(path), "x");
        ::unlink(path.c_str());
    }
    // The flag has to be set before the join, or the prober would never leave its loop. The join
    // has to come before the path and the flag go out of scope, as the thread uses both by
    // reference.
    bDone.store(true);
    prober.join();
    EXPECT_EQ(failures, 0);
}

TEST_F(TextFileTest, ExclusiveHolderKeepsOthersOut) {
    std::string path = PathOf("out.txt");
    CTextFile holder;
    ASSERT_EQ(holder.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
    ASSERT_EQ(holder.WriteText("being written\n"), 15u);
    // Flushed so that the file has its bytes on disk for the check below, while the holder keeps
    // it open.
    ASSERT_TRUE(holder.Flush());

    CTextFile other;
    // Four different opens are tried: plain input, an input that would share with writers, another
    // output, and a create that shares with readers. What the newcomer would allow doesn't matter,
    // because the holder allows nobody.
    EXPECT_EQ(other.Open(path.c_str(), TF_OPEN_INPUT), 0);
    EXPECT_EQ(other.Open(path.c_str(), TF_SHARE_READWRITE | TF_LOAD), 0);
    EXPECT_EQ(other.Open(path.c_str(), TF_OPEN_OUTPUT), 0);
    EXPECT_EQ(other.Open(path.c_str(), TF_WRITE | TF_SHARE_READ | TF_CREATE), 0);
    EXPECT_EQ(ReadBytes(path), "being written\r\n");  // not emptied by the failed creates

    holder.Close();
    // Closing the holder is enough to let others in; nothing of the lock stays with the file.
    EXPECT_EQ(other.Open(path.c_str(), TF_OPEN_INPUT), 1);
}

TEST_F(TextFileTest, SharedReadersExcludeOnlyAWriter) {
    std::string path = PathOf("in.html");
    WriteBytes(path, "shared");
    CTextFile first;
    CTextFile second;
    ASSERT_EQ(first.Open(path.c_str(), TF_OPEN_INPUT), 1);
    EXPECT_EQ(second.Open(path.c_str(), TF_OPEN_INPUT), 1);
    CTextFile writer;
    // The writer is refused while readers hold the file, and it must not have emptied the file
    // before finding that out.
    EXPECT_EQ(writer.Open(path.c_str(), TF_OPEN_OUTPUT), 0);
    EXPECT_EQ(ReadBytes(path), "shared");
}

TEST_F(TextFileTest, FolderDoesNotOpenForReading) {
    ASSERT_EQ(::mkdir(PathOf("dir").c_str(), 0700), 0);
    CTextFile file;
    EXPECT_EQ(file.Open(PathOf("dir").c_str(), TF_OPEN_INPUT), 0);
    // A folder is refused even without TF_LOAD, so the refusal doesn't depend on reading its
    // content.
    EXPECT_EQ(file.Open(PathOf("dir").c_str(), TF_SHARE_READ), 0);
    EXPECT_EQ(file.Open(PathOf("dir").c_str(), TF_OPEN_OUTPUT), 0);
}

TEST_F(TextFileTest, NamedPipeIsRefusedWithoutWaiting) {
    std::string path = PathOf("fifo");
    if (::mkfifo(path.c_str(), 0600) != 0)
        GTEST_SKIP() << "no named pipes here";
    CTextFile file;
    // A plain open of a named pipe waits until somebody opens the other end. Nobody does here, so
    // a waiting open would show as a test that hangs.
    EXPECT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 0);
    EXPECT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 0);  // nobody reads
}

TEST_F(TextFileTest, DeviceIsNotLoadedAsAnInput) {
    // Read by name, /dev/zero would be loaded until memory ran out.
    CTextFile file;
    EXPECT_EQ(file.Open("/dev/zero", TF_OPEN_INPUT), 0);
    // /dev/null would end at once if read, but it is refused like /dev/zero: what counts is that
    // the name is a device, not how much it holds.
    EXPECT_EQ(file.Open("/dev/null", TF_OPEN_INPUT), 0);
    // Written to, a device is fine: the benchmark discards into /dev/null.
    EXPECT_EQ(file.Open("/dev/null", TF_WRITE | TF_SHARE_READ | TF_TEXT), 1);
    EXPECT_EQ(file.WriteText("a\n"), 3u);
    file.Close();
    EXPECT_FALSE(file.WriteFailed());
}

// ---------------------------------------------------------------------------
// Positioning, plain reading and writing

TEST_F(TextFileTest, SeekAndReadOnTheMemoryCopy) {
    std::string path = PathOf("digits.txt");
    WriteBytes(path, "0123456789");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_SHARE_READ | TF_LOAD), 1);
    char buffer[16] = {};
    EXPECT_EQ(file.GetLength(), 10u);
    // The second argument gives the base: 0 the start, 1 the current position, 2 the end. From
    // position 7 a step of -2 gives 5, and -3 from the end of 10 bytes gives 7.
    EXPECT_EQ(file.Seek(3, 0), 3u);
    EXPECT_EQ(file.Read(buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "3456");
    EXPECT_EQ(file.GetPosition(), 7u);
    EXPECT_EQ(file.Seek(-2, 1), 5u);
    EXPECT_EQ(file.Seek(-3, 2), 7u);
    EXPECT_EQ(file.Read(buffer, 16), 3u);
    EXPECT_EQ(std::string(buffer, 3), "789");
    EXPECT_EQ(file.Read(buffer, 16), 0u);
    EXPECT_EQ(file.IsEOF(), 1);
    EXPECT_EQ(file.Seek(100, 0), 10u);   // beyond the end: the end
    EXPECT_EQ(file.Seek(-100, 2), 0u);   // before the start: the start
    // The extreme steps have to be limited to the data without the sum overflowing: from 0 the
    // smallest one gives 0 and the largest one gives 10.
    EXPECT_EQ(file.Seek(INT64_MIN, 1), 0u);
    EXPECT_EQ(file.Seek(INT64_MAX, 1), 10u);
    // An unknown base is an error and leaves the position alone, so the file is still at its end
    // below.
    EXPECT_EQ(file.Seek(0, 3), TF_INVALID);
    EXPECT_EQ(file.Seek(0, -1), TF_INVALID);
    EXPECT_EQ(file.IsEOF(), 1);
}

TEST_F(TextFileTest, SeekAndReadWithoutACopy) {
    std::string path = PathOf("rw.bin");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_READWRITE | TF_SHARE_EXCLUSIVE | TF_CREATE | TF_TEXT), 1);
    // "ab\n" takes 4 bytes as text and "cd" takes 2 through Write, so position and length are 6,
    // and the data is a, b, CR, LF, c, d.
    EXPECT_EQ(file.WriteText("ab\n"), 4u);
    EXPECT_EQ(file.Write("cd", 2), 2u);
    EXPECT_EQ(file.GetPosition(), 6u);
    EXPECT_EQ(file.GetLength(), 6u);
    EXPECT_EQ(file.IsEOF(), 1);
    EXPECT_EQ(file.Seek(1, 0), 1u);
    EXPECT_EQ(file.IsEOF(), 0);
    char buffer[8] = {};
    // Reading from offset 1 has to see what was just written through the same object, CR LF
    // included: five bytes.
    EXPECT_EQ(file.Read(buffer, 8), 5u);
    EXPECT_EQ(std::string(buffer, 5), "b\r\ncd");
    EXPECT_EQ(file.Seek(-2, 2), 4u);
    EXPECT_EQ(file.Seek(0, 7), TF_INVALID);
    EXPECT_EQ(file.Read(buffer, 0), 0u);
    file.Close();
    EXPECT_FALSE(file.WriteFailed());
}

TEST_F(TextFileTest, SparseFileOverFourGiB) {
    std::string path = PathOf("sparse.html");
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(fd, 0);
    // 5 GiB plus 4 bytes can't be held in 32 bits, so a length or position cut to that size
    // anywhere would show.
    const uint64_t size = (uint64_t(5) << 30) + 4;
    // ftruncate makes a hole that takes up no space on file systems that support it, and only the
    // last four bytes are really written.
    bool made = ::ftruncate(fd, static_cast<off_t>(size - 4)) == 0 &&
                ::pwrite(fd, "xyz\n", 4, static_cast<off_t>(size - 4)) == 4;
    ::close(fd);
    if (!made)
        GTEST_SKIP() << "the file system refuses a sparse file of 5 GiB";
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
    EXPECT_EQ(file.GetLength(), size);
    EXPECT_EQ(file.IsEOF(), 0);
    // The test goes straight to the data at the end. The hole reads as zero bytes, and each of
    // those would be a line of its own.
    EXPECT_EQ(file.Seek(-4, 2), size - 4);
    EXPECT_EQ(file.GetPosition(), size - 4);
    char buffer[8];
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), 4u);
    EXPECT_STREQ(buffer, "xyz");
    EXPECT_EQ(file.IsEOF(), 1);
    EXPECT_EQ(file.Seek(size - 2, 0), size - 2);
    EXPECT_EQ(file.Read(buffer, 8), 2u);
    EXPECT_EQ(std::string(buffer, 2), "z\n");
}

// ---------------------------------------------------------------------------
// The memory copy's bytes and its replacement

std::string LoadedString(const CTextFile& file) {
    // Starts with a value that is plainly wrong, so the check for 0 shows that LoadedData sets the
    // size itself when it has nothing to give.
    uint64_t size = 12345;
    const unsigned char* data = file.LoadedData(size);
    if (!data) {
        EXPECT_EQ(size, 0u);
        return "<none>";
    }
    // A pointer always comes with at least one byte; an empty rest is reported as null.
    EXPECT_GT(size, 0u);
    return std::string(reinterpret_cast<const char*>(data), static_cast<size_t>(size));
}

TEST_F(TextFileTest, LoadedDataFollowsTheReadPosition) {
    std::string path = PathOf("bom.html");
    // The literal is in two parts because a and b are hex digits and would otherwise become part
    // of the escape before them. The length of 9 keeps the zero byte and what follows it.
    WriteBytes(path, std::string("\xEF\xBB\xBF" "ab\n\0cd", 9));
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
    EXPECT_EQ(LoadedString(file), std::string("\xEF\xBB\xBF" "ab\n\0cd", 9));
    // Passes the first three bytes without reading them; LoadedData then starts behind them, and
    // positions still count from the start of the file.
    file.SkipLoaded(3);
    EXPECT_EQ(file.GetPosition(), 3u);
    EXPECT_EQ(LoadedString(file), std::string("ab\n\0cd", 6));
    char line[8];
    EXPECT_EQ(file.ReadLine(line, sizeof line), 3u);
    EXPECT_STREQ(line, "ab");
    // The zero byte is left where it is: behind an LF it is not part of that line's end but begins
    // an empty line.
    EXPECT_EQ(LoadedString(file), std::string("\0cd", 3));
    file.SkipLoaded(UINT64_MAX);  // at most to the end
    EXPECT_EQ(file.GetPosition(), 9u);
    EXPECT_EQ(file.IsEOF(), 1);
    EXPECT_EQ(LoadedString(file), "<none>");
    file.SkipLoaded(1);
    EXPECT_EQ(file.GetPosition(), 9u);
}

TEST_F(TextFileTest, NoLoadedDataWithoutACopy) {
    std::string empty = PathOf("empty.html");
    WriteBytes(empty, "");
    std::string output = PathOf("out.txt");
    CTextFile file;
    EXPECT_EQ(LoadedString(file), "<none>");  // closed
    ASSERT_EQ(file.Open(empty.c_str(), TF_OPEN_INPUT), 1);
    EXPECT_EQ(LoadedString(file), "<none>");
    ASSERT_EQ(file.Open(output.c_str(), TF_OPEN_OUTPUT), 1);
    EXPECT_EQ(LoadedString(file), "<none>");
    // Without a copy SkipLoaded does nothing. The position that follows is 3, just the bytes
    // written, and not 8.
    file.SkipLoaded(5);
    EXPECT_EQ(file.WriteText("x\n"), 3u);
    EXPECT_EQ(file.GetPosition(), 3u);  // the write position, not moved
    // A file open for writing has no copy to replace: it goes on as it was.
    file.ReplaceLoaded(std::string("replaced"));
    EXPECT_EQ(LoadedString(file), "<none>");
    EXPECT_EQ(file.WriteText("y"), 1u);
    file.Close();
    EXPECT_FALSE(file.WriteFailed());
    EXPECT_EQ(ReadBytes(output), "x\r\ny");
    file.ReplaceLoaded(std::string("closed"));
    EXPECT_EQ(file.IsEOF(), 1);
    EXPECT_EQ(LoadedString(file), "<none>");
}

// Every line ReadWholeLine gives until the end, each followed by its result.
std::string AllLines(CTextFile& file) {
    std::string all;
    // The size limit ends the loop if the reader stops advancing. It lies far above the few MiB
    // the tests read.
    while (!file.IsEOF() && all.size() < 100000000) {
        uint64_t result = file.ReadWholeLine(all);
        // The result is put behind each text, so that comparing one string checks texts, results
        // and where the lines were divided.
        all += '|' + std::to_string(result) + '|';
    }
    return all;
}

// How the replaced copy was made: an allocation, a mapping of its own (a
// copy of 1 MiB or more), or the bytes of a pipe.
enum ECopyKind { COPY_SMALL, COPY_LARGE, COPY_PIPE };

struct ReplaceCase {
    ECopyKind kind;
    std::string replacement;
};

TEST_F(TextFileTest, ReplacedCopyIsWhatEveryReaderSees) {
    const std::string small = "\xFF\xFE" "a\0b\0";
    // 3 MiB and one byte, large enough to be loaded through a mapping, which has to be given back
    // in another way than an allocation.
    const std::string large(3 * 1024 * 1024 + 1, 'q');
    const ReplaceCase cases[] = {
        {COPY_SMALL, "one\r\ntwo\nthree"},
        {COPY_LARGE, "one\r\ntwo\nthree"},
        {COPY_PIPE, "one\r\ntwo\nthree"},
        {COPY_SMALL, std::string(2 * 1024 * 1024, 'r') + "\nend"},
        {COPY_SMALL, "x"},
    };
    for (const ReplaceCase& row : cases) {
        SCOPED_TRACE("kind " + std::to_string(row.kind) + " replacement \"" + Escape(row.replacement.substr(0, 20)) + "\"");
        const std::string& original = row.kind == COPY_LARGE ? large : small;
        CTextFile file;
        std::string path = PathOf("in.html");
        if (row.kind == COPY_PIPE) {
            int fds[2];
            ASSERT_EQ(::pipe(fds), 0);
            ASSERT_EQ(::write(fds[1], original.data(), original.size()), static_cast<ssize_t>(original.size()));
            ::close(fds[1]);
            ASSERT_EQ(file.Attach(fds[0], TF_OPEN_INPUT, "-"), 1);
        } else {
            WriteBytes(path, original);
            ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
        }
        // Moves the read position off the start, so that position 0 after ReplaceLoaded shows that
        // it was reset.
        file.SkipLoaded(2);
        file.ReplaceLoaded(std::string(row.replacement));
        const uint64_t size = row.replacement.size();
        EXPECT_EQ(file.GetPosition(), 0u);
        EXPECT_EQ(file.GetLength(), size);  // the copy's length, not the file's
        EXPECT_EQ(file.IsEOF(), 0);
        // A truth check and not EXPECT_EQ, since one of the replacements is 2 MiB long and would
        // be printed on a failure.
        EXPECT_TRUE(LoadedString(file) == row.replacement);

        // Line by line, it reads as the replacement does from a file of its own.
        std::string other = PathOf("same.html");
        // The same bytes in a real file serve as the reference, so no list of expected lines is
        // needed for each row.
        WriteBytes(other, row.replacement);
        CTextFile same;
        ASSERT_EQ(same.Open(other.c_str(), TF_OPEN_INPUT), 1);
        EXPECT_TRUE(AllLines(file) == AllLines(same));

        // A seek from the end has to use the replacement's length; the length of the file on disk
        // would give another position.
        EXPECT_EQ(file.Seek(-1, 2), size - 1);
        char last = 0;
        EXPECT_EQ(file.Read(&last, 1), 1u);
        EXPECT_EQ(last, row.replacement.back());
        EXPECT_EQ(file.Seek(0, 0), 0u);
        EXPECT_EQ(same.Seek(0, 0), 0u);
        char line[4];
        char sameLine[4];
        // Size 4 cuts a long first line and is exactly filled by "one", so the short-buffer rules
        // are compared on the replaced copy as well.
        EXPECT_EQ(file.ReadLine(line, sizeof line), same.ReadLine(sameLine, sizeof sameLine));
        EXPECT_STREQ(line, sameLine);

        // Replaced again, and then closed: each copy is given back once.
        file.ReplaceLoaded(std::string("second"));
        EXPECT_EQ(LoadedString(file), "second");
        EXPECT_EQ(file.GetLength(), 6u);
        file.Close();
        EXPECT_EQ(file.GetLength(), TF_INVALID);
        EXPECT_EQ(LoadedString(file), "<none>");

        // The object opens the next file as before.
        WriteBytes(path, "next\n");
        ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
        EXPECT_EQ(file.GetLength(), 5u);
        EXPECT_EQ(LoadedString(file), "next\n");
    }
}

TEST_F(TextFileTest, EmptyReplacementLeavesAnEmptyCopy) {
    std::string path = PathOf("in.html");
    WriteBytes(path, "\xFE\xFF");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_INPUT), 1);
    file.SkipLoaded(2);
    file.ReplaceLoaded(std::string());
    EXPECT_EQ(file.IsEOF(), 1);
    EXPECT_EQ(file.GetLength(), 0u);
    EXPECT_EQ(file.GetPosition(), 0u);
    EXPECT_EQ(LoadedString(file), "<none>");
    std::string line = "kept";
    // An empty copy reads like a file at its end: result 1 and nothing appended, not the 0 of an
    // object that can't read lines.
    EXPECT_EQ(file.ReadWholeLine(line), 1u);
    EXPECT_EQ(line, "kept");
    char byte;
    EXPECT_EQ(file.Read(&byte, 1), 0u);
    EXPECT_EQ(file.Seek(5, 0), 0u);
    // The file is still open and still held.
    CTextFile writer;
    // ReplaceLoaded changes only the bytes in memory. The file stays open with its shared lock, so
    // a writer is kept out until Close.
    EXPECT_EQ(writer.Open(path.c_str(), TF_OPEN_OUTPUT), 0);
    file.Close();
    EXPECT_EQ(writer.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
}

// ---------------------------------------------------------------------------
// Writing bytes as they are

struct Piece {
    bool bBytes;  // WriteBytes; otherwise WriteText
    std::string data;
};

TEST_F(TextFileTest, WriteBytesKeepsItsPlaceAmongWriteText) {
    const std::string big(200000, 'B');
    // The rows near the limit count up to 65536: 65535 bytes of c, one more that fills it exactly,
    // then two that go over. Zero bytes occur only in pieces for WriteBytes, because WriteText
    // takes a C string and would stop at them.
    const std::vector<Piece> cases[] = {
        {{true, "a\nb\r\n"}},
        {{true, std::string("\x0D\x00\x0A\x00", 4)}, {false, "t\n"}, {true, std::string("\0", 1)}},
        {{false, "x\n"}, {true, "y\n"}, {false, "z\n"}},
        {{false, "before\n"}, {true, big}, {false, "after\n"}, {true, big + "\n"}},
        {{true, std::string(70000, 'S')}, {false, "\n"}},
        // Pieces that bring the collected text (written at 64 KiB) to just
        // below, to and just over its limit.
        {{true, std::string(65535, 'c')}, {true, "d"}, {true, "ef"}, {false, "g\n"}},
        {{true, std::string(65534, 'h')}, {false, "ij\n"}, {true, std::string(65535, 'k')},
         {true, std::string(65536, 'l')}, {false, std::string(65535, 'm') + "\n"}},
    };
    for (const std::vector<Piece>& pieces : cases) {
        std::string path = PathOf("out.txt");
        CTextFile file;
        ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
        std::string expected;
        for (const Piece& piece : pieces) {
            if (piece.bBytes) {
                // WriteBytes returns the size it was given, as it adds no bytes, while WriteText
                // returns the converted size.
                EXPECT_EQ(file.WriteBytes(piece.data.data(), piece.data.size()), piece.data.size());
                expected += piece.data;
            } else {
                std::string converted;
                for (char c : piece.data)
                    converted += c == '\n' ? std::string("\r\n") : std::string(1, c);
                EXPECT_EQ(file.WriteText(piece.data.c_str()), converted.size());
                expected += converted;
            }
        }
        EXPECT_TRUE(file.Flush());
        file.Close();
        EXPECT_FALSE(file.WriteFailed());
        std::string bytes = ReadBytes(path);
        // Only the first 60 bytes and the sizes are printed, because some rows run to several
        // hundred thousand bytes.
        EXPECT_TRUE(bytes == expected) << "first piece \"" << Escape(pieces[0].data.substr(0, 20)) << "\"\n expected \""
                                       << Escape(expected.substr(0, 60)) << "\" (" << expected.size() << " bytes)\n actual   \""
                                       << Escape(bytes.substr(0, 60)) << "\" (" << bytes.size() << " bytes)";
    }
}

TEST_F(TextFileTest, WriteBytesTakesNothingFromNothing) {
    std::string path = PathOf("out.txt");
    CTextFile file;
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
    EXPECT_EQ(file.WriteBytes("abc", 0), 0u);
    // A null pointer is taken as nothing to write even with a size of 3. Neither call counts as a
    // failure, so the flag stays clear after Close.
    EXPECT_EQ(file.WriteBytes(nullptr, 3), 0u);
    file.Close();
    EXPECT_FALSE(file.WriteFailed());
    EXPECT_EQ(ReadBytes(path), "");
}

TEST_F(TextFileTest, WriteBytesFailuresAreReported) {
    // Not open for writing.
    std::string input = PathOf("in.txt");
    WriteBytes(input, "abc");
    CTextFile file;
    EXPECT_EQ(file.WriteBytes("x", 1), 0u);  // closed
    ASSERT_EQ(file.Open(input.c_str(), TF_OPEN_INPUT), 1);
    EXPECT_EQ(file.WriteBytes("x", 1), 0u);
    EXPECT_TRUE(file.WriteFailed());
    file.Close();
    EXPECT_EQ(ReadBytes(input), "abc");

    // Collected bytes that cannot be written are reported at Close.
    std::string path = PathOf("out.txt");
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
    CTextFile::SetWriteFailureForTesting(4);
    // Ten bytes are accepted because they are only collected. Close then gets four of them out,
    // and the failure shows only after that.
    EXPECT_EQ(file.WriteBytes("0123456789", 10), 10u);
    EXPECT_FALSE(file.WriteFailed());
    file.Close();
    EXPECT_TRUE(file.WriteFailed());
    EXPECT_EQ(ReadBytes(path), "0123");

    // A large piece is written at once: its failure is reported at once.
    CTextFile::SetWriteFailureForTesting(UINT64_MAX);
    ASSERT_EQ(file.Open(path.c_str(), TF_OPEN_OUTPUT), 1);
    // The line is collected before the limit is set, so it is still waiting when the large piece
    // arrives.
    EXPECT_EQ(file.WriteText("head\n"), 6u);
    CTextFile::SetWriteFailureForTesting(1000);
    std::string big(300000, 'w');
    // The collected line goes out first and uses 6 of the 1000 bytes allowed, which leaves 994 for
    // the large piece. The call returns 0 although that part was written.
    EXPECT_EQ(file.WriteBytes(big.data(), big.size()), 0u);
    EXPECT_TRUE(file.WriteFailed());
    EXPECT_FALSE(file.Flush());
    file.Close();
    EXPECT_TRUE(file.WriteFailed());
    EXPECT_EQ(ReadBytes(path), "head\r\n" + std::string(994, 'w'));
}

// ---------------------------------------------------------------------------
// Adopted descriptors

TEST_F(TextFileTest, AttachReadsAPipeToItsEnd) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    std::string sent;
    for (int i = 0; sent.size() < 1024 * 1024; ++i)
        sent += "line " + std::to_string(i) + "\r\n";
    // 1 MiB is more than a pipe normally holds, so writing it all before Attach reads would block.
    // A second thread writes while Attach empties the pipe.
    std::thread writer([&] {
        size_t done = 0;
        // A write to a pipe may take fewer bytes than asked, so the loop goes on from where the
        // last one stopped.
        while (done < sent.size()) {
            ssize_t n = ::write(fds[1], sent.data() + done, sent.size() - done);
            if (n <= 0)
                break;
            done += static_cast<size_t>(n);
        }
        ::close(fds[1]);
    });
    CTextFile file;
    int ok = file.Attach(fds[0], TF_OPEN_INPUT, "-");
    // The join comes before the check of the result, because a failing ASSERT would leave the
    // function with the thread not yet joined and end the program.
    writer.join();
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(file.GetLength(), sent.size());
    std::string all;
    uint64_t lines = 0;
    while (!file.IsEOF()) {
        ASSERT_GT(file.ReadWholeLine(all), 1u);
        // The reader drops the line ends and appends to the same string, so putting CR LF back
        // after each line must rebuild exactly what was sent.
        all += "\r\n";
        ++lines;
    }
    EXPECT_TRUE(all == sent);
    char name[8];
    EXPECT_STREQ(file.GetFileName(name, sizeof name), "-");
    file.Close();
    // fcntl gives -1 for a descriptor that isn't open. An adopted descriptor belongs to the object
    // from a successful Attach on, and the caller must not close it too.
    EXPECT_EQ(::fcntl(fds[0], F_GETFD), -1);  // Close closed the descriptor
}

TEST_F(TextFileTest, AttachWritesToAPipe) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    CTextFile file;
    ASSERT_EQ(file.Attach(fds[1], TF_WRITE | TF_TEXT, "-"), 1);
    EXPECT_EQ(file.WriteText("a\nb"), 4u);
    file.Close();
    EXPECT_FALSE(file.WriteFailed());
    char buffer[16] = {};
    // The four bytes fit into the pipe's buffer, so they can be read after Close and no second
    // thread is needed.
    ssize_t n = ::read(fds[0], buffer, sizeof buffer);
    ::close(fds[0]);
    ASSERT_EQ(n, 4);
    EXPECT_EQ(std::string(buffer, 4), "a\r\nb");
}

TEST_F(TextFileTest, AttachRegularFileFromItsPosition) {
    std::string path = PathOf("in.html");
    WriteBytes(path, "skip\nkeep\n");
    int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    // Moves the descriptor past "skip\n". Attach has to take it where it stands, as a program does
    // that is handed a partly read standard input.
    ASSERT_EQ(::lseek(fd, 5, SEEK_SET), 5);
    CTextFile file;
    ASSERT_EQ(file.Attach(fd, TF_OPEN_INPUT, "standard input"), 1);
    char buffer[16];
    EXPECT_EQ(file.ReadLine(buffer, sizeof buffer), 5u);
    EXPECT_STREQ(buffer, "keep");
    EXPECT_EQ(file.IsEOF(), 1);
}

TEST_F(TextFileTest, DiscardLeavesAnAdoptedNameAlone) {
    WriteBytes(PathOf("out.txt"), "someone's file");
    int fd = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    CTextFile file;
    // The name passed to Attach is only a label. Here it is also the path of an existing file,
    // which Discard would delete if it treated the label as a file it had created.
    ASSERT_EQ(file.Attach(fd, TF_WRITE | TF_TEXT, PathOf("out.txt").c_str()), 1);
    file.Discard();
    EXPECT_EQ(ReadBytes(PathOf("out.txt")), "someone's file");
}

TEST_F(TextFileTest, AttachRefusesBadDescriptors) {
    CTextFile file;
    EXPECT_EQ(file.Attach(-1, TF_OPEN_INPUT, "-"), 0);
    int fd = ::open(m_strDir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(fd, 0);
    // When Attach refuses a descriptor, it stays with the caller, which is why the test still
    // closes this one itself.
    EXPECT_EQ(file.Attach(fd, TF_OPEN_INPUT, "dir"), 0);
    ::close(fd);
}

// ---------------------------------------------------------------------------
// Path parts

struct NameCase {
    // A path, a buffer size that counts the closing zero, and what each of the three getters must
    // leave in a buffer of that size.
    const char* path;
    int size;
    const char* filePath;
    const char* fileName;
    const char* fileTitle;
};

void CheckNames(const NameCase& row) {
    // Any open descriptor will do, as only the name matters. With Attach the name needn't exist,
    // so arbitrary paths can be tried without creating files.
    int fd = ::open("/dev/null", O_WRONLY);
    ASSERT_GE(fd, 0);
    CTextFile file;
    ASSERT_EQ(file.Attach(fd, TF_WRITE, row.path), 1);
    // One byte more than the getters are told about. It must still be '#' after all three calls,
    // which catches a closing zero written one place too far.
    std::vector<char> buffer(static_cast<size_t>(row.size) + 1, '#');
    EXPECT_EQ(file.GetFilePath(buffer.data(), row.size), buffer.data());
    EXPECT_EQ(std::string(buffer.data()), row.filePath) << Escape(row.path) << " size " << row.size;
    file.GetFileName(buffer.data(), row.size);
    EXPECT_EQ(std::string(buffer.data()), row.fileName) << Escape(row.path) << " size " << row.size;
    file.GetFileTitle(buffer.data(), row.size);
    EXPECT_EQ(std::string(buffer.data()), row.fileTitle) << Escape(row.path) << " size " << row.size;
    EXPECT_EQ(buffer[static_cast<size_t>(row.size)], '#') << "wrote past the buffer";
}

// With size 5 there is room for four characters, so the path is cut to "/tmp". The title drops
// only the last extension: "name.ext.txt" gives "name.ext". A dot in a folder's name doesn't
// count, so "a.b/c" has the title "c". In the C locale each byte stands alone, and a cut may fall
// inside a multibyte character.
TEST_F(TextFileTest, PathPartsInTheCLocale) {
    const NameCase cases[] = {
        {"/tmp/dir/name.ext.txt", 64, "/tmp/dir/name.ext.txt", "name.ext.txt", "name.ext"},
        {"/tmp/dir/name.ext.txt", 5, "/tmp", "name", "name"},
        {"plain", 64, "plain", "plain", "plain"},
        {"dir/", 64, "dir/", "", ""},
        {"a.b/c", 64, "a.b/c", "c", "c"},
        {"x", 1, "", "", ""},
        {"dir/\xC3\xA4" "b.txt", 6, "dir/\xC3", "\xC3\xA4" "b.t", "\xC3\xA4" "b"},
    };
    for (const NameCase& row : cases)
        CheckNames(row);
}

TEST_F(TextFileTest, PathPartsKeepMultibyteCharactersWhole) {
    // The name is copied into a string because a later setlocale call may overwrite what the
    // returned pointer points to.
    std::string old = std::setlocale(LC_CTYPE, nullptr);
    if (!std::setlocale(LC_CTYPE, "C.UTF-8"))
        GTEST_SKIP() << "no UTF-8 locale";
    // "dir/äb.txt" and "日本/語.html": cut where a character would not fit whole.
    const NameCase cases[] = {
        {"dir/\xC3\xA4" "b.txt", 6, "dir/", "\xC3\xA4" "b.t", "\xC3\xA4" "b"},
        {"dir/\xC3\xA4" "b.txt", 2, "d", "", ""},
        {"\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\x9E.html", 6, "\xE6\x97\xA5", "\xE8\xAA\x9E.h", "\xE8\xAA\x9E"},
        {"\xE6\x97\xA5\xE6\x9C\xAC/\xE8\xAA\x9E.html", 3, "", "", ""},
    };
    for (const NameCase& row : cases)
        CheckNames(row);
    // The locale belongs to the whole process and has to be put back for the tests that follow. A
    // fatal failure in CheckNames returns only from that function, so this line is still reached.
    std::setlocale(LC_CTYPE, old.c_str());
}

}  // namespace

// An output into memory receives what a text file would: LF as CR LF from
// WriteText, bytes as they are from WriteBytes, in their order, pieces
// larger than the write buffer too; Close leaves the string to its owner.
TEST(TextFile, MemoryOutputTakesWhatAFileWould)
{
    // Starts with some content to show that the output is appended and the string is not emptied
    // by opening.
    std::string sink = "kept:";
    CTextFile file;
    ASSERT_EQ(file.OpenMemoryOutput(&sink, "page"), 1);
    EXPECT_EQ(file.WriteText("a\nb"), 4u);
    // Larger than the 64 KiB at which collected bytes are written, so it can't simply wait in the
    // buffer behind the short text.
    const std::string big(300000, 'x');
    EXPECT_EQ(file.WriteBytes(big.data(), big.size()), big.size());
    EXPECT_EQ(file.WriteBytes("\n", 1), 1u);
    EXPECT_TRUE(file.Flush());
    file.Close();
    EXPECT_FALSE(file.WriteFailed());
    EXPECT_EQ(sink, "kept:a\r\nb" + big + "\n");
    // Closed, it writes nowhere.
    EXPECT_EQ(file.WriteText("more"), 0u);
    // The 9 is "kept:" with 5 bytes plus the converted text with 4, and the 1 is the single LF
    // that WriteBytes left unconverted. The write after Close added nothing.
    EXPECT_EQ(sink.size(), 9 + big.size() + 1);
}
