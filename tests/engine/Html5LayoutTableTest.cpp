// The HTML5 layout as a table: HTML bytes and options in, exact output bytes
// out, in the Shift_JIS mode (ASCII and Shift_JIS pages without a
// declaration) and in the Unicode mode (pages read as UTF-8).
// This file is UTF-8: the Japanese literals below are UTF-8 text.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestUtil.h"

using namespace std::string_literals;

namespace {

// A row is filled by position in braces, here and in the push_back calls of BuildCases, so the
// order of these four fields must stay as it is: the first and second are both text, and swapping
// them could still compile.
struct SHtml5Case {
    // Points at text the row does not own. The names are string literals, including the tag names
    // of the two loops in BuildCases, so they outlive the rows. A name put together at run time
    // would leave this pointer dangling once its string is gone.
    const char* m_pszName;
    // Owns its bytes, because several pages are put together with Repeat or from a tag name. Built
    // from a plain literal it ends at the first zero byte, so a page holding one would need the s
    // suffix.
    std::string m_strHtml;
    // Each row holds its own copy, so it can take a shared constant or a temporary, as the
    // centring row does with a page width of 10.
    SConvertOptions m_options;
    // The whole output, down to the last CR LF. A page that shows nothing expects an empty string
    // with no line end: in the row where "</scr" and "ipt>" stand on two lines, the script is
    // never closed and nothing is written.
    std::string m_strExpected;
};

// The options of a row: the HTML5 layout, and as asked the Unicode mode,
// written comments, the ruby choice, a page width.
SConvertOptions Html5(bool bUtf8 = false, bool bComments = false, int ruby = RUBY_BASE, int32_t width = 78)
{
    // The options that are not set below keep the defaults of SConvertOptions, so a changed
    // default can change the result of rows that never mention it.
    SConvertOptions options;
    options.m_nLayout = LAYOUT_HTML5;
    // The rows with Japanese literals need "utf-8" here, since those literals reach the converter
    // as UTF-8 bytes.
    options.m_strEncoding = bUtf8 ? "utf-8" : "auto";
    // When set, the comment comes out with its marks: "a<!-- x -->b" is written whole, where
    // without it the same page gives "ab".
    options.m_bComment = bComments;
    // RUBY_BASE drops the annotation, RUBY_PAREN writes it behind its base in full-width
    // parentheses: "<ruby>a<rt>b</rt></ruby>" gives "a" under the first and a, parenthesis, b,
    // parenthesis under the second.
    options.m_nRuby = ruby;
    // Seen in the centring row: at width 10 the text "ab" leaves 8 columns, half of which go in
    // front, so 4 blanks are expected. The two blanks behind "ab" are removed before measuring;
    // counted in, they would leave 3.
    options.m_nPageWidth = width;
    return options;
}

// Despite its name this leaves the encoding at "auto". It fits pages that detection takes for
// Shift_JIS or plain ASCII; a row whose bytes could be read otherwise takes SJIS_NAMED.
const SConvertOptions SJIS = Html5();
const SConvertOptions UTF8 = Html5(true);
// A comment inside a hidden part stays out even with these options, which the row "hidden comment
// never written" checks.
const SConvertOptions COMMENTS = Html5(false, true);
// Reads the page as UTF-8, which the name does not tell. The expected parentheses can therefore be
// typed as they are in this file.
const SConvertOptions PAREN = Html5(true, false, RUBY_PAREN);
// The same choice in the Shift_JIS mode, where the parentheses are the byte pairs 81 69 and 81 6A.
// The expected literal is split before its "b" because a hex escape takes in all hex digits that
// follow, and b is one.
const SConvertOptions PAREN_SJIS = Html5(false, false, RUBY_PAREN);

// The Shift_JIS mode by name, for pages whose bytes detection might read
// otherwise.
SConvertOptions ShiftJis(SConvertOptions options)
{
    // Works on a copy, since the parameter is taken by value: the constant passed in stays as it
    // was, and its layout, comment, ruby and width settings carry over.
    options.m_strEncoding = "shift_jis";
    return options;
}

// Must stay below SJIS and COMMENTS. Constants of one file are initialised from top to bottom, so
// a copy made above its source would read an object not yet built.
const SConvertOptions SJIS_NAMED = ShiftJis(SJIS);
// For comments with a lone lead byte, which takes the byte behind it as its partner. A TAB behind
// 0x82 is thus kept as it is, while under COMMENTS a TAB with no lead byte in front becomes a
// blank.
const SConvertOptions COMMENTS_SJIS = ShiftJis(COMMENTS);

// The middle dot in Shift_JIS, given as bytes because this source is UTF-8. It suits rows in the
// Shift_JIS mode alone. The expected indent is not part of it: an li within ul has three blanks in
// front, an li without a list has none.
const std::string BULLET = "\x81\x45";

// Puts the table together at each call: first the rows written out, then one row for each tag name
// in the two loops. The constants above are copied in when the test runs, after they have been
// initialised.
std::vector<SHtml5Case> BuildCases()
{
    // Two rows test the limit on joining lines. Their tag stays open over six lines of 1000 x,
    // more than the room holds, so joining stops and what follows is read as text: the sixth line
    // and "y>z" are expected, while "<a" and the first five lines leave nothing. A changed room
    // size can break these two rows without any fault in reading tags. Where a row is about a byte
    // pair, mind the order: in "\x81<p>x" the lead byte takes the "<", so the tag is shown as
    // text.
    std::vector<SHtml5Case> cases = {
        // 1. Tags as HTML reads them
        {"name ends at a slash: <br/>", "a<br/>b", SJIS, "a\r\nb\r\n"},
        {"name ends at a slash before attributes", "a<br/class=x>b", SJIS, "a\r\nb\r\n"},
        {"end tag's name ends at a blank", "<p >a</p >b", SJIS, "a\r\n\r\nb\r\n"},
        {"</br> acts as <br>", "a</br>b", SJIS, "a\r\nb\r\n"},
        {"name longer than any with an action", "a<abcdefghijklmnopqrstuvwxyz>b<" + Repeat("x", 70) + ">c", SJIS,
         "abc\r\n"},
        {"name sharing eight bytes with one that acts", "a<blockquotes>b<figcaptionx>c", SJIS, "abc\r\n"},
        {"quoted value hides its >", "<a title=\"x>y\">z", SJIS, "z\r\n"},
        {"single-quoted value with blanks around =", "<a href = 'x>y'>z", SJIS, "z\r\n"},
        {"quote not behind = is an ordinary byte", "<a b\"c>d", SJIS, "d\r\n"},
        {"= inside the name opens nothing", "<a=\"x>y", SJIS, "y\r\n"},
        {"value behind a value", "<a b=\"1\"c='>'>d", SJIS, "d\r\n"},
        {"tag open at a line's end joins with a line break", "x<p\nclass=x>a", SJIS, "x\r\n\r\na\r\n"},
        {"quoted value open at a line's end joins", "<a href=\n\"x>y\">z", SJIS, "z\r\n"},
        {"value across lines", "<a title=\"x\ny>\">z", SJIS, "z\r\n"},
        {"svg/ and > on two lines does not close itself", "<svg/\n>a</svg>b", SJIS, "b\r\n"},
        {"comment with < joins nothing", "<!-- a < b\nc -->d", SJIS, "d\r\n"},
        {"raw text with < joins nothing", "<script>if (a < b)\nx</script>y", SJIS, "y\r\n"},
        {"empty line ends the joining and is consumed", "<a\n\nb>c", SJIS, "b>c\r\n"},
        {"joining stops when the room is used",
         "<a\n" + Repeat(Repeat("x", 1000) + "\n", 6) + "y>z", SJIS, Repeat("x", 1000) + " y>z\r\n"},
        {"unclosed quote joins lines only within the room",
         "<a title=\"x\n" + Repeat(Repeat("x", 1000) + "\n", 6) + "y\">z", SJIS, Repeat("x", 1000) + " y\">z\r\n"},
        {"lead byte in a tag pairs with nothing", "<a title=\"\x81\">b", SJIS, "b\r\n"},
        {"lead byte before < takes it", "\x81<p>x", SJIS, "\x81<p>x\r\n"},
        {"< before a blank is text", "a < b", SJIS, "a < b\r\n"},
        {"< before a digit is text", "<3", SJIS, "<3\r\n"},
        {"< p> is text", "< p>", SJIS, "< p>\r\n"},
        {"< before Japanese is text", "<日本>", UTF8, "<日本>\r\n"},
        {"< at a line's end is text and joins nothing", "a<\nb", SJIS, "a< b\r\n"},
        {"processing instruction ends at the plain >", "<?php echo \"a>b\" ?>", SJIS, "b\" ?>\r\n"},
        {"processing instruction across lines", "<?x\ny>z", SJIS, "z\r\n"},
        {"</ p> is an end tag without action", "a</ p>b", SJIS, "ab\r\n"},
        {"</> is an end tag without action", "a</>b", SJIS, "ab\r\n"},
        {"</ at a line's end goes on into the next line", "a</\np>b", SJIS, "ab\r\n"},
        {"<!--> is a whole comment", "a<!-->b", SJIS, "ab\r\n"},
        {"<!---> is a whole comment", "a<!--->b", SJIS, "ab\r\n"},
        {"--> outside a comment is text", "a-->b", SJIS, "a-->b\r\n"},
        {"comment's end keeps MODE_PRE", "<pre>a<!-- x -->  b</pre>", SJIS, "a  b\r\n\r\n"},
        {"no tag inside a comment", "a<!-- <p> -->b", SJIS, "ab\r\n"},
        {"comment written", "a<!-- x -->b", COMMENTS, "a<!-- x -->b\r\n"},
        {"comment written across lines", "a<!-- x\ny -->b", COMMENTS, "a<!-- x y -->b\r\n"},
        {"written comment: tab a blank, controls dropped", "<!--\tx\x01-->", COMMENTS, "<!-- x-->\r\n"},
        {"comment dropped with its line breaks", "a<!-- x\ny -->b", SJIS, "ab\r\n"},
        {"written comment: a lead byte at a line's end takes a blank", "<!--\x82\nx-->", COMMENTS_SJIS,
         "<!--\x82 x-->\r\n"},
        {"written comment: a lead byte takes a TAB", "<!--\x82\t-->", COMMENTS_SJIS, "<!--\x82\t-->\r\n"},
        {"written comment: a lead byte takes a control byte", "<!--\x82\x01-->", COMMENTS_SJIS,
         "<!--\x82\x01-->\r\n"},
        {"written comment in pre: a lead byte at a line's end takes a blank", "<pre><!--\x82\nx--></pre>",
         COMMENTS_SJIS, "<!--\x82 \r\nx-->\r\n\r\n"},
        {"doctype skipped", "<!DOCTYPE html>a", SJIS, "a\r\n"},
        {"doctype across lines", "<!DOCTYPE html\n>a", SJIS, "a\r\n"},
        {"CDATA skipped to the next >", "<![CDATA[x]]>y", SJIS, "y\r\n"},
        {"<!- with one dash is a declaration", "<!-x>y", SJIS, "y\r\n"},
        {"declaration has no quote rule", "<!x \">\"y", SJIS, "\"y\r\n"},

        // 2. Content that is not shown
        {"style dropped", "<style>p { color: navy }</style>a", SJIS, "a\r\n"},
        {"script dropped whatever the script-strings option", "<script>\"abc\"</script>d", SJIS, "d\r\n"},
        {"false end tag inside raw text", "<script>s = \"</scripts>\"; x</script>y", SJIS, "y\r\n"},
        {"end tag in any case", "<script>x</SCRIPT >y", SJIS, "y\r\n"},
        {"</script at a line's end ends the raw text", "<script>a</script\n>b", SJIS, "b\r\n"},
        {"</scr and ipt> on two lines do not", "<script>a</scr\nipt>b", SJIS, ""},
        {"no comment inside raw text", "<script><!-- </script>a", SJIS, "a\r\n"},
        {"no reference inside raw text", "<style>&lt;</style>a", SJIS, "a\r\n"},
        {"iframe, noembed, noframes are raw text",
         "<iframe><p>x</iframe>a<noembed><b>y</noembed>b<noframes>z</noframes>c", SJIS, "abc\r\n"},
        {"raw text writes no line ends in pre", "<pre><script>\nx\n</script>y</pre>", SJIS, "y\r\n\r\n"},
        {"no soft break at a chunk that starts in raw text", "a<script>\n</script>b", SJIS, "ab\r\n"},
        {"raw text cut at a chunk's end", "<script\n\nx</script>y", SJIS, "y\r\n"},
        {"template hidden", "a<template>b</template>c", SJIS, "ac\r\n"},
        {"svg hidden", "a<svg>b</svg>c", SJIS, "ac\r\n"},
        {"select hidden", "a<select><option>b</select>c", SJIS, "ac\r\n"},
        {"datalist hidden", "a<datalist>b</datalist>c", SJIS, "ac\r\n"},
        {"audio hidden", "a<audio>b</audio>c", SJIS, "ac\r\n"},
        {"video hidden", "a<video>b</video>c", SJIS, "ac\r\n"},
        {"canvas hidden", "a<canvas>b</canvas>c", SJIS, "ac\r\n"},
        {"nested svg counted", "<svg><svg></svg>x</svg>y", SJIS, "y\r\n"},
        {"other names do not count", "<template><svg></template>x", SJIS, "x\r\n"},
        {"end tag in a comment does not end it", "<svg><!-- </svg> -->x</svg>y", SJIS, "y\r\n"},
        {"end tag in a script does not end it", "<svg><script></svg></script>x</svg>y", SJIS, "y\r\n"},
        {"svg closes itself", "<svg/>a", SJIS, "a\r\n"},
        {"svg closes itself with attributes", "<svg a=\"1\" />a", SJIS, "a\r\n"},
        {"self-closing svg inside adds nothing", "<svg><svg/></svg>a", SJIS, "a\r\n"},
        {"video/ opens a hidden part", "<video/>a</video>b", SJIS, "b\r\n"},
        {"svg title is not the page's", "<svg><title>T</title></svg>x", SJIS, "x\r\n"},
        {"no tag acts in a hidden part", "a<svg><p><br>b</svg>c", SJIS, "ac\r\n"},
        {"hidden comment never written", "<svg><!-- c --></svg>x", COMMENTS, "x\r\n"},
        {"hidden text pairs lead bytes", "<svg>\x81</svg>x</svg>y", SJIS, "y\r\n"},
        {"no line ends of pre in a hidden part", "<pre>a<svg>\nb\n</svg>c</pre>", SJIS, "ac\r\n\r\n"},
        {"never-closed hidden part drops the rest", "a<svg>b\nc", SJIS, "a\r\n"},
        {"ruby keeps its base", "<ruby>漢字<rp>(</rp><rt>かんじ</rt><rp>)</rp></ruby>", UTF8, "漢字\r\n"},
        {"ruby without rp", "<ruby>漢字<rt>かんじ</rt></ruby>です", UTF8, "漢字です\r\n"},
        {"ruby with omitted end tags", "<ruby>漢<rt>かん<rt>x</ruby>字", UTF8, "漢字\r\n"},
        {"rt part ends at /rp", "<ruby>a<rt>b</rp>c", UTF8, "ac\r\n"},
        {"base kept whatever blanks and line breaks stand around the annotation",
         "<ruby>Tokyo\n<rt> tou \n</rt></ruby>", UTF8, "Tokyo\r\n"},
        {"noscript shown", "<noscript>a</noscript>", SJIS, "a\r\n"},

        // 3. Blocks
        {"heading", "<h1>Title</h1>text", SJIS, "Title\r\n\r\ntext\r\n"},
        {"div", "a<div>b</div>c", SJIS, "a\r\nb\r\nc\r\n"},
        {"pre", "a<pre>b  c</pre>d", SJIS, "a\r\n\r\nb  c\r\n\r\nd\r\n"},
        {"pre: the first line break writes nothing", "<pre>\nx\n</pre>", SJIS, "x\r\n\r\n"},
        {"pre: first line break kept behind another tag", "<pre><code>\nx\n</code></pre>", SJIS,
         "\r\nx\r\n\r\n"},
        {"pre: first line break kept behind a blank", "<pre> \nx</pre>", SJIS, " \r\nx\r\n\r\n"},
        {"pre: first line break kept behind a comment", "<pre><!-- -->\nx</pre>", SJIS, "\r\nx\r\n\r\n"},
        {"dd starts a line", "<dl><dt>T<dd>D</dl>", SJIS, "T\r\n     D\r\n\r\n"},
        {"cells of a row on one line", "<table><tr><td>a</td> <td>b</td></tr></table>", SJIS, "a\tb\r\n\r\n"},
        {"empty first cell", "<tr><td></td><td>b</td></tr>", SJIS, "\tb\r\n"},
        {"empty last cell ends its row", "<tr><td>a</td><td></td></tr><tr><td>c</td></tr>", SJIS, "a\t\r\nc\r\n"},
        {"line breaks between cells", "<tr>\n<td>a</td>\n<td>b</td>\n</tr>", SJIS, "a\tb\r\n"},
        {"th is a cell", "<tr><th>a<th>b</tr>", SJIS, "a\tb\r\n"},
        {"paragraphs in a cell", "<tr><td><p>a</p><p>b</p></td></tr>", SJIS, "a b\r\n"},
        {"br in a cell", "<tr><td>a<br>b</td></tr>", SJIS, "a b\r\n"},
        {"table in a cell",
         "<table><tr><td>a<table><tr><td>b</td><td>c</td></tr></table></td><td>d</td></tr></table>", SJIS,
         "a\r\n\r\nb\tc\r\n\r\nd\r\n\r\n"},
        {"caption", "<table><caption>C</caption><tr><td>a</td></tr></table>", SJIS, "C\r\na\r\n\r\n"},
        {"block behind a list marker", "<li><p>text</p>", SJIS, BULLET + "text\r\n\r\n"},

        // 4. Blanks at the ends of lines
        {"blanks at a line's end removed", "a \n<br>b", SJIS, "a\r\nb\r\n"},
        {"hard space at a line's end stays", "a&nbsp;<br>b", SJIS, "a \r\nb\r\n"},
        {"blanks stay under pre", "<pre>a  \nb</pre>", SJIS, "a  \r\nb\r\n\r\n"},
        {"line ended after /pre loses its blanks", "<pre>a  </pre>", SJIS, "a\r\n\r\n"},
        {"centring measured without the end blanks", "<center>ab  </center>", Html5(false, false, RUBY_BASE, 10),
         "    ab\r\n"},
        {"blank that is a second byte stays", "a\x82\n<br>", SJIS, "a\x82 \r\n"},
        {"blank taken by the byte behind a lone 0xFF stays", "\xff\x81\t", SJIS_NAMED, "\xff\x81 \r\n"},
        {"blank behind a lone 0xFF removed", "\xff", SJIS_NAMED, "\xff\r\n"},
        {"soft-break bytes behind a lone 0xFF removed", "a\xff\xff\xa1<br>", SJIS_NAMED, "a\xff\r\n"},
        {"blank taken behind a lone 0xFF stays before a cell", "<td>a\xff\x81\t<td>b", SJIS_NAMED,
         "a\xff\x81 \tb\r\n"},
        {"blank behind a lone 0xFF removed in a list", "<ul><li>\xff\n</ul>", SJIS_NAMED,
         "   " + BULLET + "\xff\r\n\r\n"},
        {"no soft break behind a marker", "<li>\ntext", SJIS, BULLET + "text\r\n"},
        {"no soft break at a chunk that starts hidden", "a<svg>\n</svg>b", SJIS, "ab\r\n"},
        {"title frame without blanks", "<title>\n  Foo\n</title>", SJIS, "<title:Foo>\r\n"},
        {"blanks at the file's end removed", "a   ", SJIS, "a\r\n"},

        // 5. Ruby in parentheses
        {"annotation in parentheses", "<ruby>東京<rp>(</rp><rt>とうきょう</rt><rp>)</rp></ruby>", PAREN,
         "東京（とうきょう）\r\n"},
        {"parentheses hug base and annotation", "<ruby>Tokyo\n<rt> tou \n</rt></ruby>", PAREN, "Tokyo（tou）\r\n"},
        {"line breaks around the annotation",
         "<ruby>\n東京\n<rt>\nとうきょう\n</rt></ruby>\nです", PAREN, "東京（とうきょう）です\r\n"},
        {"blanks stay under pre", "<pre><ruby>漢<rt> a </rt></ruby>", PAREN, "漢（ a ）\r\n"},
        {"br inside the annotation", "<ruby>漢<rt>a<br>b</rt></ruby>", PAREN, "漢（a\r\nb）\r\n"},
        {"empty annotation", "<ruby>漢<rt></rt></ruby>", PAREN, "漢（）\r\n"},
        {"never-closed annotation", "<ruby>漢字<rt>かんじ", PAREN, "漢字（かんじ）\r\n"},
        {"annotation closed by the next", "<rt>a<rt>b", PAREN, "（a）（b）\r\n"},
        {"rt inside rp", "<ruby>漢<rp>(<rt>かん</rt></ruby>", PAREN, "漢（かん）\r\n"},
        {"/rt inside an svg of the annotation", "<ruby>漢<rt>a<svg></rt></svg>b</rt>", PAREN, "漢（ab）\r\n"},
        {"annotation closed at the end behind a comment", "<ruby>漢<rt>a<!-- x", PAREN, "漢（a）\r\n"},
        {"parentheses in the Shift_JIS mode", "<ruby>a<rt>b</rt></ruby>", PAREN_SJIS, "a\x81\x69" "b\x81\x6A\r\n"},
        {"annotation dropped in the Shift_JIS mode", "<ruby>a<rt>b</rt></ruby>", SJIS, "a\r\n"},
    };
    // Every block that starts a line, start and end tag alike.
    for (const char* name : {"address", "article", "aside", "caption", "details", "dialog", "div", "fieldset",
                             "figcaption", "footer", "form", "header", "hgroup", "legend", "main", "nav",
                             "search", "section", "summary", "tr"}) {
        // Start and end tag each end the line without leaving a blank one: "a<div>b</div>c" gives
        // three lines. The s suffix makes the first piece a std::string; two plain literals and a
        // pointer could not be added. Tags such as tr and caption are tested here without a table
        // around them.
        cases.push_back({name, "a<"s + name + ">b</" + name + ">c", SJIS, "a\r\nb\r\nc\r\n"});
    }
    // Every block set apart by blank lines.
    for (const char* name : {"p", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "figure", "table"}) {
        // Here both tags leave an empty line, hence the doubled CR LF behind a and b. The text c
        // ends with a single one, since no such block closes behind it. A tag whose spacing
        // changes has to move from one list to the other.
        cases.push_back({name, "a<"s + name + ">b</" + name + ">c", SJIS, "a\r\n\r\nb\r\n\r\nc\r\n"});
    }
    return cases;
}

// Serves the failure message alone. The comparison uses the full strings, so a difference in the
// part cut out still fails the row, though the message may not show it.
std::string Shorten(const std::string& s)
{
    // Escaping comes before cutting, so the limit counts characters of the message, not bytes of
    // the page, and a cut may fall within an escape.
    const std::string e = Escape(s);
    // Text of exactly 400 characters stays whole. Anything longer becomes 200 + 5 + 200 = 405
    // characters, head and tail, which keeps the tail of the long joining rows in sight. The size
    // check also keeps the subtraction from going below zero.
    return e.size() > 400 ? e.substr(0, 200) + " ... " + e.substr(e.size() - 200) : e;
}

}  // namespace

