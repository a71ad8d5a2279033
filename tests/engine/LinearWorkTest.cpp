// Work and memory that follow the size of the page: inputs built so that
// work growing with the square of their length would take many minutes
// (the timeout stops them), and the memory the output encoding holds,
// which stays the same whatever the length of a line.

#include <gtest/gtest.h>

#include <string>

#include "EngineTestUtil.h"

namespace {

// Bytes of the long pages.
constexpr size_t LONG_PAGE = 16 * 1024 * 1024;

std::string Repeated(const std::string& unit, size_t bytes)
{
    std::string text;
    text.reserve(bytes + unit.size());
    while (text.size() < bytes)
        text += unit;
    return text;
}

}  // namespace

// A script's string cut into short runs by what the scanner stops at: each
// run is stored as it comes, without looking to the end of the string again.
TEST(LinearWork, ScriptStringCutIntoShortRuns)
{
    struct SRunRow {
        std::string m_unit;         // repeated inside the string, never closed
        std::string m_strEncoding;  // the input encoding option
        std::string m_written;      // what the unit writes
    };
    const SRunRow rows[] = {
        {"&#", "auto", "&#"},
        {"&#", "utf-8", "&#"},
        {"&", "auto", "&"},
        {"&amp;", "utf-8", "&"},
        {"x\x01", "auto", "x"},
        {"<b>", "auto", ""},
        {"x<b>", "utf-8", "x"},
        {"\x81\x40&", "shift_jis", "\x81\x40&"},
    };
    for (const SRunRow& row : rows) {
        const std::string body = Repeated(row.m_unit, LONG_PAGE);
        const size_t units = body.size() / row.m_unit.size();
        SConvertOptions options;
        options.m_strEncoding = row.m_strEncoding;
        options.m_nLayout = LAYOUT_CLASSIC;
        std::string first;
        std::string last;
        const uint64_t written = ConvertCounting("<script>\"" + body, options, &first, &last);
        EXPECT_EQ(written, units * row.m_written.size() + (row.m_written.empty() ? 0 : 2)) << Escape(row.m_unit);
        if (!row.m_written.empty()) {
            EXPECT_EQ(Escape(first), Escape(Repeated(row.m_written, 64).substr(0, 64))) << Escape(row.m_unit);
            EXPECT_EQ(Escape(last.substr(last.size() - 2)), "\\r\\n") << Escape(row.m_unit);
        }
    }
}

// A line of any length is encoded a piece at a time: what the encoder's
// output holds at once stays the same however long the line, even where
// each byte becomes a reference of several.
TEST(LinearWork, EncodedOutputHeldInPieces)
{
    struct SEncodedRow {
        std::string m_html;
        std::string m_strEncoding;
        std::string m_strOutputEncoding;
        std::string m_unit;  // what the output repeats before its line end
    };
    const size_t count = 1024 * 1024;
    const SEncodedRow rows[] = {
        {"<p>" + Repeated("\xC3\xA9", 2 * count), "auto", "ascii", "&#233;"},
        {"<p>" + Repeated("\x82\xA0", 2 * count), "shift_jis", "utf-8", "\xE3\x81\x82"},
        {Repeated("\xA1", count), "ucs-4le", "ascii", "&#65533;"},
        {Repeated("\xA1", count), "ucs-4le", "utf-16le", std::string("\xFD\xFF", 2)},
    };
    // The most a piece of text becomes, with room to spare.
    constexpr size_t ENCODED_HELD_MAX = 1024 * 1024;
    for (const SEncodedRow& row : rows) {
        CConversionJob job;
        job.m_strEncoding = row.m_strEncoding;
        job.m_strOutputEncoding = row.m_strOutputEncoding;
        job.m_bLfLineEnds = true;
        const std::string output = ConvertWithJob(job, row.m_html);
        const std::string lineEnd = row.m_strOutputEncoding == "utf-16le" ? std::string("\n\0", 2) : "\n";
        EXPECT_TRUE(output == Repeated(row.m_unit, count * row.m_unit.size()) + lineEnd)
            << Escape(row.m_unit) << ": " << output.size() << " bytes, " << Escape(output.substr(0, 32));
        EXPECT_LE(job.m_strEncoded.capacity(), ENCODED_HELD_MAX) << Escape(row.m_unit);
    }
}
