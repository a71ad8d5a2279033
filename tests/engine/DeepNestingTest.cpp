// Lists nested deeper than the indentation counts, and pages whose output
// could grow faster than their size: the output stays linear in the page.

#include <gtest/gtest.h>

#include <string>

#include "EngineTestUtil.h"
#include "encoding/Utf8Rules.h"
#include "engine/ListStack.h"

namespace {

struct SNestingMode {
    const char* m_pszName;
    const char* m_pszEncoding;
    int m_nLayout;
    const char* m_pszBullet;
};

const SNestingMode NESTING_MODES[] = {
    {"Shift_JIS mode, classic layout", "shift_jis", LAYOUT_CLASSIC, SJIS_BULLET},
    {"Shift_JIS mode, HTML5 layout", "shift_jis", LAYOUT_HTML5, SJIS_BULLET},
    {"Unicode mode, classic layout", "utf-8", LAYOUT_CLASSIC, UTF8_BULLET},
    {"Unicode mode, HTML5 layout", "utf-8", LAYOUT_HTML5, UTF8_BULLET},
};

SConvertOptions NestingOptions(const SNestingMode& mode)
{
    SConvertOptions options;
    options.m_strEncoding = mode.m_pszEncoding;
    options.m_nLayout = mode.m_nLayout;
    return options;
}

std::string Repeated(const std::string& text, size_t count)
{
    std::string result;
    result.reserve(text.size() * count);
    for (size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

// The most a page of `size` bytes can give at page width `width`, in the
// mode's own output encoding with CR LF: three bytes per input byte of text
// and line ends, and for every line that holds anything, which takes two
// bytes of input at least, its indentation (100 columns at most), an item
// marker (12 bytes at most) and a rule or a centring pad (the page width
// at most).
uint64_t OutputBound(uint64_t size, uint64_t width)
{
    return 3 * size + (size / 2 + 1) * (width + 112);
}

}  // namespace

TEST(DeepNesting, IndentationCountsTwentyLevelsAtMost)
{
    CListStack stack;
    for (int depth = 1; depth <= 40; ++depth) {
        stack.Push(depth % 2 ? LIST_UL : LIST_OL);
        const int levels = depth < LIST_INDENT_LEVELS_MAX ? depth : LIST_INDENT_LEVELS_MAX;
        EXPECT_EQ(stack.GetIndent(), 5 * levels) << depth;
        stack.m_bMarker = true;
        EXPECT_EQ(stack.GetIndent(), 5 * levels - 2) << depth;
        stack.m_bMarker = false;
    }
    EXPECT_EQ(LIST_INDENT_LEVELS_MAX, 20);
    // Definition lists outside their definition part count for nothing,
    // however deep: the levels that count are capped, not the depth.
    CListStack definitions;
    for (int depth = 1; depth <= 30; ++depth)
        definitions.Push(LIST_DL);
    definitions.Push(LIST_UL);
    EXPECT_EQ(definitions.GetIndent(), 5);
    for (int depth = 1; depth <= 30; ++depth)
        definitions.Push(LIST_UL);
    EXPECT_EQ(definitions.GetIndent(), 100);
}

TEST(DeepNesting, ListsDeeperThanTwentyLevelsIndentAsTheTwentieth)
{
    // Item lines hang their marker two columns left of the text; the other
    // lines of an item are indented 5 columns per level, up to 20 levels.
    const std::string html = Repeated("<ul><li>x<br>y", 26);
    for (const SNestingMode& mode : NESTING_MODES) {
        std::string expected;
        for (int depth = 1; depth <= 26; ++depth) {
            const int levels = depth < 20 ? depth : 20;
            expected += std::string(size_t(5 * levels - 2), ' ') + mode.m_pszBullet + "x\r\n";
            expected += std::string(size_t(5 * levels), ' ') + "y\r\n";
        }
        EXPECT_EQ(ConvertHtml(html, NestingOptions(mode)), expected) << mode.m_pszName;
    }
}

TEST(DeepNesting, HundredThousandLevelsGiveLinearOutput)
{
    // Each level gives one item line (its indentation, 98 columns at most,
    // the marker and the line end) and, in the table form, a few line ends.
    const size_t levels = 100000;
    const struct {
        const char* m_pszName;
        std::string m_strHtml;
        const char* m_pszEncoding;
        int m_nLayout;
    } rows[] = {
        {"ul/li", Repeated("<ul><li>x", levels), "auto", LAYOUT_AUTO},
        {"ol/li", Repeated("<ol><li>", levels), "auto", LAYOUT_AUTO},
        {"ul/li, HTML5 layout", "<!DOCTYPE html>" + Repeated("<ul><li>x", levels), "auto", LAYOUT_AUTO},
        {"ol/li, HTML5 layout", "<!DOCTYPE html>" + Repeated("<ol><li>", levels), "auto", LAYOUT_AUTO},
        {"lists in table cells, HTML5 layout",
         "<!DOCTYPE html>" + Repeated("<ul><li><div><table><tr><td>", levels), "auto", LAYOUT_AUTO},
        {"UTF-16LE ol/li without a mark, Shift_JIS mode",
         Repeated(std::string("<\0o\0l\0>\0<\0l\0i\0>\0", 16), levels), "shift_jis", LAYOUT_AUTO},
    };
    for (const auto& row : rows) {
        SConvertOptions options;
        options.m_strEncoding = row.m_pszEncoding;
        options.m_nLayout = row.m_nLayout;
        std::string first, last;
        const uint64_t size = ConvertCounting(row.m_strHtml, options, &first, &last);
        EXPECT_LE(size, 110 * levels) << row.m_pszName;
        EXPECT_GE(size, 100 * levels) << row.m_pszName;
        // The innermost item still hangs its marker at the twentieth level.
        EXPECT_NE(last.find(std::string(40, ' ')), std::string::npos) << row.m_pszName << ": " << Escape(last);
    }
}

TEST(DeepNesting, HostilePagesStayWithinTheStatedBound)
{
    // Rules, centred lines, preformatted lines, script strings, items and
    // cells, each inside lists nested far deeper than the indentation
    // counts; rules and centred lines at the widest page width too.
    const std::string deep = Repeated("<ul>", 5000);
    const struct {
        const char* m_pszName;
        std::string m_strHtml;
        int32_t m_nWidth;
    } rows[] = {
        {"rules", deep + Repeated("<hr>", 20000), 78},
        {"wide rules", deep + Repeated("<hr>", 2000), 10000},
        {"centred lines", deep + "<center>" + Repeated("x<br>", 20000), 78},
        {"wide centred lines", deep + "<center>" + Repeated("x<br>", 2000), 10000},
        {"preformatted lines", deep + "<pre>" + Repeated("x\n", 20000), 78},
        {"line breaks", deep + Repeated("<br>x", 20000), 78},
        {"items", deep + Repeated("<li>", 20000), 78},
        {"numbered items", Repeated("<ol>", 5000) + Repeated("<li>", 20000), 78},
        {"script strings", deep + "<script>" + Repeated("\"x\"", 20000), 78},
        {"table rows", deep + Repeated("x</tr>", 20000), 78},
        {"empty cells, HTML5 layout", "<!DOCTYPE html>" + deep + "<table><tr>" + Repeated("<td>", 20000), 78},
        {"cells, HTML5 layout", "<!DOCTYPE html>" + deep + Repeated("<table><tr><td>x", 20000), 78},
        {"paragraphs, HTML5 layout", "<!DOCTYPE html>" + deep + Repeated("<p>x", 20000), 78},
        {"references", deep + Repeated("<br>&nbsp;", 20000), 78},
    };
    for (const auto& row : rows) {
        SConvertOptions options;
        options.m_nPageWidth = row.m_nWidth;
        const uint64_t size = ConvertCounting(row.m_strHtml, options);
        EXPECT_LE(size, OutputBound(row.m_strHtml.size(), uint64_t(row.m_nWidth))) << row.m_pszName;
        EXPECT_GT(size, 0u) << row.m_pszName;
    }
}
