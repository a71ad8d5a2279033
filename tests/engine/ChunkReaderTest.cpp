// ReadChunk's joins: a line that ends inside a tag takes the lines behind it
// into its chunk. The last '>' or '<' (not followed by '!') of a line
// decides, wherever it stands from the line's end: every offset up to 40, so
// across the blocks of 16 bytes the search compares at once, behind bytes
// that differ from '<' and '>' by one bit.

#include <csignal>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "EngineTestUtil.h"
#include "engine/ConversionJob.h"
#include "platform/StopRequest.h"

namespace {

// The plain rule, byte by byte from the start: 1 open, 0 closed, -1 neither.
int PlainTagState(const std::string& line)
{
    int state = -1;
    for (size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '>')
            state = 0;
        else if (line[i] == '<' && (i + 1 == line.size() || line[i + 1] != '!'))
            state = 1;
    }
    return state;
}

// The chunks ReadChunk gives for lines ended by LF, by the rule: a chunk
// starts closed and joins the next line while the state at the end of its
// last line is open (a line with neither keeps the state before); an empty
// line ends it.
std::vector<std::string> PlainChunks(const std::vector<std::string>& lines)
{
    std::vector<std::string> chunks;
    for (size_t i = 0; i < lines.size();) {
        std::string chunk;
        bool bOpen = false;
        do {
            // An empty line ends the chunk, which takes it in.
            chunk += lines[i];
            if (lines[i++].empty())
                break;
            const int state = PlainTagState(lines[i - 1]);
            if (state >= 0)
                bOpen = state == 1;
        } while (bOpen && i < lines.size());
        chunks.push_back(chunk);
    }
    return chunks;
}

}  // namespace

TEST(ChunkReader, TagStateAtTheLineEndAtEveryOffset)
{
    const char* const markers[] = {">", "<", "<!", "", "<>", "><", "<!<", "<<!", "a<!-b"};
    const char* const firsts[] = {"<a", "a>", "plain"};
    const char* dir = std::getenv("TMPDIR");
    std::string path = std::string(dir && *dir ? dir : "/tmp") + "/pelto_chunks_XXXXXX";
    const int fd = mkstemp(path.data());
    ASSERT_GE(fd, 0);
    close(fd);
    CConversionJob job;
    for (const char* first : firsts) {
        for (const char* marker : markers) {
            for (size_t k = 0; k <= 40; ++k) {
                std::string filler;
                for (size_t i = 0; i < k; ++i)
                    filler += "=?\xBC\xBE!"[i % 5];  // '<' + 1, '>' + 1, and both with the high bit
                const std::vector<std::string> lines = {first, marker + filler, "y", "z>", filler + "<w", "v"};
                std::string input;
                for (const std::string& line : lines)
                    input += line + "\n";
                {
                    std::ofstream out(path, std::ios::binary | std::ios::trunc);
                    out.write(input.data(), std::streamsize(input.size()));
                }
                ASSERT_TRUE(job.m_input.Open(path.c_str(), TF_OPEN_INPUT));
                std::vector<std::string> chunks;
                std::string chunk;
                for (;;) {
                    const uint64_t n = job.ReadChunk(chunk, CHUNK_ROOM);
                    if (n == 0 || (n == 1 && job.m_input.IsEOF()))
                        break;
                    chunks.push_back(chunk);
                }
                job.m_input.Close();
                EXPECT_EQ(chunks, PlainChunks(lines)) << "input \"" << Escape(input) << "\"";
            }
        }
    }
    unlink(path.c_str());
}

// A stop request is read between two chunks: the chunk scanned is finished
// and nothing behind it is read, whether the scanner goes on from a line in
// place into the next or the chunk was joined.
TEST(ChunkReader, StopRequestEndsTheFileBehindTheChunk)
{
    struct SCase {
        const char* m_html;
        const char* m_written;  // the first chunk's text
    };
    const SCase cases[] = {
        {"one\ntwo\nthree\n", "one\r\n"},
        {"<a\nhref=x>one\ntwo\nthree\n", "one\r\n"},
        {"\none\ntwo\n", ""},
        {"one<b\n>two\nthree\n", "onetwo\r\n"},
    };
    for (const int layout : {LAYOUT_CLASSIC, LAYOUT_HTML5}) {
        for (const SCase& c : cases) {
            CConversionJob job;
            job.m_nLayout = layout;
            job.m_strEncoding = "shift_jis";
            RequestStop(SIGTERM);
            const std::string out = ConvertWithJob(job, c.m_html);
            ClearStopRequestForTest();
            EXPECT_TRUE(job.m_bStopped) << layout << ": " << c.m_html;
            EXPECT_EQ(out, c.m_written) << layout << ": " << c.m_html;
        }
    }
}
