// The Unicode mode as a table: UTF-8 (or another encoding's) HTML in, exact
// output bytes out, next to the Shift_JIS mode's answer where the two differ.
// This file is UTF-8: the literals below are UTF-8 text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestUtil.h"
#include "encoding/Utf8Rules.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

using namespace std::string_literals;

namespace {

struct SUnicodeCase {
    const char* m_pszName;
    std::string m_strHtml;
    SConvertOptions m_options;
    std::string m_strExpected;
};

SConvertOptions Encoding(const std::string& input, const std::string& output = "auto", bool bLf = false)
{
    SConvertOptions options;
    options.m_strEncoding = input;
    options.m_strOutputEncoding = output;
    options.m_bLfLineEnds = bLf;
    return options;
}

SConvertOptions Width(int32_t width)
{
    SConvertOptions options;
    options.m_nPageWidth = width;
    return options;
}

const SConvertOptions DEFAULTS{};
const SConvertOptions UTF8 = Encoding("utf-8");
const SConvertOptions SJIS = Encoding("shift_jis");

// A hundred well-formed sequences, so that one ill-formed byte still lets
// the content read as UTF-8 (and two do not).
const std::string HUNDRED = Repeat("あ", 100);

std::vector<SUnicodeCase> BuildCases()
{
    return {
        // Tags and references behind multi-byte characters
        {"tag behind a Japanese character", "<p>日本語の<b>段落</b>です。", DEFAULTS, "日本語の段落です。\r\n"},
        {"title and line break", "<title>題名</title>本文<br>次", DEFAULTS, "<title:題名>\r\n本文\r\n次\r\n"},
        {"reference behind a character", "日&amp;本", DEFAULTS, "日&本\r\n"},
        {"tag attribute with UTF-8 text", "<a title=\"日>本\">語</a>", DEFAULTS, "本\">語\r\n"},

        // Soft breaks: CJK/CJK, CJK/Latin, Hangul, half-width kana,
        // Ambiguous, fullwidth, zero width space, a blank before
        {"CJK and CJK join", "日本\n語", DEFAULTS, "日本語\r\n"},
        {"kana and kana join", "あい\nうえ", DEFAULTS, "あいうえ\r\n"},
        {"CJK and Latin get a blank", "日本\nabc", DEFAULTS, "日本 abc\r\n"},
        {"Latin and CJK get a blank", "abc\n日本", DEFAULTS, "abc 日本\r\n"},
        {"Hangul keeps its blank", "한국\n어", DEFAULTS, "한국 어\r\n"},
        {"Hangul after CJK keeps its blank", "日本\n한국", DEFAULTS, "日本 한국\r\n"},
        {"half-width kana join", "ｱｲ\nｳｴ", DEFAULTS, "ｱｲｳｴ\r\n"},
        {"fullwidth letters join", "ＡＢ\nＣ", DEFAULTS, "ＡＢＣ\r\n"},
        {"ambiguous symbols keep the blank", "○\n○", DEFAULTS, "○ ○\r\n"},
        {"zero width space before the break", "a\u200B\nb", DEFAULTS, "a\u200Bb\r\n"},
        {"zero width space after the break", "a\n\u200Bb", DEFAULTS, "a\u200Bb\r\n"},
        {"blank before the break", "日本 \n語", DEFAULTS, "日本 語\r\n"},
        {"break across removed tags", "日本<b>\n</b>語", DEFAULTS, "日本語\r\n"},
        {"break before a tag that ends the line", "日本\n<br>語", DEFAULTS, "日本 \r\n語\r\n"},
        {"hard space counts as not wide", "日&nbsp;\n語", DEFAULTS, "日 語\r\n"},
        {"Latin lines join with a blank", "ab\ncd", UTF8, "ab cd\r\n"},

        // Named references: longest match, legacy names, two code points,
        // the five names without regard to case
        {"longest name", "&ltrif;x", UTF8, "◂x\r\n"},
        {"case-sensitive name", "&Lt;&lt;", UTF8, "≪<\r\n"},
        {"legacy name without semicolon", "&ltx;", UTF8, "<x;\r\n"},
        {"legacy copy sign", "&copy2026", UTF8, "©2026\r\n"},
        {"longest legacy prefix", "&notit;", UTF8, "¬it;\r\n"},
        {"two code points", "&NotEqualTilde;", UTF8, "\u2242\u0338\r\n"},
        {"no further semicolon stepped over", "&amp;;", UTF8, "&;\r\n"},
        {"upper-case nbsp is the hard space", "a&NBSP;&NBSP;b", UTF8, "a  b\r\n"},
        {"mixed-case amp", "&Amp;", UTF8, "&\r\n"},
        {"unknown name stays", "&bogus;", UTF8, "&bogus;\r\n"},
        {"Shift_JIS mode keeps unknown names", "&copy;&ltrif;", SJIS, "&copy;<rif;\r\n"},

        // Numeric references
        {"hex reference to kana", "&#x3042;&#12354;", UTF8, "ああ\r\n"},
        {"reference outside the BMP", "&#x1F600;", UTF8, "\U0001F600\r\n"},
        {"Shift_JIS mode keeps what CP932 lacks", "&#x1F600;", SJIS, "&#x1F600;\r\n"},
        {"C1 values stay as written", "&#128;&#159;", UTF8, "&#128;&#159;\r\n"},
        {"surrogates stay as written", "&#xD800;&#xDFFF;", UTF8, "&#xD800;&#xDFFF;\r\n"},
        {"too large stays as written", "&#x110000;", UTF8, "&#x110000;\r\n"},
        {"160 is the hard space", "a&#160;&#160;b", UTF8, "a  b\r\n"},
        {"161 is written", "&#161;", UTF8, "¡\r\n"},

        // Invalid UTF-8 becomes U+FFFD
        {"ill-formed byte replaced", "a\xff" "b", UTF8, "a\uFFFDb\r\n"},
        {"cut sequence replaced", "a\xe3\x81", UTF8, "a\uFFFD\r\n"},
        {"surrogate sequence replaced by three", "\xed\xa0\x80", UTF8, "\uFFFD\uFFFD\uFFFD\r\n"},
        {"one bad byte in a hundred reads as UTF-8", HUNDRED + "\xff", DEFAULTS, HUNDRED + "\uFFFD\r\n"},
        {"two bad bytes in a hundred read as Shift_JIS", HUNDRED + "\xff\xff", DEFAULTS,
         HUNDRED + "\xff\xff\r\n"},

        // Centring counts columns
        {"centred kanji", "<center>日本</center>", Width(10), "   日本\r\n"},
        {"centred ambiguous symbol counts one column", "<center>○</center>", Width(11), "     ○\r\n"},
        {"centred accented letters", "<center>éé</center>", Width(10), "    éé\r\n"},

        // Lists and rules
        {"bullet is the katakana middle dot", "<ul><li>日本</ul>", DEFAULTS, "   ・日本\r\n\r\n"},
        {"numbers unchanged", "<ol><li>日本</ol>", DEFAULTS, "   1.日本\r\n\r\n"},
        {"rule unchanged", "日本<hr>", Width(5), "日本\r\n-----\r\n"},

        // Byte-order marks and declarations
        {"UTF-8 mark dropped", "\xef\xbb\xbf日本", DEFAULTS, "日本\r\n"},
        {"UTF-8 mark dropped when named", "\xef\xbb\xbf" "abc", UTF8, "abc\r\n"},
        {"UTF-8 mark is text in the Shift_JIS mode", "\xef\xbb\xbf" "abc", SJIS, "\xef\xbb\xbf" "abc\r\n"},
        {"UTF-16LE with its mark", "\xff\xfe" "<\0p\0>\0B\x30\n\0D\x30"s, DEFAULTS, "あい\r\n"},
        {"UTF-16BE with its mark", "\xfe\xff\0<\0b\0>\x30\x42"s, DEFAULTS, "あ\r\n"},
        {"UTF-16 named, the mark decides the order", "\xfe\xff\x30\x42"s, Encoding("utf-16le"), "あ\r\n"},
        {"declared EUC-JP", "<meta charset=euc-jp>\xc6\xfc\xcb\xdc\n\xb8\xec", DEFAULTS, "日本語\r\n"},
        {"undeclared EUC-JP with kana", "\xa4\xa2\xa4\xa4", DEFAULTS, "あい\r\n"},
        {"declared Shift_JIS page", "<meta charset=\"Shift_JIS\">\x82\xa0\n\x82\xa2", DEFAULTS,
         "\x82\xa0\x82\xa2\r\n"},
        {"declared windows-1252", "<meta charset=windows-1252>caf\xe9 \x80\x81", DEFAULTS,
         "café €\u0081\r\n"},
        {"ASCII page stays in the Shift_JIS mode", "a&copy;b", DEFAULTS, "a&copy;b\r\n"},

        // Output encodings and line ends
        {"UTF-8 page written in Shift_JIS", "日本<br>語", Encoding("auto", "shift_jis"),
         "\x93\xfa\x96\x7b\r\n\x8c\xea\r\n"},
        {"character Shift_JIS lacks becomes a reference", "é日", Encoding("utf-8", "shift_jis"),
         "&#233;\x93\xfa\r\n"},
        {"Shift_JIS page written in UTF-8", "\x82\xa0<br>\x82\xa2", Encoding("auto", "utf-8"),
         "あ\r\nい\r\n"},
        {"Shift_JIS page with a broken pair in UTF-8", "a\x82", Encoding("auto", "utf-8"), "a\uFFFD \r\n"},
        {"UTF-16LE output without a mark", "日本", Encoding("auto", "utf-16le"),
         "\xe5\x65\x2c\x67\r\0\n\0"s},
        {"ASCII output", "é<br>x", Encoding("utf-8", "us-ascii"), "&#233;\r\nx\r\n"},
        {"LF line ends", "日本<br>語", Encoding("auto", "auto", true), "日本\n語\n"},
        {"LF line ends in the Shift_JIS mode", "a<br>b", Encoding("auto", "auto", true), "a\nb\n"},
        {"EUC-JP output with LF", "日本", Encoding("utf-8", "euc-jp", true), "\xc6\xfc\xcb\xdc\n"},
    };
}

TEST(UnicodeMode, EveryRow)
{
    for (const SUnicodeCase& row : BuildCases()) {
        const std::string actual = ConvertHtml(row.m_strHtml, row.m_options);
        EXPECT_EQ(actual, row.m_strExpected)
            << "row: " << row.m_pszName << "\n  input:    " << Escape(row.m_strHtml)
            << "\n  expected: " << Escape(row.m_strExpected) << "\n  actual:   " << Escape(actual);
    }
}

// The soft-break state is carried from one line to the next and from file
// to file, like the Shift_JIS mode's.
TEST(UnicodeMode, BatchKeepsEachFilesMode)
{
    CConversionJob job;
    EXPECT_EQ(ConvertWithJob(job, "日本\n語"), "日本語\r\n");
    EXPECT_TRUE(job.m_bUnicode);
    EXPECT_EQ(ConvertWithJob(job, "\x82\xa0\n\x82\xa2"), "\x82\xa0\x82\xa2\r\n");
    EXPECT_FALSE(job.m_bUnicode);
    EXPECT_EQ(ConvertWithJob(job, "<ul><li>é</ul>"), "   ・é\r\n\r\n");
    EXPECT_EQ(ConvertWithJob(job, "<ul><li>\x82\xa0</ul>"), "   \x81\x45\x82\xa0\r\n\r\n");
}

}  // namespace

// The blocks the width rules answer without ICU are wide in ICU's own data,
// every code point of them: wide for the soft-break rule (East Asian Width
// Fullwidth or Wide, not Hangul) and two columns.
TEST(UnicodeMode, CommonWideBlocksAgreeWithIcu)
{
    int checked = 0;
    for (uint32_t c = 0x80; c <= 0xFFFF; ++c) {
        if (!IsCommonWideChar(c))
            continue;
        const int width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
        UErrorCode error = U_ZERO_ERROR;
        const bool bHangul = uscript_getScript(static_cast<UChar32>(c), &error) == USCRIPT_HANGUL;
        ASSERT_TRUE((width == U_EA_FULLWIDTH || width == U_EA_WIDE) && !bHangul) << "U+" << std::hex << c;
        ++checked;
    }
    EXPECT_GT(checked, 20000);  // the ideographs alone are 20,992
}
