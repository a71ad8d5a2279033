// The engine's loop against the plain byte-by-byte one (PlainConversion.cpp)
// on generated pages: both modes, every option set, and every page shifted
// by 0 to 63 bytes so that each byte that matters meets every position of
// the vector width and of the blocks the scanner classifies.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "EngineTestUtil.h"
#include "PlainConversion.h"
#include "engine/kernels/ScanKernels.h"
#include "engine/kernels/TagStateKernels.h"

namespace {

// A small fixed pseudo-random sequence (xorshift64).
class CRandom {
public:
    explicit CRandom(uint64_t seed) : m_nState(seed) {}
    uint32_t Below(uint32_t n)
    {
        m_nState ^= m_nState << 13;
        m_nState ^= m_nState >> 7;
        m_nState ^= m_nState << 17;
        return static_cast<uint32_t>(m_nState >> 16) % n;
    }

private:
    uint64_t m_nState;
};

// Pieces of pages, the bytes that matter over-represented: the tags that
// shape the text, comments, scripts and their strings, references of both
// modes, blanks, controls and line ends, markers' bytes, Shift_JIS pairs
// whose second byte is '<', '>', '&', '"', a blank or 0xFF, lone lead bytes,
// UTF-8 characters wide and narrow, a zero width space and broken UTF-8.
const char* const PIECES[] = {
    "<p>", "<br>", "<pre>", "</pre>", "<center>", "</center>", "<script>", "</script>",
    "<title>", "</title>", "<ul>", "</ul>", "<ol>", "</ol>", "<li>", "<dl>", "<dt>", "<dd>",
    "</dl>", "<hr>", "</td>", "</tr>", "<!--", "-->", "--", "<!x>", "<a href=\"x\">", "<B>",
    "<", ">", "<p", "&amp;", "&lt;", "&GT", "&quot;", "&nbsp;", "&#12354;", "&#x41;", "&#160;",
    "&#10;", "&#0;", "&", "&ltrif;", "&NewLine;", "&#x1F600;", "\"", "\\\"", " ", "  ", "   ",
    "\t", "\n", "\r\n", "\r", "\n\n", "\xFF", "\xFF\xA0", "\xFF\xA1", "\x82\xA0", "\x82\xA0\x82\xA2",
    "\x82", "\x81<", "\x81>", "\x81&", "\x81\"", "\x81 ", "\x81\xFF", "\x9F\xE0\x9F", "\xB1",
    "\xE3\x81\x82", "\xE2\x80\x8B", "\xEF\xBD\xB1", "\xEA\xB0\x80", "\xC3", "\xC3\xA9",
    "abc", "x", "Pelto", "-",
};
constexpr size_t PIECE_COUNT = sizeof PIECES / sizeof PIECES[0];

// The same pieces and those that matter to the HTML5 layout: its blocks,
// cells and rows, raw text and its false ends, hidden elements (nested,
// self-closing), ruby, quotes in tags, comments as HTML reads them,
// declarations and processing instructions, tags cut at a line's end.
const char* const PIECES_HTML5[] = {
    "<p>", "</p>", "<br>", "<br/>", "</br>", "<pre>", "</pre>", "<pre>\n", "<center>", "</center>",
    "<script>", "</script>", "</SCRIPT >", "</scr", "<style>", "</style>", "<iframe>", "</iframe>",
    "<title>", "</title>", "<ul>", "</ul>", "<ol>", "<li>", "</ol>", "<dl>", "<dt>", "<dd>", "<hr>",
    "<table>", "</table>", "<tr>", "</tr>", "<td>", "</td>", "<th>", "<caption>", "<div>", "</div>",
    "<h1>", "</h1>", "<section>", "<blockquote>", "</figcaption>", "<svg>", "</svg>", "<svg/>",
    "<svg a=\"/\">", "<template>", "</template>", "<select>", "</select>", "<video/>", "</video>",
    "<ruby>", "</ruby>", "<rt>", "</rt>", "<rp>", "</rp>", "<noscript>", "<!--", "-->", "<!-->",
    "<!--->", "--", "<!DOCTYPE html>", "<!x", "<![CDATA[", "]]>", "<?php", "?>", "<a href=\"x>y\">",
    "<a b='", "'", "\"", "=", " = ", "<a", "<", "</", "< p>", "<3", ">", "/", "/>", "&amp;", "&lt;",
    "&nbsp;", "&#12354;", "&#x41;", "&", " ", "  ", "\t", "\n", "\r\n", "\n\n", "\xFF", "\xFF\xA1",
    "\x82\xA0", "\x82", "\x81<", "\x81>", "\x81\"", "\x81 ", "\x81-", "\x9F\xE0\x9F", "\xB1",
    "\xE3\x81\x82", "\xE2\x80\x8B", "\xC3", "abc", "x", "-",
    "<div hidden>", "<span aria-hidden=\"true\">", "</span>", "<p style=\"display: none\">",
    "<li style='visibility:hidden !important'>", "<td hidden>", "<br hidden>", "<b\nhidden>", "</b>",
    "<i title=\"a>b\" hidden>", "</i>", " hidden", "<tr hidden>", "<li hidden>", "<dd hidden>",
    "<x-a-rather-long-name hidden>", "</X-A-RATHER-LONG-NAME>", "<x-a-rather-long-name>",
    "<a href=\"http://x/y\">", "</a>", "</A >", "<a href=#>", "<a href='javascript:f()'>", "<A HREF=x&amp;y>",
    "<a name=n>", "<a href=\"\x82\xA0\xE3\x81\x82\">", "<a\nhref=\"../z\n\">", "http://x/y", "x&amp;y",
    "<img alt=\"[pic] \">", "<img alt=>", "<IMG src=a ALT=b/>", "<area alt=\"m&#233;\n\">",
    "<img alt=\"\x82\xA0\x81\">", "<img hidden alt=h>", "<base href=\"http://b/c/\">", "<base href=/d/>",
};
constexpr size_t PIECE_COUNT_HTML5 = sizeof PIECES_HTML5 / sizeof PIECES_HTML5[0];

// A page of n pieces, with now and then a run of plain text up to 80 bytes
// long (so that runs end at every offset of a block) or, rarely, a line
// longer than the room a chunk joins while a tag is open.
std::string MakePage(CRandom& random, size_t n, const char* const* pieces = PIECES, size_t count = PIECE_COUNT)
{
    std::string page;
    for (size_t i = 0; i < n; ++i) {
        const uint32_t r = random.Below(100);
        if (r < 12) {
            page.append(random.Below(81), static_cast<char>('a' + random.Below(26)));
        } else if (r < 14) {
            for (uint32_t k = random.Below(40); k > 0; --k)
                page += "\x88\x9F";  // a run of double-byte characters
        } else if (r == 14 && random.Below(8) == 0) {
            page.append(4090 + random.Below(12), 'w');
        } else {
            page += pieces[random.Below(uint32_t(count))];
        }
    }
    return page;
}

// Options that change what the scanner does or where the output goes.
struct SOptionSet {
    int32_t m_nPageWidth;
    bool m_bComment;
    bool m_bScriptString;
    const char* m_pszOutput;
    bool m_bLf;
};

SOptionSet OptionSet(unsigned index)
{
    static const int32_t widths[] = {78, 0, 5};
    static const char* const outputs[] = {"auto", "utf-16le"};
    return {widths[index % 3], (index / 3) % 2 != 0, (index / 6) % 2 == 0, outputs[(index / 12) % 2],
            (index / 24) % 2 != 0};
}
constexpr unsigned OPTION_SETS = 48;

const char* const ENCODINGS[] = {"shift_jis", "utf-8", "auto"};

// Converts html with the plain loop and with the engine's; a difference is
// a failure (counted in failures), reported with what is in context and the
// three texts.
void ExpectSameAsPlain(CConversionJob& fast, CConversionJob& plain, const std::string& html,
                       const std::string& context, int& failures)
{
    const std::string expected = ConvertInMemory(plain, html, true);
    const std::string actual = ConvertInMemory(fast, html, false);
    if (actual != expected) {
        ++failures;
        ADD_FAILURE() << context << "\n html:     " << Escape(html) << "\n expected: " << Escape(expected)
                      << "\n actual:   " << Escape(actual);
    }
}

// Converts generated pages in one layout with the engine's loop and the
// plain one: every page shifted by 0 to 63 bytes, each in the three
// encodings, with an option set by turn (and in the HTML5 layout a ruby
// choice by turn).
void ExpectGeneratedPagesAgree(uint64_t seed, const char* const* pieces, size_t count, int layout)
{
    CRandom random(seed);
    CConversionJob fast;
    CConversionJob plain;
    int failures = 0;
    for (int pageIndex = 0; pageIndex < 24 && failures < 5; ++pageIndex) {
        const std::string body = MakePage(random, 40 + random.Below(200), pieces, count);
        for (unsigned shift = 0; shift < 64 && failures < 5; ++shift) {
            const std::string html = std::string(shift, 'p') + body;
            for (unsigned e = 0; e < 3; ++e) {
                const unsigned index = (unsigned(pageIndex) * 64 + shift) * 3 + e;
                const SOptionSet set = OptionSet(index % OPTION_SETS);
                const int ruby = (index / OPTION_SETS) % 2 ? RUBY_PAREN : RUBY_BASE;
                // Links and images by turn too (the classic layout ignores them).
                const int links = int((index / (2 * OPTION_SETS)) % 3);
                const int images = (index / (6 * OPTION_SETS)) % 2 ? IMAGES_ALT : IMAGES_NONE;
                for (CConversionJob* job : {&fast, &plain}) {
                    job->m_nPageWidth = set.m_nPageWidth;
                    job->m_bComment = set.m_bComment;
                    job->m_bScriptString = set.m_bScriptString;
                    job->m_strEncoding = ENCODINGS[e];
                    job->m_strOutputEncoding = set.m_pszOutput;
                    job->m_bLfLineEnds = set.m_bLf;
                    job->m_nLayout = layout;
                    job->m_nRuby = ruby;
                    job->m_nLinks = links;
                    job->m_nImages = images;
                }
                // The jobs carry state from file to file, as in a batch.
                ExpectSameAsPlain(fast, plain, html,
                                  "layout " + std::to_string(layout) + " page " + std::to_string(pageIndex) +
                                      " shift " + std::to_string(shift) + " encoding " + ENCODINGS[e] +
                                      " option set " + std::to_string(index % OPTION_SETS) + " ruby " +
                                      std::to_string(ruby) + " links " + std::to_string(links) + " images " +
                                      std::to_string(images),
                                  failures);
            }
        }
    }
}

TEST(FastPath, AgreesWithThePlainLoopOnGeneratedPages)
{
    ExpectGeneratedPagesAgree(0x7065'6c74'6f31ULL, PIECES, PIECE_COUNT, LAYOUT_CLASSIC);
}

// The HTML5 layout's loop against its plain one in the same way, on pages
// of the pieces that matter to it.
TEST(FastPath, AgreesWithThePlainLoopInTheHtml5Layout)
{
    ExpectGeneratedPagesAgree(0x6874'6d6c'35ULL, PIECES_HTML5, PIECE_COUNT_HTML5, LAYOUT_HTML5);
}

// Pages of scripts with long strings and of comments, so that the runs a
// script's string or a written comment keeps fill the kernels' blocks:
// quotes escaped and as the second byte of a pair, pairs, blanks, markers'
// bytes, line ends and references inside them.
const char* const PIECES_KEPT[] = {
    "<script>", "</script>", "\"", "\\\"", "\x81\"", "<!--", "-->", ">", "<b>", "&amp;", " ", "  ", "\n",
    "\xFF\xA1", "\x81", "abcdefghijklmnopqrstu",
    "\x82\xA0\x82\xA2\x82\xA4\x82\xA6\x82\xA8\x82\xA9\x82\xAB\x82\xAD\x82\xAF",
    "\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86\xE3\x81\x88\xE3\x81\x8A\xE3\x81\x8B",
};

TEST(FastPath, AgreesWithThePlainLoopInScriptStringsAndComments)
{
    ExpectGeneratedPagesAgree(0x6b65'7074ULL, PIECES_KEPT, sizeof PIECES_KEPT / sizeof PIECES_KEPT[0],
                              LAYOUT_CLASSIC);
}

// The HTML5 layout's comments, written and dropped, in the same way: lead
// bytes in them before a line break, a TAB, a control byte, a blank, a
// 0xFF, a '-' of the comment's end; and the line ends their text meets.
const char* const PIECES_COMMENTS_HTML5[] = {
    "<!--", "-->", "<!-->", "-", ">", "\x82", "\x81", "\x9F\xE0", "\xFF", "\xFF\xA1", "\t", "\x01", "\n",
    " ", "  ", "abc", "<pre>", "</pre>", "<br>", "<td>", "<li>", "&nbsp;", "\x82\xA0\x82\xA2",
};

TEST(FastPath, AgreesWithThePlainLoopInHtml5Comments)
{
    ExpectGeneratedPagesAgree(0x636f'6d35ULL, PIECES_COMMENTS_HTML5,
                              sizeof PIECES_COMMENTS_HTML5 / sizeof PIECES_COMMENTS_HTML5[0], LAYOUT_HTML5);
}

// The same on the largest piece a vector holds: pages made only of the
// bytes that matter, one to 80 bytes long, in both modes.
TEST(FastPath, AgreesOnShortRunsOfTheBytesThatMatter)
{
    static const char ALPHABET[] = "<>&\" \t\n\r\xFF\xA0\xA1\x82\x81\x9F\xE0\xE3\xC3-!a;#/?='";
    CRandom random(0x6661'7374ULL);
    CConversionJob fast;
    CConversionJob plain;
    int failures = 0;
    for (int i = 0; i < 4000 && failures < 5; ++i) {
        std::string html;
        for (uint32_t n = 1 + random.Below(80); n > 0; --n)
            html += ALPHABET[random.Below(sizeof ALPHABET - 1)];
        for (int layout : {LAYOUT_CLASSIC, LAYOUT_HTML5}) {
            for (CConversionJob* job : {&fast, &plain}) {
                job->m_strEncoding = ENCODINGS[i % 2];
                job->m_bComment = (i / 2) % 2 != 0;
                job->m_nLayout = layout;
                job->m_nRuby = (i / 4) % 2 ? RUBY_PAREN : RUBY_BASE;
            }
            ExpectSameAsPlain(fast, plain, html,
                              std::string("encoding ") + ENCODINGS[i % 2] + " layout " + std::to_string(layout),
                              failures);
        }
    }
}

// The HTML5 layout's tags where the walk over their attributes decides the
// quote right behind a '=' at once, or leaves it to the whitespace rule, and
// its chunks where a line is joined or empty: each row shifted by 0 to 63
// bytes, in both modes, against the plain loop.
TEST(FastPath, AgreesOnTheHtml5TagAndChunkEdges)
{
    const std::string longName(62, 'a');  // the 63rd byte of the name is the '=' below
    const std::string rows[] = {
        "<a href=\"x>y\">t</a>z",
        "<a b = \"x>y\">t",
        "<a b=\t'x>y'>t",
        "<" + longName + "=\"x>y\">t",
        "<" + longName + "b=\"x>y\">t",
        "<" + std::string(15, 'a') + " c=\"x>\">t<" + std::string(16, 'a') + " c=\"x>\">u",
        "<a b=\"x\" =\"y>z\">t",
        "<a b=\"x\"=\"y>z\">t",
        "<a b=\"x\"\"y>z\">t",
        "<a b='x>\"y'>t<a b=\"x'>y\">u",
        "<a b=\n\"x>y\">t",
        "<a b=\"x\ny>z\">t",
        "<a b=\"x\n\ny>\">t",
        "<a b=\"x>",
        "<a b=",
        "<p>a\n\nb\n\n\n<pre>\n\nc\n</pre>\n",
        "<div\n>a</div\n\n>b",
    };
    CConversionJob fast;
    CConversionJob plain;
    int failures = 0;
    for (const std::string& row : rows) {
        for (unsigned shift = 0; shift < 64 && failures < 5; ++shift) {
            const std::string html = std::string(shift, 'p') + row;
            for (unsigned e = 0; e < 2; ++e) {
                for (CConversionJob* job : {&fast, &plain}) {
                    job->m_strEncoding = ENCODINGS[e];
                    job->m_nLayout = LAYOUT_HTML5;
                }
                ExpectSameAsPlain(fast, plain, html,
                                  "shift " + std::to_string(shift) + " encoding " + ENCODINGS[e], failures);
            }
        }
    }
}

// Converts each page behind prefix (and with a line behind it) in both
// modes, both layouts, a wide and a narrow page width, with comments
// dropped and written, with the engine's loop and the plain one.
void ExpectPagesAgreeUnderEachOption(const char* const* pages, size_t count, const std::string& prefix)
{
    CConversionJob fast;
    CConversionJob plain;
    int failures = 0;
    for (size_t k = 0; k < count; ++k) {
        for (unsigned i = 0; i < 16; ++i) {
            for (CConversionJob* job : {&fast, &plain}) {
                job->m_strEncoding = ENCODINGS[i % 2];
                job->m_nLayout = (i / 2) % 2 ? LAYOUT_HTML5 : LAYOUT_CLASSIC;
                job->m_nPageWidth = (i / 4) % 2 ? 7 : 78;
                job->m_bComment = i / 8 != 0;
            }
            ExpectSameAsPlain(fast, plain, prefix + pages[k] + "\nz",
                              std::string("encoding ") + ENCODINGS[i % 2] + ((i / 2) % 2 ? " HTML5" : "") +
                                  " width " + std::to_string(fast.m_nPageWidth) + (i / 8 ? " comments" : ""),
                              failures);
        }
    }
}

// A hard space is stored as the blank it becomes where the line holds no
// marker and no soft break is pending: next to the blank, TAB, soft break,
// reference, page's own soft break, lead byte and line end that may follow
// or precede it, under the HTML5 layout's trim and under centring, the same
// output as the plain loop, which stores its marker.
TEST(FastPath, AgreesWhereAHardSpaceIsWrittenAsABlank)
{
    static const char* const PAGES[] = {
        "a&nbsp; b", "a&nbsp;  b", "a&nbsp;\tb", "a&nbsp;&#32;b", "a&nbsp;&nbsp;b", "a &nbsp; b",
        "a&nbsp;\nb", "a\n&nbsp;b", "a&nbsp;\n\n b", "\x82\xa0&nbsp;\n\x82\xa0", "\x82\xa0\n&nbsp;\x82\xa0",
        "a&nbsp;\xff\xa1\x82\xa0", "\xff\xa0" "a&nbsp; b", "a&nbsp;</p>b", "<p>a&nbsp; </p>b", "a&#160; &#xa0; b",
        "<center>a&nbsp; b</center>", "<center>x\n&nbsp;y</center>", "<pre>a&nbsp; b\n</pre>",
        "<ul><li>&nbsp; a\n</ul>", "<script>s=\"a&nbsp; b\";</script>c&nbsp; d", "\xe3\x81\x82&nbsp;\n\xe3\x81\x82",
        "<td>a&nbsp;</td><td> b</td>", "a&nbsp;<br> b", "<!-- a&nbsp; b -->c", "a&nbsp;<b> c</b>",
        "a &nbsp;<span class=\"k\"> b</span>", "a&nbsp;<!-- x --> b",
    };
    ExpectPagesAgreeUnderEachOption(PAGES, sizeof PAGES / sizeof PAGES[0], "<p>");
}

// Around list items (nested and definition lists, under centring and the
// HTML5 layout's trim, behind soft breaks, in a script and in a comment),
// the same output as the plain loop. (Both loops share the tag actions: the
// items' indentation and markers themselves are pinned by the conversion
// table's rows.)
TEST(FastPath, AgreesWhereAListItemStartsItsLine)
{
    static const char* const PAGES[] = {
        "<ul><li>a<li> b\n<ol><li>c<li>d</ol></ul>", "<center><ul><li>a\n<li>&nbsp;b</ul></center>",
        "<center><ol><li>\x82\xa0<ol><li>x</ol></ol></center>", "<dl><dt>t<dd><ul><li>u</ul></dl>",
        "<ul>\n<li>\n\na\n</ul>", "<script>\"<ul><li>s\"</script><ul><li>t</ul>", "<ul><!-- <li>c --><li>d</ul>",
        "<ol><li><li><li><li><li><li><li><li><li><li>ten</ol>", "<ul><li>\"q\" r</ul>",
    };
    ExpectPagesAgreeUnderEachOption(PAGES, sizeof PAGES / sizeof PAGES[0], "<p>x\n");
}

// Where a line ends behind a page's own 0xFF (which the scanner pairs with
// the byte after it and the line's end reads as standing alone) and lead
// bytes, with a blank, a TAB, a soft break or the bytes of a marker at the
// end, before a line break, a cell, a list item, a paragraph or the file's
// end: the same output as the plain loop, whose soft breaks are markers in
// the line where the engine's are pending.
TEST(FastPath, AgreesWhereALineEndsBehindAPagesOwn0xFF)
{
    static const char* const PAGES[] = {
        "\xff\xfd\n<br>", "\xff\xfd\xfd\xfd\n<br>", "\xff\xfd\xfd\n<br>", "\xff\x81\t<br>", "\xff\n<p>x",
        "a\xff\xff\xa1<br>", "\xff\xfd \n<td>y", "<li>\xff\xfd\n<li>", "\x81\xff\xa1<br>", "\xff\xfd\xff\xa1<br>",
        "\xff\xfd&nbsp;\n<br>", "<!--\xff\xfd\n-->\n<br>", "\xff\xfd\n",
    };
    ExpectPagesAgreeUnderEachOption(PAGES, sizeof PAGES / sizeof PAGES[0], "<p>x\n");
    ExpectPagesAgreeUnderEachOption(PAGES, sizeof PAGES / sizeof PAGES[0], "");
}

// A run of text of every length around the blocks the scanner decides
// inline and the kernel behind them, ended by each kind of byte that needs a
// decision (a tag with and without attributes, a blank pair, a pair whose
// second byte is '<', a reference, a control byte, the chunk's end), in PRE
// and outside it, in both modes: the same output as the plain loop.
TEST(FastPath, AgreesWhereARunEndsInEachBlock)
{
    static const char* const ENDINGS[] = {
        "<em>x</em>", "<a href=\"y\">x</a>", "  x", "\x81<x", "\x82\xA0<b>", "&amp;x", "\tx", "", "<!-- c -->x", ">x",
    };
    static const char* const RUNS[] = {"a", "\x88\x9F", "\x82"};
    CConversionJob fast;
    CConversionJob plain;
    int failures = 0;
    for (const char* ending : ENDINGS) {
        for (const char* unit : RUNS) {
            for (size_t length = 1; length <= 70 && failures < 5; ++length) {
                std::string run;
                while (run.size() < length)
                    run += unit;
                for (unsigned i = 0; i < 8; ++i) {
                    const std::string html = std::string((i / 2) % 2 ? "<pre>" : "<p>") + "x " + run + ending + "\nz";
                    for (CConversionJob* job : {&fast, &plain}) {
                        job->m_strEncoding = ENCODINGS[i % 2];
                        job->m_nLayout = i / 4 ? LAYOUT_HTML5 : LAYOUT_CLASSIC;
                    }
                    ExpectSameAsPlain(fast, plain, html,
                                      std::string("encoding ") + ENCODINGS[i % 2] + (i / 4 ? " HTML5" : ""), failures);
                }
            }
        }
    }
}

// Each kernel against the rule it keeps: on random bytes (blanks, special
// bytes and plain ones) at every start offset of a 64-byte window, with the
// byte before the start a blank or not, and with blanks kept or not, the
// kernel passes exactly the bytes that need no decision, in whole blocks,
// and copies them unchanged.
TEST(FastPath, KernelsPassExactlyTheBytesThatNeedNoDecision)
{
    struct SKernel {
        const char* m_pszName;
        CopyTextBlocksFn m_pFn;
    };
    std::vector<SKernel> kernels;
#if defined(PELTO_X86_KERNELS)
    kernels.push_back({"SSE2", CopyTextBlocksSse2});
    if (KernelSetAvailable(EKernelSet::Avx2))
        kernels.push_back({"AVX2", CopyTextBlocksAvx2});
#endif
    static const unsigned char BYTES[] = {' ', ' ', 'a', 'b', 0x82, 0xFF, '<', '>', '&', '\t', 0x1F, 0x7F, '"', '!'};
    CRandom random(0x6b65'726eULL);
    for (const SKernel& kernel : kernels) {
        for (int round = 0; round < 300; ++round) {
            std::vector<unsigned char> source(160);
            for (unsigned char& c : source)
                c = random.Below(round % 2 ? 4 : 60) == 0 ? BYTES[random.Below(sizeof BYTES)] : static_cast<unsigned char>('c' + random.Below(20));
            for (size_t start = 0; start < 64; ++start) {
                for (int flags = 0; flags < 4; ++flags) {
                    const bool bKeepBlanks = (flags & 1) != 0;
                    std::vector<unsigned char> out(source.size() + 1, 0);
                    out[0] = (flags & 2) ? ' ' : 'z';  // the byte stored last
                    const size_t n = source.size() - start;
                    const size_t passed = kernel.m_pFn(source.data() + start, n, out.data() + 1, bKeepBlanks);
                    // The rule, byte by byte.
                    size_t expected = 0;
                    unsigned char last = out[0];
                    while (expected < n) {
                        const unsigned char c = source[start + expected];
                        if (IsScanSpecial(c) || (!bKeepBlanks && c == ' ' && last == ' '))
                            break;
                        last = c;
                        ++expected;
                    }
                    // The kernel stops at that byte, or, in whole blocks only,
                    // where less than a block of 16 is left before it.
                    ASSERT_TRUE(passed == expected || (passed < expected && passed % 16 == 0 && n - passed < 16))
                        << kernel.m_pszName << " start " << start << " flags " << flags << ": passed " << passed
                        << ", the rule " << expected << " of " << n;
                    ASSERT_TRUE(std::equal(out.begin() + 1, out.begin() + 1 + long(passed), source.begin() + long(start)))
                        << kernel.m_pszName << " start " << start;
                }
            }
        }
    }
}

// The skip over dropped text, the walk over a tag's attributes and the end
// of a quoted value (HTML5 layout) and the tag state at a line's end, each
// SSE2 kernel against its plain rule: random lines of the bytes that decide them
// and others, every length up to 80 (so that each meets every offset of a
// block and the bytes that fill none), both ways of treating a quote.
TEST(FastPath, SkipAndTagStateKernelsKeepTheirPlainRules)
{
#if defined(PELTO_X86_KERNELS)
    static const char BYTES[] = "<>&\"!abc \x81\xFF'";
    CRandom random(0x736b'6970ULL);
    for (int round = 0; round < 2000; ++round) {
        const size_t length = random.Below(81);
        std::string line;
        for (size_t i = 0; i < length; ++i)
            line += random.Below(round % 3 == 0 ? 3 : 12) == 0 ? BYTES[random.Below(sizeof BYTES - 1)] : 'x';
        const auto* p = reinterpret_cast<const unsigned char*>(line.c_str());
        for (bool bQuote : {false, true}) {
            ASSERT_EQ(FindBreakSse2(p, p + length, bQuote) - p, FindBreakPlain(p, p + length, bQuote) - p)
                << Escape(line) << " quote " << bQuote;
        }
        ASSERT_EQ(FindTagStopSse2(p, p + length) - p, FindTagStopPlain(p, p + length) - p) << Escape(line);
        for (const unsigned char quote : {'"', '\''}) {
            ASSERT_EQ(FindValueEndSse2(p, p + length, quote) - p, FindValueEndPlain(p, p + length, quote) - p)
                << Escape(line) << " quote " << quote;
        }
        // line[length] is the string's terminator, readable as the rule needs.
        ASSERT_EQ(TagStateBeforeSse2(line.c_str(), length), TagStateBeforePlain(line.c_str(), length)) << Escape(line);
        ASSERT_EQ(TagStateAtEnd(line.c_str(), length, true), TagStateAtEnd(line.c_str(), length, false))
            << Escape(line);
    }
#else
    GTEST_SKIP() << "no vector kernels in this build";
#endif
}

// The scanner runs the form of the process's kernel set (ctest runs this
// under each set): the plain rules alone in the plain set, else the vector
// kernels, the long runs passed by the AVX2 kernel in the avx2 set only.
TEST(FastPath, TheScannerRunsTheFormOfTheKernelSet)
{
    const EKernelSet set = ActiveKernelSet();
    CConversionJob job;
    EXPECT_EQ(job.m_bVectorScan, SCAN_KERNELS && set != EKernelSet::Plain) << KernelSetName(set);
#if defined(PELTO_X86_KERNELS)
    EXPECT_EQ(ChosenCopyTextBlocks(), set == EKernelSet::Avx2 ? CopyTextBlocksAvx2 : CopyTextBlocksSse2)
        << KernelSetName(set);
#endif
}

}  // namespace