// A row that differs does not stop the test, because EXPECT_EQ records the failure and goes on.
// One run therefore lists all the rows that a change has broken.
TEST(Html5LayoutTable, EveryRow)
{
    // The vector returned here lives until the loop ends, since the loop binds it directly, so the
    // reference to a row stays valid.
    for (const SHtml5Case& row : BuildCases()) {
        const std::string actual = ConvertHtml(row.m_strHtml, row.m_options);
        // Compares raw bytes, line ends included. The text streamed behind it is put together when
        // the comparison fails, so passing rows do not pay for escaping their input and output.
        EXPECT_EQ(actual, row.m_strExpected)
            << "row: " << row.m_pszName << "\n  input:    " << Shorten(row.m_strHtml)
            << "\n  expected: " << Shorten(row.m_strExpected) << "\n  actual:   " << Shorten(actual);
    }
}

// A never-closed hidden part, raw text or annotation ends with its file: the
// next file of the batch starts clean.
TEST(Html5LayoutTable, NextFileStartsClean)
{
    // One job serves all the conversions below. Declared inside the loop it would be new for each
    // page, and nothing left over from the page before could show up.
    CConversionJob job;
    job.m_nLayout = LAYOUT_HTML5;
    // Needed for the "<rt>" page: with parentheses asked for, an annotation left open still owes
    // its closing one, which must not turn up in the next file.
    job.m_nRuby = RUBY_PAREN;
    // Each page leaves something else open: a hidden element, raw text, a comment, an annotation,
    // and a row with its second cell begun.
    for (const char* open : {"a<svg>b", "a<script>b", "a<!-- b", "a<rt>b", "<table><tr><td>a<td>b"}) {
        // The output is not looked at; this call is there for the state it may leave in the job.
        ConvertWithJob(job, open);
        // The second page shows leftovers of several kinds. Were a hidden part, script or comment
        // still open, x would be missing. Were the row of the last page still open, x would count
        // as a further cell and get a tab in front, as b does in "a\tb".
        EXPECT_EQ(ConvertWithJob(job, "<td>x</td>y"), "xy\r\n") << "after " << open;
    }
}
