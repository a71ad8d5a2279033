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
