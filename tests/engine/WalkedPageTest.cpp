// The small page that docs/engine.md walks through, step by step: the mode
// it is read in, each chunk the loop reads, what the line buffer and the
// history hold after each chunk is scanned, and the output bytes. When the
// engine changes any of these, this test fails and the page is to be
// brought up to date with it.

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "EngineTestUtil.h"

namespace {

// The page, in Shift_JIS: "ぁ" is 82 9F (both bytes in the lead-byte range),
// "い" is 82 A2.
const std::string WALKED_PAGE =
    "<title>Walk</title>\n"
    "<p>Hello\n"
    "world&nbsp;&amp; <a\n"
    "href=\"x\">you</a>\n"
    "\x82\x9f\n"
    "\x82\xa2<ul><li>one\n"
    "</ul>\n";

// What the filter form writes for it with the default options.
const std::string WALKED_OUTPUT =
    "<title:Walk>\r\n"
    "\r\n"
    "Hello world & you \x82\x9f\x82\xa2\r\n"
    "\r\n"
    "   \x81\x45one \r\n"
    "\r\n";

// One step of the walk: the chunk read, then the line buffer from the line
// start to the cursor and the two history bytes ahead of the line start
// after the chunk was scanned.
struct SWalkStep {
    std::string m_strChunk;
    std::string m_strLine;
    std::string m_strHistory;
};

const std::vector<SWalkStep> WALKED_STEPS = {
    {"<title>Walk</title>", "", ">\n"},
    {"<p>Hello", "Hello", "\n\n"},
    // The line ends inside "<a": the next line is joined to it, with nothing
    // between the two. The soft break ahead of the chunk is settled when
    // "world" is stored: a blank, since 'o' and 'w' are single-byte. The
    // hard space is stored as the blank it becomes: the line holds no
    // marker and no soft break is pending.
    {"world&nbsp;&amp; <ahref=\"x\">you</a>", "Hello world & you", "\n\n"},
    // The soft break ahead of the chunk is settled when the lead byte is
    // stored: a blank, since 'u' is single-byte.
    {"\x82\x9f", "Hello world & you \x82\x9f", "\n\n"},
    // The soft break ahead of the chunk is settled as nothing between two
    // double-byte characters; "<ul>" writes the line as it is (it holds no
    // marker) and a blank line; "<li>" indents by three hard spaces, stored
    // as the blanks they become, and puts the bullet.
    {"\x82\xa2<ul><li>one", "   \x81\x45one", "\n\n"},
    {"</ul>", "", "\n\n"},
};

}  // namespace

TEST(WalkedPage, OutputBytes)
{
    EXPECT_EQ(Escape(ConvertHtml(WALKED_PAGE)), Escape(WALKED_OUTPUT));
}

TEST(WalkedPage, ChunksLineBufferAndHistory)
{
    // The page in a memory file, read chunk by chunk as the loop reads it.
    const int in = memfd_create("walked-in", MFD_CLOEXEC);
    const int out = memfd_create("walked-out", MFD_CLOEXEC);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    ASSERT_EQ(write(in, WALKED_PAGE.data(), WALKED_PAGE.size()), ssize_t(WALKED_PAGE.size()));
    ASSERT_EQ(lseek(in, 0, SEEK_SET), 0);
    const int outDup = dup(out);
    ASSERT_GE(outDup, 0);

    CConversionJob job;
    job.Reset();
    ASSERT_TRUE(job.m_input.Attach(in, TF_OPEN_INPUT, "page"));
    ASSERT_TRUE(job.m_output.Attach(outDup, TF_WRITE | TF_TEXT, "text"));
    job.PrepareFile();
    // No mark, no declaration, not UTF-8, not EUC-JP: the Shift_JIS mode.
    EXPECT_FALSE(job.m_bUnicode);

    std::vector<SWalkStep> steps;
    std::string chunk;
    for (;;) {
        const uint64_t n = job.ReadChunk(chunk, CHUNK_ROOM);
        if (!(n > 1 || (n == 1 && !job.m_input.IsEOF())))
            break;
        job.ScanChunk(reinterpret_cast<const unsigned char*>(chunk.c_str()));
        const std::string line(reinterpret_cast<const char*>(job.m_pLineStart), size_t(job.m_pCursor - job.m_pLineStart));
        const std::string history{char(job.m_nWrittenBefore), char(job.m_pLineStart[-1])};
        steps.push_back({chunk, line, history});
        // Each chunk here ends in text or markup: no soft break is left
        // pending behind it.
        EXPECT_EQ(job.m_nPendingBreaks, 0u) << "after chunk " << steps.size();
    }
    ASSERT_EQ(steps.size(), WALKED_STEPS.size());
    for (size_t i = 0; i < steps.size(); ++i) {
        EXPECT_EQ(Escape(steps[i].m_strChunk), Escape(WALKED_STEPS[i].m_strChunk)) << "chunk " << i + 1;
        EXPECT_EQ(Escape(steps[i].m_strLine), Escape(WALKED_STEPS[i].m_strLine)) << "line after chunk " << i + 1;
        EXPECT_EQ(Escape(steps[i].m_strHistory), Escape(WALKED_STEPS[i].m_strHistory))
            << "history after chunk " << i + 1;
    }

    // The writer hands its finished lines over.
    job.FlushOutput();
    job.m_output.Close();
    job.m_input.Close();
    struct stat st;
    ASSERT_EQ(fstat(out, &st), 0);
    std::string text(size_t(st.st_size), '\0');
    ASSERT_EQ(pread(out, text.data(), text.size(), 0), ssize_t(text.size()));
    close(out);
    // "</ul>" wrote the last line and its blank line: the line is empty, so
    // the end of the loop has no line left to end.
    EXPECT_EQ(Escape(text), Escape(WALKED_OUTPUT));
}

// The soft breaks of the buffered line, turned into output bytes: a blank
// behind "you", none between the two double-byte characters.
TEST(WalkedPage, MarkersOfTheThirdLine)
{
    const std::string line = "Hello\xff\xa1world\xff\xa0& you\xff\xa1\x82\x9f\xff\xa1\x82\xa2";
    std::string dest(line.size() + 1, '\0');
    bool bLastDoubleByte = false;
    const size_t n = ConvertMarkers(reinterpret_cast<const unsigned char*>(line.data()), line.size(),
                                    reinterpret_cast<unsigned char*>(dest.data()), bLastDoubleByte);
    EXPECT_EQ(Escape(dest.substr(0, n)), Escape("Hello world & you \x82\x9f\x82\xa2"));
    EXPECT_TRUE(bLastDoubleByte);
}
