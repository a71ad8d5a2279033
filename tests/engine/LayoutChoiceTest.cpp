// The layout a job converts each file in: as the user asked, or under
// LAYOUT_AUTO by the page's own doctype, read as the file's mode reads it.

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>
#include <string_view>

#include "EngineTestUtil.h"
#include "engine/ModernMarkup.h"

using namespace std::string_view_literals;

namespace {

struct SLayoutRow {
    std::string m_html;
    std::string m_strEncoding;  // the input encoding option
    int m_nLayout;
    bool m_bHtml5;              // the layout of the file
};

#define DOCTYPE "<!DOCTYPE html>"
// "あい" in Shift_JIS and in UTF-8.
#define SJIS_KANA "\x82\xA0\x82\xA2"
#define UTF8_KANA "\xE3\x81\x82\xE3\x81\x84"

bool HoldsModern(const std::string& text)
{
    return HoldsModernMarkup(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace

TEST(LayoutChoice, ByOptionAndDoctype)
{
    const std::string far(1100, ' ');
    const SLayoutRow rows[] = {
        {DOCTYPE "<p>a", "auto", LAYOUT_AUTO, true},
        {DOCTYPE "<p>a", "auto", LAYOUT_CLASSIC, false},
        {"<p>a", "auto", LAYOUT_HTML5, true},
        {"<p>a", "auto", LAYOUT_AUTO, false},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><p>a", "auto", LAYOUT_AUTO, false},
        {far + DOCTYPE "<p>a", "auto", LAYOUT_AUTO, false},
        // The Shift_JIS mode reads the bytes: a comment of Japanese before the doctype.
        {"<!-- " SJIS_KANA " -->" DOCTYPE "<p>" SJIS_KANA, "auto", LAYOUT_AUTO, true},
        {"<!-- " SJIS_KANA " -->" DOCTYPE "<p>" SJIS_KANA, "shift_jis", LAYOUT_AUTO, true},
        // The Unicode mode reads the decoded text, behind the mark detection removed.
        {"\xEF\xBB\xBF" DOCTYPE "<p>" UTF8_KANA, "auto", LAYOUT_AUTO, true},
        {"\xEF\xBB\xBF" DOCTYPE "<p>a", "utf-8", LAYOUT_AUTO, true},
        // One more mark that the mode reads as text is passed over too, a third one is not.
        {"\xEF\xBB\xBF\xEF\xBB\xBF" DOCTYPE "<p>a", "auto", LAYOUT_AUTO, true},
        {"\xEF\xBB\xBF\xEF\xBB\xBF\xEF\xBB\xBF" DOCTYPE "<p>a", "auto", LAYOUT_AUTO, false},
        {"\xEF\xBB\xBF" DOCTYPE "<p>" SJIS_KANA, "shift_jis", LAYOUT_AUTO, true},
        {"\xEF\xBB\xBF\xEF\xBB\xBF" DOCTYPE "<p>" SJIS_KANA, "shift_jis", LAYOUT_AUTO, false},
        // UTF-16 is decoded first.
        {std::string("\xFF\xFE<\0!\0d\0o\0c\0t\0y\0p\0e\0 \0h\0t\0m\0l\0>\0<\0p\0>\0a\0"sv), "auto", LAYOUT_AUTO,
         true},
        {std::string("\0<\0!\0d\0o\0c\0t\0y\0p\0e\0 \0h\0t\0m\0l\0>"sv), "utf-16be", LAYOUT_AUTO, true},
        // Read in windows-1252, a UTF-8 mark is three characters of text.
        {"\xEF\xBB\xBF" DOCTYPE "<p>a", "windows-1252", LAYOUT_AUTO, false},
    };
    for (const SLayoutRow& row : rows) {
        CConversionJob job;
        job.m_strEncoding = row.m_strEncoding;
        job.m_nLayout = row.m_nLayout;
        ConvertWithJob(job, row.m_html);
        EXPECT_EQ(job.m_bHtml5, row.m_bHtml5) << Escape(row.m_html) << " as " << row.m_strEncoding
                                              << ", layout " << row.m_nLayout;
    }
}

// One job decides anew for every file of its batch.
TEST(LayoutChoice, PerFileInOneJob)
{
    CConversionJob job;
    job.m_nLayout = LAYOUT_AUTO;
    const std::pair<std::string, bool> files[] = {
        {DOCTYPE "<p>a", true}, {"<p>a", false}, {"<!-->" DOCTYPE, true}, {"", false}, {DOCTYPE, true},
    };
    for (const auto& [html, bHtml5] : files) {
        ConvertWithJob(job, html);
        EXPECT_EQ(job.m_bHtml5, bHtml5) << Escape(html);
    }
}

// An all-ASCII page under the HTML5 doctype is converted in the Unicode mode
// whatever the layout: its references give the characters they name.
TEST(LayoutChoice, AllAsciiHtml5PageInTheUnicodeMode)
{
    struct SOutputRow {
        std::string m_html;
        std::string m_strOutputEncoding;
        int m_nLayout;
        std::string m_expected;
    };
    const SOutputRow rows[] = {
        {DOCTYPE "<p>&eacute;&rsquo;&#x2014;", "auto", LAYOUT_CLASSIC, "\xC3\xA9\xE2\x80\x99\xE2\x80\x94\r\n"},
        {DOCTYPE "<p>&#x2014;", "utf-8", LAYOUT_CLASSIC, "\xE2\x80\x94\r\n"},
        // Without the doctype the Shift_JIS mode keeps what it cannot write as written.
        {"<p>&eacute;&#x2014;", "auto", LAYOUT_CLASSIC, "&eacute;\x81\x5C\r\n"},
        {"<p>&#x2014;", "utf-8", LAYOUT_CLASSIC, "\xE2\x80\x95\r\n"},
        // A declaration that holds decides.
        {DOCTYPE "<meta charset=shift_jis><p>&eacute;", "auto", LAYOUT_CLASSIC, "&eacute;\r\n"},
    };
    for (const SOutputRow& row : rows) {
        SConvertOptions options;
        options.m_strOutputEncoding = row.m_strOutputEncoding;
        options.m_nLayout = row.m_nLayout;
        EXPECT_EQ(Escape(ConvertHtml(row.m_html, options)), Escape(row.m_expected)) << Escape(row.m_html);
    }
}

// Without the doctype, LAYOUT_AUTO takes the HTML5 layout for a page that
// holds modern markup anywhere: a start tag of a newer element, or a meta
// tag with a charset attribute or naming the viewport.
TEST(LayoutChoice, ByModernMarkup)
{
    const char* const names[] = {
        "article", "aside", "audio", "canvas", "details", "dialog", "figcaption", "figure", "footer", "header", "main",
        "mark", "nav", "picture", "section", "source", "summary", "svg", "template", "time", "video",
    };
    for (const char* name : names) {
        const std::string tag = std::string("<") + name;
        for (const char* behind : {">", " ", "/>", "\t", "\n", " class=x>"})
            EXPECT_TRUE(HoldsModern("<p>a" + tag + behind + "b")) << tag << Escape(behind);
        std::string upper = tag;
        for (char& c : upper)
            c = char(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_TRUE(HoldsModern("<p>a" + upper + ">b")) << upper;
        // The name must end there; an end tag alone, or the name as text, is none.
        EXPECT_FALSE(HoldsModern("<p>a" + tag + "x>b")) << tag << "x";
        EXPECT_FALSE(HoldsModern("<p>a</" + std::string(name) + ">b")) << name;
        EXPECT_FALSE(HoldsModern(std::string("<p>a ") + name + " b")) << name;
        EXPECT_FALSE(HoldsModern("<p>a" + tag)) << tag << " at the end";
    }
    struct SMarkupRow {
        std::string m_html;
        bool m_bModern;
    };
    const std::string far((1 << 20) + 100, 'x');
    const SMarkupRow rows[] = {
        {"", false},
        {"<html><head><title>t</title></head><body><p>a<b>b</b><table><tr><td>c</table></body>", false},
        {"<meta charset=utf-8>", true},
        {"<META CHARSET=\"UTF-8\">", true},
        {"<meta charset>", true},
        {"<meta\ncharset='shift_jis'>", true},
        {"<meta/charset=utf-8>", true},
        {"<meta name=viewport content=\"width=device-width\">", true},
        {"<meta content=\"width=device-width\" name=\"VIEWPORT\">", true},
        {"<meta name = 'viewport'>", true},
        // The old http-equiv form names its charset in a value.
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">", false},
        {"<META HTTP-EQUIV=Content-Type CONTENT=text/html;charset=shift_jis>", false},
        {"<meta content=\"charset=utf-8\" name=\"viewport-x\">", false},
        {"<meta name=\"description\" content=\"viewport\">", false},
        {"<meta data-charset=utf-8>", false},
        // As for the names, the tag's '>' is not looked for.
        {"<meta name=\"viewport\"", true},
        {"<meta name=\"viewport", true},
        {"<meta name=", false},
        {"<metacharset=utf-8>", false},
        // Inside a comment it counts too.
        {"<!-- <nav> -->", true},
        {"<p>" + far + "<section>", true},
        {"<p>" + far + "<meta charset=utf-8>", true},
        {"<p>" + far, false},
        {"<p>" + far + "<sections>", false},
        {"<svgx><mains><times><marks><metas charset>", false},
        {"<<nav>", true},
        {"<nav", false},
        // What a meta tag's values hold is no markup; the scan goes on
        // behind the tag's '>'.
        {"<meta content=\"<nav>\">", false},
        {"<meta content='a>b'><nav>", true},
        {"<meta http-equiv=refresh content=0><meta charset=utf-8>", true},
        {"<meta content=\"x<meta charset=utf-8>", false},
    };
    for (const SMarkupRow& row : rows)
        EXPECT_EQ(HoldsModern(row.m_html), row.m_bModern) << Escape(row.m_html.substr(0, 80));
}

// Meta tags left open, each running to the end of the page, are read once:
// the scan of 16 MB of them ends at once (read once for each, it would take
// hours, and the test's time-out would end it).
TEST(LayoutChoice, MetaTagsLeftOpenAreReadOnce)
{
    std::string page;
    for (const char* piece : {"<meta csrate", "<meta content=\"<meta "}) {
        page.clear();
        while (page.size() < (16u << 20))
            page += piece;
        EXPECT_FALSE(HoldsModern(page)) << piece;
    }
}

// The choice as the job makes it, per file: the doctype, else modern
// markup in the decoded text; the classic layout for every other page.
TEST(LayoutChoice, ModernMarkupPicksTheHtml5Layout)
{
    const SLayoutRow rows[] = {
        {"<html><head><meta charset=utf-8></head><p>a", "auto", LAYOUT_AUTO, true},
        {"<meta name=viewport><p>" SJIS_KANA, "auto", LAYOUT_AUTO, true},
        {"<p>a<nav>b</nav>", "auto", LAYOUT_AUTO, true},
        {"<p>a<nav>b</nav>", "auto", LAYOUT_CLASSIC, false},
        {"<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\"><p>a", "auto", LAYOUT_AUTO, false},
        {"<p>a</nav>", "auto", LAYOUT_AUTO, false},
        // Decoded first: UTF-16 text holds the tag only once it is decoded.
        {std::string("\xFF\xFE<\0n\0a\0v\0>\0a\0"sv), "auto", LAYOUT_AUTO, true},
        {std::string("<\0n\0a\0v\0>\0a\0"sv), "windows-1252", LAYOUT_AUTO, false},
    };
    for (const SLayoutRow& row : rows) {
        CConversionJob job;
        job.m_strEncoding = row.m_strEncoding;
        job.m_nLayout = row.m_nLayout;
        ConvertWithJob(job, row.m_html);
        EXPECT_EQ(job.m_bHtml5, row.m_bHtml5) << Escape(row.m_html) << " as " << row.m_strEncoding
                                              << ", layout " << row.m_nLayout;
    }
}

// A page without the doctype and without modern markup is converted under
// LAYOUT_AUTO exactly as in the classic layout, byte for byte, though the
// HTML5 layout would write it otherwise.
TEST(LayoutChoice, PagesWithoutMarkersKeepTheClassicOutput)
{
    const std::string pages[] = {
        "<html><head><title>t</title><style>p { color: red }</style></head>\n<body><p>a\nb<br>c</body>",
        "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">\n<p>x<script>var s = \"q\";</script>",
        "<p>a</nav><navigation>b</navigation><sections>c\n<ul><li>one<li>two</ul><table><tr><td>1<td>2</table>",
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">\n<pre>  x\n  y</pre><hr><center>" SJIS_KANA "</center>",
    };
    for (const std::string& page : pages) {
        SConvertOptions options;
        options.m_nLayout = LAYOUT_CLASSIC;
        const std::string classic = ConvertHtml(page, options);
        options.m_nLayout = LAYOUT_HTML5;
        const std::string html5 = ConvertHtml(page, options);
        options.m_nLayout = LAYOUT_AUTO;
        EXPECT_EQ(Escape(ConvertHtml(page, options)), Escape(classic)) << Escape(page);
        EXPECT_NE(html5, classic) << Escape(page);
    }
}

// A page that holds a byte-order mark and nothing else is an empty page in
// every layout, whether detection or the named encoding removed the mark;
// the doctype test then reads the text the mark left, which is none.
TEST(LayoutChoice, PagesOfAMarkAlone)
{
    struct SMarkRow {
        std::string m_html;
        std::string m_strEncoding;
    };
    const SMarkRow rows[] = {
        {"\xEF\xBB\xBF", "auto"},     {"\xFF\xFE", "auto"},          {"\xFE\xFF", "auto"},
        {"\xEF\xBB\xBF", "utf-8"},    {"\xFF\xFE", "utf-16le"},      {"\xFE\xFF", "utf-16be"},
        {"\xFF\xFE", "utf-16be"},     {"\xFE\xFF", "utf-16"},
    };
    for (const SMarkRow& row : rows) {
        for (const int layout : {LAYOUT_AUTO, LAYOUT_CLASSIC, LAYOUT_HTML5}) {
            CConversionJob job;
            job.m_strEncoding = row.m_strEncoding;
            job.m_nLayout = layout;
            EXPECT_EQ(Escape(ConvertWithJob(job, row.m_html)), "")
                << Escape(row.m_html) << " as " << row.m_strEncoding << ", layout " << layout;
            EXPECT_EQ(job.m_bHtml5, layout == LAYOUT_HTML5) << Escape(row.m_html) << " as " << row.m_strEncoding;
        }
    }
}

// The doctype test reads the text as the mode holds it, which is shorter
// than the file when a mark was passed over or the page was decoded: a
// comment or processing instruction left open runs to the end of that text
// and no further.
TEST(LayoutChoice, OpenMarkupToTheEndOfTheText)
{
    const SLayoutRow rows[] = {
        {std::string("\xFF\xFE<\0?\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0"sv), "auto", LAYOUT_AUTO, false},
        {std::string("\xFF\xFE<\0!\0-\0-\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0"sv), "auto", LAYOUT_AUTO, false},
        {std::string("\xFE\xFF\0<\0?\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x"sv), "auto", LAYOUT_AUTO, false},
        {std::string("<\0?\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0x\0"sv), "utf-16le", LAYOUT_AUTO, false},
        {"\xEF\xBB\xBF<?xxxxxxxxxxxxxxx", "auto", LAYOUT_AUTO, false},
        {"\xEF\xBB\xBF<!DOCTYPE html", "auto", LAYOUT_AUTO, false},
        {"\xEF\xBB\xBF<!DOCTYPE html", "utf-8", LAYOUT_AUTO, false},
        {"\xEF\xBB\xBF<!DOCTYPE html>", "utf-8", LAYOUT_AUTO, true},
        {std::string("\xFF\xFE<\0!\0D\0O\0C\0T\0Y\0P\0E\0 \0h\0t\0m\0l\0>\0"sv), "auto", LAYOUT_AUTO, true},
    };
    for (const SLayoutRow& row : rows) {
        CConversionJob job;
        job.m_strEncoding = row.m_strEncoding;
        job.m_nLayout = row.m_nLayout;
        ConvertWithJob(job, row.m_html);
        EXPECT_EQ(job.m_bHtml5, row.m_bHtml5) << Escape(row.m_html) << " as " << row.m_strEncoding;
    }
}
