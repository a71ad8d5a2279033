// The conversion as a table: HTML bytes and options in, exact output bytes out.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EngineTestUtil.h"

using namespace std::string_literals;

namespace {

// One row of the table. The rows are filled by position from braces, so the order of these four
// members is part of every row: a member added in front or between would shift the values in all
// of them. A member added behind the expected bytes would leave the rows valid.
struct SConversionCase {
    // Points at a string literal, so nothing has to be freed and the pointer outlives the row. It
    // is printed when the row fails and takes no part in the comparison.
    const char* m_pszName;
    // A std::string rather than a pointer, since a page may hold a zero byte. The row with "a\0b"
    // needs the s suffix on its literal for the same reason: without it the string would be built
    // up to the first zero, the input would be just "a", and the row would no longer test how a
    // zero byte ends a source line.
    std::string m_strHtml;
    // Held by value, so a row can take one of the shared sets below or the result of Width or
    // Utf8, and nothing a row holds can change under another row.
    SConvertOptions m_options;
    // Compared byte for byte, line ends included. No row asks for LF line ends, so each line
    // expected here ends in CR LF, also where the page's last line had no line end: "abc" gives
    // "abc\r\n". Input that leaves no text, such as the empty page or a lone unclosed script,
    // expects an empty string without a line end.
    std::string m_strExpected;
};

// The mark in front of an item in an unordered list, in the double-byte output. Its two bytes take
// two columns, as "1." does, so three blanks and the mark fill the five columns by which a list
// level indents. The row "<ul><li>a<br>b</ul>" shows it: "b" on the second line stands behind five
// blanks, right below "a". One level deeper the mark stands behind 5 + 3 = 8 blanks.
const std::string BULLET = "\x81\x45";
// Used where the kind of character next to a line end matters. Between two double-byte characters
// a source line end vanishes, while with a letter on either side it becomes a blank: KANA_A, line
// end, KANA_I gives the two characters side by side, but KANA_A, line end, "b" gives a blank
// before the "b".
const std::string KANA_A = "\x82\xa0";   // hiragana a, U+3042
// A second character that differs from KANA_A in its last byte alone, so an expected pair also
// shows that the order was kept and that no character was written twice. The rows for numeric
// references use both: &#12354; is 0x3042 in decimal, and &#x3044; names this one.
const std::string KANA_I = "\x82\xa2";   // hiragana i
// The defaults with the classic layout asked for, for a page that begins
// with the HTML5 doctype (the automatic choice would take the HTML5 layout).
const SConvertOptions CLASSIC{78, true, false, "auto", "auto", false, LAYOUT_CLASSIC};
// Every member keeps the initial value given in SConvertOptions, and many expected strings depend
// on those values. With a page width of 78 a rule is 78 dashes, and a centred "abc" gets (78 - 3)
// / 2 = 37 blanks in front, the half column being dropped. Another default width would therefore
// break rows that never mention a width.
const SConvertOptions DEFAULTS{};
// The three values are page width, script strings and comments, by position; what follows keeps
// its default. It differs from DEFAULTS in the comment switch alone, so the same page under both
// shows what the switch does: "a<!--[if IE]>x<![endif]-->b" gives "ab" with DEFAULTS and "a<!--[if
// IE]>x>b" here. The "<![endif]--" is missing there because it is taken as a tag, even though the
// comment ends inside it.
const SConvertOptions COMMENTS{78, true, true};
// Turns off the second value, script strings, so a script leaves nothing behind, neither its
// quoted text nor a line end. "a<script><br></script>b" must give "ab" on one line, although a
// <br> stands between the two letters.
const SConvertOptions NO_SCRIPT{78, false, false};

// The same options with the page read as UTF-8 (the Unicode mode).
SConvertOptions Utf8(SConvertOptions options)
{
    // The parameter is a copy, so the shared constant passed in stays as it is. Only the input
    // encoding is set; the output encoding stays on auto, and the rows expect UTF-8 bytes back.
    // The mode also decides what a byte such as 0x81 does. In "<script>x <y
    // \x81</script>z</script>w" the double-byte reading pairs it with the next '<', so the script
    // runs on to the second end tag and "w" is left. Read as UTF-8 it pairs with nothing, the
    // first end tag counts, and "zw" is left.
    options.m_strEncoding = "utf-8";
    return options;
}

// DEFAULTS with another page width, for rows whose numbers should be small enough to check by hand
// or large enough to pass any buffer. The type is signed on purpose of the rows: 0 and -5 are both
// tried, and both must give a rule without dashes, just its line end.
SConvertOptions Width(int32_t width)
{
    SConvertOptions options;
    // The width steers centring and rules but does not wrap text: 2000 words stay one line at a
    // width of 78. Centring puts half of the free columns in front, so "ab" at width 8 gets (8 -
    // 2) / 2 = 3 blanks, and "abc" at width 4 gets none. A rule takes the full width behind a
    // list's indentation: at width 10 inside a list it is five blanks and then ten dashes.
    options.m_nPageWidth = width;
    return options;
}

// Builds the rows when the test runs, by which time the constants above are initialised. No row
// depends on another, so rows can be added, moved or removed freely. Many come in pairs that
// differ in one detail, and these should be kept together. For instance "\x81\x81<br>x" is one
// pair and then a tag, which breaks the line, while "\xe0\x81\x81<br>x" is a pair and a second
// pair that swallows the '<', so "br>x" stays as text.
std::vector<SConversionCase> BuildCases()
{
    // A hex escape in a literal takes in every hex digit behind it, so a literal must be split
    // where such a letter or digit follows, as in "\x1f" "b". Some rows also pin down limits. Of
    // six source lines of 1000 x behind an open "<a", the expected output keeps one, so the tag
    // took in five before its room was used up; a change to how much a chunk may join changes that
    // row.
    std::vector<SConversionCase> cases = {
        // Loop and basic text
        {"empty input", "", DEFAULTS, ""},
        {"one word", "abc", DEFAULTS, "abc\r\n"},
        {"line end kept as one CR LF", "abc\n", DEFAULTS, "abc\r\n"},
        {"blank at the very start dropped", " abc", DEFAULTS, "abc\r\n"},
        {"runs of blanks collapse", "a  b", DEFAULTS, "a b\r\n"},
        {"blanks kept in pre", "<pre>a  b</pre>", DEFAULTS, "a  b\r\n"},
        {"source lines joined by a blank", "ab\ncd", DEFAULTS, "ab cd\r\n"},
        {"CR and CR LF line ends", "a\r\nb\rc", DEFAULTS, "a b c\r\n"},
        {"zero byte ends a source line", "a\0b"s, DEFAULTS, "a b\r\n"},
        {"line ending in a blank", "ab \ncd", DEFAULTS, "ab cd\r\n"},
        {"line starting with a blank keeps two", "ab\n cd", DEFAULTS, "ab  cd\r\n"},
        {"empty source lines give one blank", "a\n\nb\n", DEFAULTS, "a b\r\n"},
        {"empty lines in pre are lines", "<pre>a\n\nb</pre>", DEFAULTS, "a\r\n\r\nb\r\n"},
        {"pre ends every source line", "<pre>a\nb\n</pre>c", DEFAULTS, "a\r\nb\r\nc\r\n"},
        {"tab is a blank outside pre", "a\t\tb", DEFAULTS, "a b\r\n"},
        {"tab kept in pre", "<pre>a\tb</pre>", DEFAULTS, "a\tb\r\n"},
        {"control bytes vanish", "a\x01\x1f" "b", DEFAULTS, "ab\r\n"},
        {"double-byte text joined across lines", KANA_A + "\n" + KANA_I, DEFAULTS,
         KANA_A + KANA_I + "\r\n"},
        {"double-byte then letter gets a blank", KANA_A + "\nb", DEFAULTS, KANA_A + " b\r\n"},
        {"letter then double-byte gets a blank", "b\n" + KANA_A, DEFAULTS, "b " + KANA_A + "\r\n"},
        {"half-width kana are single bytes", "\xb1\n\xb2", DEFAULTS, "\xb1 \xb2\r\n"},
        {"lead byte at the end of a line", "a\x82", DEFAULTS, "a\x82 \r\n"},
        {"partner byte taken whatever it is", "\x81<b>", DEFAULTS, "\x81<b>\r\n"},
        {"0xFF and another byte stay", "\xff\x41", DEFAULTS, "\xff\x41\r\n"},
        // A marker right behind a line break's soft break converts as behind
        // no character: the page's own soft break keeps its blank between
        // two double-byte characters, and so does the break before a hard
        // space.
        {"page's soft break behind a line break", "\x8d\x80\x96\xda\n</b>\xff\xa1\x82\xa0", DEFAULTS,
         "\x8d\x80\x96\xda \x82\xa0\r\n"},
        // A lead byte whose partner was a script string's closing quote
        // takes the next byte stored as its partner, even a marker's.
        {"lone lead byte before soft breaks", "<p>a\n<script>\nx=\"\xc5\xf1\";\n</script>\n\n<p>b", DEFAULTS,
         "a \r\n\xc5\xf1\xff\xa1 \r\n\r\nb\r\n"},
        // A line that ends in a soft break leaves the next line's first
        // marker behind no character: the page's own soft break there is a
        // blank, though the line's last character is double-byte.
        {"page's soft break at a line's start", "\xda\x96\n<p>\xff\xa1\x82\xa0", DEFAULTS,
         "\xda\x96 \r\n\r\n \x82\xa0\r\n"},
        // A centred line's pad is written ahead of it as a run of blanks:
        // the page's own soft break at the line's start follows a blank,
        // not the double-byte character that ended the line before.
        {"page's soft break at a centred line's start", "\x82\xa0<center>\xff\xa1\x82\xa2</center>", DEFAULTS,
         "\x82\xa0\r\n" + std::string(38, ' ') + "\x82\xa2\r\n"},
        // A list item's indentation counts as the hard spaces it stands
        // for when its line is centred: two columns each.
        {"centred list items", "<center><ol><li>a\n<li>b</ol></center>", DEFAULTS,
         std::string(36, ' ') + "1.a \r\n" + std::string(37, ' ') + "2.b\r\n\r\n"},
        {"line break before a hard space, Unicode mode", "\xe4\xb8\x80\n</b>&nbsp;\xe4\xb8\x80", Utf8(DEFAULTS),
         "\xe4\xb8\x80  \xe4\xb8\x80\r\n"},
        // Text runs are searched sixteen bytes at a time: second bytes that
        // look like a blank, a tag, a reference or a control byte, and runs
        // of lead bytes of either parity in front of a real break.
        {"second bytes that look like breaks in a long run",
         Repeat("abcdefgh", 3) + "\x81 \x81<\x81&\x81>\x81\x1f" + Repeat("\x88\x9f", 9) + " z",
         DEFAULTS, Repeat("abcdefgh", 3) + "\x81 \x81<\x81&\x81>\x81\x1f" + Repeat("\x88\x9f", 9) + " z\r\n"},
        {"even run of lead bytes before a tag", Repeat("\x88\x9f", 12) + "<br>" + Repeat("q", 20),
         DEFAULTS, Repeat("\x88\x9f", 12) + "\r\n" + Repeat("q", 20) + "\r\n"},
        {"odd run of lead bytes takes the tag's less-than", Repeat("p", 17) + "\xe0\x81\x81<br>x",
         DEFAULTS, Repeat("p", 17) + "\xe0\x81\x81<br>x\r\n"},
        {"even run of lead bytes leaves the tag whole", Repeat("p", 17) + "\x81\x81<br>x", DEFAULTS,
         Repeat("p", 17) + "\x81\x81\r\nx\r\n"},
        {"lead byte at the end of a long line", Repeat("\x88\x9f", 20) + "\x81", DEFAULTS,
         Repeat("\x88\x9f", 20) + "\x81 \r\n"},

        // Tags in the loop
        {"tag removed", "a<b>c</b>d", DEFAULTS, "acd\r\n"},
        {"open tag joins lines", "a<b\nc>d", DEFAULTS, "ad\r\n"},
        {"joined tag name has no action", "x<p\nclass=x>y", DEFAULTS, "xy\r\n"},
        {"declaration over two lines not joined", "<!DOCTYPE\nhtml>x", CLASSIC, "html>x\r\n"},
        // The open-tag test searches long lines from their end sixteen bytes at a time.
        {"tag open at the end of a long line joins the next", Repeat("x", 20) + "<a\nb>c", DEFAULTS,
         Repeat("x", 20) + "c\r\n"},
        {"declaration after a closed tag joins nothing",
         Repeat("y", 20) + "<b>" + Repeat("z", 20) + "<!x\nq>w", DEFAULTS,
         Repeat("y", 20) + Repeat("z", 20) + " q>w\r\n"},
        {"declaration after an open tag leaves it open",
         Repeat("y", 20) + "<a " + Repeat("z", 24) + "<!x\nq>w", DEFAULTS, Repeat("y", 20) + "w\r\n"},
        {"tag opened far before the end of the line", "y<a " + Repeat("z", 38) + "\nq>w", DEFAULTS,
         "yw\r\n"},
        {"less-than at the very end of a long line", Repeat("y", 34) + "<\nq>w", DEFAULTS,
         Repeat("y", 34) + "w\r\n"},
        {"stray less-than eats to the next greater-than", "a < b\nc > d", DEFAULTS, "a d\r\n"},
        {"unclosed tag at the end of the input", "a<b c", DEFAULTS, "a\r\n"},
        {"double-byte pair skipped inside a tag", "<a t=\x81>>x", DEFAULTS, "x\r\n"},
        {"lead byte at the end of an unclosed tag", "x<a \x81", DEFAULTS, "x\r\n"},
        {"empty tag name", "a< p>b", DEFAULTS, "ab\r\n"},
        {"self-closing br has no action", "a<br/>b", DEFAULTS, "ab\r\n"},
        {"unknown tags leave no trace", "<a href=x>t</a><h1>u</h1></p><img src=x>v", DEFAULTS,
         "tuv\r\n"},
        {"upper-case tag acts", "a<BR>b", DEFAULTS, "a\r\nb\r\n"},

        // Comments
        {"comment dropped", "a<!-- x -->b", DEFAULTS, "ab\r\n"},
        {"comment over lines dropped without joining", "a<!-- x\ny -->b", DEFAULTS, "ab\r\n"},
        {"dashes and greater-than on two lines do not end a comment", "a<!-- x --\n>y-->b",
         DEFAULTS, "ab\r\n"},
        {"comment written", "<!-- x -->", COMMENTS, "<!-- x -->\r\n"},
        {"tag inside a comment still acts", "<!-- <ul> -->a", DEFAULTS, "     a\r\n"},
        {"end of comment clears pre", "<pre>a-->b\nc</pre>", DEFAULTS, "a-->b c\r\n"},
        {"end of comment clears centring too", "<center>a-->b</center>", Width(10), "a-->b\r\n"},

        // Named references
        {"less-than in every spelling", "&LT;&lt&lt;", DEFAULTS, "<<<\r\n"},
        {"named references", "&gt;&amp;&quot;", DEFAULTS, ">&\"\r\n"},
        {"only the name is compared", "&ltx", DEFAULTS, "<x\r\n"},
        {"names in mixed case", "&AmP;&QUOT;&Gt&nBsP;x", DEFAULTS, "&\"> x\r\n"},
        {"names cut short or spelt with other bytes stay", "&am &quo; &nbs &[t &@mp; &", DEFAULTS,
         "&am &quo; &nbs &[t &@mp; &\r\n"},
        {"escaped reference", "&amp;lt;", DEFAULTS, "&lt;\r\n"},
        {"unknown name stays", "&copy;", DEFAULTS, "&copy;\r\n"},
        {"ampersand at the end of a line", "a&", DEFAULTS, "a&\r\n"},
        {"hard spaces", "a&nbsp;&nbsp;b", DEFAULTS, "a  b\r\n"},
        {"hard space then blank", "a&nbsp; b", DEFAULTS, "a  b\r\n"},
        {"hard space at a line start", "&nbsp;x", DEFAULTS, " x\r\n"},

        // Numeric references
        {"decimal reference", "&#65;", DEFAULTS, "A\r\n"},
        {"decimal reference without semicolon", "&#65x", DEFAULTS, "Ax\r\n"},
        {"hex reference", "&#x41;&#X42;&#x6a;", DEFAULTS, "ABj\r\n"},
        {"reference 160 is a hard space", "a&#160;&#xA0;b", DEFAULTS, "a  b\r\n"},
        {"reference to hiragana", "&#12354;&#x3044;", DEFAULTS, KANA_A + KANA_I + "\r\n"},
        {"reference to half-width kana", "&#xFF71;", DEFAULTS, "\xb1\r\n"},
        {"reference to a CJK ideograph", "&#x4E00;", DEFAULTS, "\x88\xea\r\n"},
        {"latin letter not in the code page stays", "&#233;", DEFAULTS, "&#233;\r\n"},
        {"zero stays", "a&#0;b", DEFAULTS, "a&#0;b\r\n"},
        {"128 stays", "&#128;&#159;", DEFAULTS, "&#128;&#159;\r\n"},
        {"surrogate stays", "&#xD800;", DEFAULTS, "&#xD800;\r\n"},
        {"beyond Unicode stays", "&#x110000;&#1114112;", DEFAULTS, "&#x110000;&#1114112;\r\n"},
        {"huge digit run stays", "&#" + Repeat("9", 200) + ";", DEFAULTS,
         "&#" + Repeat("9", 200) + ";\r\n"},
        {"leading zeros", "&#" + Repeat("0", 100) + "65;", DEFAULTS, "A\r\n"},
        {"no digits", "&#;", DEFAULTS, "&#;\r\n"},
        {"blank before digits", "&# 65;", DEFAULTS, "&# 65;\r\n"},
        {"sign before digits", "&#+65;", DEFAULTS, "&#+65;\r\n"},
        {"no hex digits", "&#x;&#xg;", DEFAULTS, "&#x;&#xg;\r\n"},
        {"hash at the end of a line", "a&#", DEFAULTS, "a&#\r\n"},
        {"reference to a control byte", "a&#9;b&#10;c", DEFAULTS, "a\tb\r\nc\r\n"},
        {"reference to a blank is a blank", "a&#32;&#32;b", DEFAULTS, "a b\r\n"},
        {"reference to less-than is text", "&#60;b&#62;", DEFAULTS, "<b>\r\n"},

        // Line breaks, paragraphs, blank lines
        {"paragraphs", "<P>a<p>b<p align=center>c", DEFAULTS, "a\r\n\r\nb\r\n\r\nc\r\n"},
        {"two paragraphs give one blank line", "a<p><p>b", DEFAULTS, "a\r\n\r\nb\r\n"},
        {"paragraph after a line end", "a<br><p>b", DEFAULTS, "a\r\n\r\nb\r\n"},
        {"paragraph ends the buffered word", "a<p>", DEFAULTS, "a\r\n\r\n"},
        {"two breaks", "a<br><br>b", DEFAULTS, "a\r\n\r\nb\r\n"},
        {"break at the top", "<br>a", DEFAULTS, "\r\na\r\n"},
        {"head and body", "<head><title>T</title></head><body>x</body>", DEFAULTS,
         "<title:T>\r\n\r\nx\r\n"},
        {"table", "<table><tr><td>a</td><td>b</td></tr></table>", DEFAULTS, "a\r\nb\r\n\r\n"},
        {"pre opened mid-line", "a<pre>b\nc</pre>\nd", DEFAULTS, "ab\r\nc d\r\n"},

        // Centre, rule, title
        {"centred line", "<center>abc</center>", DEFAULTS, Repeat(" ", 37) + "abc\r\n"},
        {"centred line too wide for a pad", "<center>abc</center>", Width(4), "abc\r\n"},
        {"centring ends and starts lines", "x<center>ab</center>y", Width(8),
         "x\r\n   ab\r\ny\r\n"},
        {"soft break counts two when centring", "<center>ab\ncd</center>", Width(10),
         "  ab cd\r\n"},
        {"long centred line as one piece", "<center>" + Repeat("ab ", 2000) + "</center>",
         Width(7000), Repeat(" ", 500) + Repeat("ab ", 2000) + "\r\n"},
        {"rule", "<hr>", DEFAULTS, Repeat("-", 78) + "\r\n"},
        {"rule after text", "a<hr>b", Width(5), "a\r\n-----\r\nb\r\n"},
        {"rule of width zero", "<hr>", Width(0), "\r\n"},
        {"rule of negative width", "<hr>", Width(-5), "\r\n"},
        {"rule not centred", "<center><hr></center>", Width(6), "------\r\n"},
        {"long rule", "a<hr>b", Width(200000), "a\r\n" + Repeat("-", 200000) + "\r\nb\r\n"},
        {"long rule in a list", "<ul><hr></ul>", Width(100000),
         "     " + Repeat("-", 100000) + "\r\n\r\n"},
        {"long rule in a comment", "<!--<hr>-->x", Width(100000), "x\r\n"},
        {"long rule in a script string", "<script>\"a<hr>b\"</script>", Width(70000),
         "a\r\n" + Repeat("-", 70000) + "\r\nb\r\n"},
        {"title", "<title>Doc</title>", DEFAULTS, "<title:Doc>\r\n"},
        {"title after text", "x<title>Doc\nmore</title>y", DEFAULTS,
         "x\r\n<title:Doc more>\r\ny\r\n"},

        // Scripts
        {"script strings", "<script>x=\"ab\\\"c\"; y=\"d\";</script>", DEFAULTS,
         "ab\\\"c\r\nd\r\n"},
        {"script strings off", "a<script>x=\"s\";</script>b", NO_SCRIPT, "ab\r\n"},
        {"script strings off keep no line end", "a<script><br></script>b", NO_SCRIPT,
         "ab\r\n"},
        {"script tag closes an open string", "<script>\"a<script>b\"c\"</script>", DEFAULTS,
         "a\r\nc\r\n"},
        {"unclosed script at the end", "<script>x", DEFAULTS, ""},
        {"text before an unclosed script is kept", "a\nb<script>x", DEFAULTS, "a b\r\n"},
        {"text before an unclosed comment is kept", "a<!-- x", DEFAULTS, "a\r\n"},
        {"text before an unclosed script without strings", "a<script>\"s\"", NO_SCRIPT, "a\r\n"},
        // Dropped text is passed over sixteen bytes at a time; what ends the
        // pass must start a character, and a reference may make a quote.
        {"second byte less-than in a dropped comment is no tag",
         "<!--" + Repeat("c", 20) + "\x81<ul>" + Repeat("c", 20) + "-->a", DEFAULTS, "a\r\n"},
        {"tag after an even lead run in a dropped comment acts",
         "<!--" + Repeat("c", 20) + "\x81\x81<ul>" + Repeat("c", 20) + "-->a", DEFAULTS,
         "     a\r\n"},
        {"second byte less-than in a script without strings is no tag",
         "<script>" + Repeat("v", 20) + "\x81<ul>" + Repeat("v", 20) + "</script>a", NO_SCRIPT,
         "a\r\n"},
        {"second byte quote opens a script string all the same",
         "<script>" + Repeat("v", 20) + "\x81\"ab\"cd\"" + Repeat("v", 20) + "</script>", DEFAULTS,
         "ab\r\n" + Repeat("v", 20) + "\r\n"},
        {"referenced quote opens a script string",
         "<script>" + Repeat("v", 20) + "&#34;ab&#34;" + Repeat("v", 20) + "</script>", DEFAULTS,
         "ab\r\n"},
        {"lead byte at the end of a line in a dropped comment",
         "<!--" + Repeat("c", 20) + "\x81\n<ul>-->a", DEFAULTS, "     a\r\n"},

        // Lists
        {"ordered list", "t<ol><li>x<li>y</ol>z", DEFAULTS,
         "t\r\n\r\n   1.x\r\n   2.y\r\n\r\nz\r\n"},
        {"unordered list", "<ul><li> a</ul>", DEFAULTS, "   " + BULLET + "a\r\n\r\n"},
        {"menu and dir lists", "<menu><li>a</menu><dir><li>b</dir>", DEFAULTS,
         "   " + BULLET + "a\r\n\r\n   " + BULLET + "b\r\n\r\n"},
        {"nested lists", "<ul><li>a<ul><li>b</ul>c</ul>", DEFAULTS,
         "   " + BULLET + "a\r\n        " + BULLET + "bc\r\n\r\n"},
        {"item continuation lines", "<ul><li>a<br>b</ul>", DEFAULTS,
         "   " + BULLET + "a\r\n     b\r\n\r\n"},
        {"tenth item is wider", "<ol>" + Repeat("<li>x", 10) + "</ol>", DEFAULTS,
         "   1.x\r\n   2.x\r\n   3.x\r\n   4.x\r\n   5.x\r\n   6.x\r\n   7.x\r\n   8.x\r\n"
         "   9.x\r\n   10.x\r\n\r\n"},
        {"inner ordered list counts anew", "<ol><li>a<ol><li>b</ol><li>c</ol>", DEFAULTS,
         "   1.a\r\n        1.b\r\n   2.c\r\n\r\n"},
        {"close of another type closes the innermost", "<ul><ol><li>a</ul><li>b", DEFAULTS,
         "        1.a\r\n   " + BULLET + "b\r\n"},
        {"closing with no list open", "a</ul>b", DEFAULTS, "a\r\n\r\nb\r\n"},
        {"item outside a list", "<li>x", DEFAULTS, BULLET + "x\r\n"},
        {"definition list", "<dl><dt>T<dd>D<br>E<dt>U</dl>", DEFAULTS,
         "TD\r\n     E\r\nU\r\n\r\n"},
        {"item directly in a definition list", "<dl><li>x</dl>", DEFAULTS,
         BULLET + "x\r\n\r\n"},
        {"definition list in an item", "<ul><li>a<dl><dt>T</dl></ul>", DEFAULTS,
         "   " + BULLET + "a\r\n     T\r\n\r\n"},
        {"rule in a list", "<ul><li>a<hr></ul>", Width(10),
         "   " + BULLET + "a\r\n     ----------\r\n\r\n"},
        {"empty line in a list gets no indentation", "<ul><li>a<br><br>b</ul>", DEFAULTS,
         "   " + BULLET + "a\r\n\r\n     b\r\n\r\n"},
        {"list open at the end", "<ul><li>a", DEFAULTS, "   " + BULLET + "a\r\n"},
        {"list in pre is indented", "<pre><ul>a</pre>", DEFAULTS, "     a\r\n"},

        // Long lines: never cut
        {"long line not cut", Repeat("word ", 2000), DEFAULTS,
         Repeat("word ", 1999) + "word \r\n"},
        {"long Japanese paragraph not split", Repeat(KANA_A, 5120), DEFAULTS,
         Repeat(KANA_A, 5120) + "\r\n"},
        {"long Japanese line in pre", "<pre>" + Repeat(KANA_I, 3000) + "</pre>", DEFAULTS,
         Repeat(KANA_I, 3000) + "\r\n"},
        {"tag across the old cut is removed", Repeat("x", 4090) + "<b class=y>z", DEFAULTS,
         Repeat("x", 4090) + "z\r\n"},
        {"line of several hundred KiB", Repeat("ab\x82\xa0 ", 70000) + Repeat("a  ", 120000),
         DEFAULTS, Repeat("ab\x82\xa0 ", 70000) + Repeat("a ", 120000) + "\r\n"},
        {"double-byte line across the walk's window", "x"s + Repeat(KANA_A, 200000), DEFAULTS,
         "x"s + Repeat(KANA_A, 200000) + "\r\n"},
        {"hard spaces on a long line", Repeat("a&nbsp;", 3000), DEFAULTS,
         Repeat("a ", 3000) + "\r\n"},
        {"open tag joins lines until the room is used",
         "<a\n" + Repeat(Repeat("x", 1000) + "\n", 6) + "y>z", DEFAULTS,
         Repeat("x", 1000) + " y>z\r\n"},
        // A comment whose end lies inside a tag, and a script whose end tag
        // lies behind a '<' of the script, end there.
        {"conditional comment ends", "a<!--[if IE]>x<![endif]-->b", DEFAULTS, "ab\r\n"},
        {"conditional comment ends, Unicode mode", "a<!--[if IE]>x<![endif]-->b", Utf8(DEFAULTS), "ab\r\n"},
        {"conditional comment written", "a<!--[if IE]>x<![endif]-->b", COMMENTS, "a<!--[if IE]>x>b\r\n"},
        {"conditional comment written, Unicode mode", "a<!--[if IE]>x<![endif]-->b", Utf8(COMMENTS),
         "a<!--[if IE]>x>b\r\n"},
        {"comment ended by a tag of dashes", "<!-- x <-->y", DEFAULTS, "y\r\n"},
        {"comment end behind a pair's second byte", "<!-- <a \x81-->b", DEFAULTS, "b\r\n"},
        {"comment end behind a broken byte, Unicode mode", "<!-- <a \x81-->b", Utf8(DEFAULTS), "b\r\n"},
        {"< in an inline script", "<script>if (a < b) f();</script><p>text", DEFAULTS, "text\r\n"},
        {"< in an inline script, Unicode mode", "<script>if (a < b) f();</script><p>text", Utf8(DEFAULTS),
         "text\r\n"},
        {"script end tag inside the start tag", "<script src=x</script>a", DEFAULTS, "a\r\n"},
        {"script end tag inside a tag's name", "<script>a <b</SCRIPT>c", DEFAULTS, "c\r\n"},
        {"script end behind a lead byte is its partner", "<script>x <y \x81</script>z</script>w", DEFAULTS,
         "w\r\n"},
        {"script end behind a broken byte, Unicode mode", "<script>x <y \x81</script>z</script>w",
         Utf8(DEFAULTS), "zw\r\n"},
        {"script with < at a line's end joins as before", "<script>a <\nb</script>c", DEFAULTS, "c\r\n"},
        {"very long line inside an open tag is kept whole",
         "<a\n" + Repeat("x", 9000) + "\nq>r", DEFAULTS, "q>r\r\n"},
    };
    // The local vector is moved or built in place for the caller, so the return copies no row.
    // That matters for size: one input alone is 70000 * 5 + 120000 * 3 = 710000 bytes.
    return cases;
}

}  // namespace

