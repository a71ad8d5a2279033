// The layout a job converts each file in: as the user asked, or under
// LAYOUT_AUTO by the page's own doctype, read as the file's mode reads it.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>

#include "EngineTestUtil.h"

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