// One test runs the whole table. A mismatch is recorded and the loop goes on, so a single run
// lists every row that fails, each under its own name.
TEST(ConversionTable, EveryRow)
{
    // The vector returned by BuildCases lives until the loop ends, so the reference to a row stays
    // valid in the body, and the table is built once.
    for (const SConversionCase& row : BuildCases()) {
        // Each call uses a fresh job, so no list, script or comment left open by one row can reach
        // the next. If a file can't be opened or written, the result is a text such as "<input not
        // opened>" instead of output. Even the rows that expect an empty string then fail rather
        // than pass by accident.
        const std::string actual = ConvertHtml(row.m_strHtml, row.m_options);
        // Shortens a string for the message below only; the comparison works on the full strings.
        // The longest rows run to hundreds of thousands of bytes, which would bury the row's name.
        const auto shorten = [](const std::string& s) {
            // Escaping comes before measuring, so the limit counts the characters printed, not the
            // bytes of the page.
            const std::string e = Escape(s);
            // Up to 400 characters are shown whole. From 401 on the first and last 200 are kept,
            // 405 characters with the dots between them. As the length is above 400 here, the two
            // parts can't overlap and the start of the last part can't fall below zero.
            return e.size() > 400 ? e.substr(0, 200) + " ... " + e.substr(e.size() - 200) : e;
        };
        // Length and all bytes are compared, zero bytes included. The text behind the macro is put
        // together only when the comparison fails, so passing rows cost no escaping.
        EXPECT_EQ(actual, row.m_strExpected)
            << "row: " << row.m_pszName << "\n  input:    " << shorten(row.m_strHtml)
            << "\n  expected: " << shorten(row.m_strExpected)
            << "\n  actual:   " << shorten(actual);
    }
}
