// Links and images in the HTML5 layout: an image's alt text in its place
// under IMAGES_ALT, a link's target behind its text under LINKS_INLINE, its
// number there and the numbered targets at the end of the page under
// LINKS_REFS; all of it in the engine's loop and in the plain one alike,
// and nothing of it in the classic layout or under the defaults.

#include <gtest/gtest.h>

#include <string>

#include "EngineTestUtil.h"
#include "PlainConversion.h"

namespace {

struct SLinkRow {
    int m_nLinks;
    int m_nImages;
    std::string m_html;      // behind the HTML5 doctype
    std::string m_expected;  // in the HTML5 layout, UTF-8 input
};

constexpr int NONE = LINKS_NONE;
constexpr int INLINE = LINKS_INLINE;
constexpr int REFS = LINKS_REFS;
constexpr int ALT = IMAGES_ALT;
constexpr int NO_ALT = IMAGES_NONE;

// The engine's output and the plain loop's, which must be the same.
std::string Convert(const std::string& html, int links, int images, const char* encoding = "utf-8",
                    int layout = LAYOUT_AUTO)
{
    CConversionJob fast;
    CConversionJob plain;
    for (CConversionJob* job : {&fast, &plain}) {
        job->m_strEncoding = encoding;
        job->m_nLayout = layout;
        job->m_nLinks = links;
        job->m_nImages = images;
    }
    const std::string actual = ConvertInMemory(fast, html, false);
    EXPECT_EQ(Escape(actual), Escape(ConvertInMemory(plain, html, true))) << Escape(html);
    return actual;
}

const SLinkRow LINK_ROWS[] = {
    // Alt text in its place; nothing for an empty or missing alt; blanks
    // in it as one, references decoded; area as img.
    {NONE, ALT, "<p>a <img src=x.png alt=\"A cat\"> b", "a [A cat] b\r\n"},
    {NONE, ALT, "<p>a<img alt=''>b<img src=y>c<IMG ALT=Dog>", "abc[Dog]\r\n"},
    {NONE, ALT, "<p><img alt=\"  two\n  lines &amp; more&#33; \">", "[two lines & more!]\r\n"},
    {NONE, ALT, "<p><img alt=\"&nbsp;\">x", "x\r\n"},
    {NONE, ALT, "<map><area href=/n alt=North><area href=/s></map>", "[North]\r\n"},
    {NONE, ALT, "<pre><img alt=a>  b</pre>", "[a]  b\r\n\r\n"},
    {NONE, NO_ALT, "<p>a<img alt=cat>b", "ab\r\n"},
    // A hidden image, and one in a hidden part, a title, raw text or a
    // comment, writes nothing.
    {NONE, ALT, "<p>a<img alt=x hidden><span hidden><img alt=y></span><!-- <img alt=z> -->b",
     "ab\r\n"},
    {NONE, ALT, "<title>T<img alt=t></title><script>'<img alt=s>'</script><p>c", "<title:T>\r\n\r\nc\r\n"},
    // Inline: the target behind the text, as the page writes it, its
    // references decoded, blanks at either end gone.
    {INLINE, NONE, "<p>See <a href=\"/docs/a.html?x=1&amp;y=2\">the docs</a>.",
     "See the docs </docs/a.html?x=1&y=2>.\r\n"},
    {INLINE, NONE, "<p><a href=' http://example.com/&#x41; '>x</a>", "x <http://example.com/A>\r\n"},
    // The blanks and the line break behind the link's text go behind its
    // target, as one blank.
    {INLINE, NONE, "<p><a href=u>a </a>b <a href=v>c\n</a>d", "a <u> b c <v> d\r\n"},
    // Numbers behind the text, the list at the end behind a blank line;
    // the same URL twice has its first number.
    {REFS, NONE, "<p><a href=/a>one</a>, <a href=/b>two</a> and <a href=/a>one again</a>",
     "one[1], two[2] and one again[1]\r\n\r\n[1] /a\r\n[2] /b\r\n"},
    // javascript:, a bare '#' and an empty target get nothing, nor a link
    // whose text is its URL; an a without href is no link.
    {REFS, NONE,
     "<p><a href=\"javascript:void(0)\">j</a> <a href=\"JavaScript:x\">k</a> <a href=#>h</a> <a href=\"\">e</a> "
     "<a name=top>n</a> <a href=#sec>s</a>",
     "j k h e n s[1]\r\n\r\n[1] #sec\r\n"},
    {REFS, NONE, "<p><a href=\"http://example.com/\">http://example.com/</a> <a href=\"http://example.com/\">home</a>",
     "http://example.com/ home[1]\r\n\r\n[1] http://example.com/\r\n"},
    {INLINE, NONE, "<p><a href=\"http://example.com/\">\n http://example.com/ \n</a>!", "http://example.com/ !\r\n"},
    // Resolved against the page's first base with an href.
    {REFS, NONE,
     "<head><base target=_blank><base href=\"http://example.com/a/b/c\"><base href=\"http://other/\"></head>"
     "<p><a href=d>1</a> <a href=../e?q#f>2</a> <a href=/g>3</a> <a href=//h/i>4</a> <a href=?j>5</a> "
     "<a href=mailto:x@y>6</a>",
     "1[1] 2[2] 3[3] 4[4] 5[5] 6[6]\r\n\r\n[1] http://example.com/a/b/d\r\n[2] http://example.com/a/e?q#f\r\n"
     "[3] http://example.com/g\r\n[4] http://h/i\r\n[5] http://example.com/a/b/c?j\r\n[6] mailto:x@y\r\n"},
    // A link whose text is its URL as the page writes it, or resolved.
    {REFS, NONE, "<base href=\"http://example.com/\"><p><a href=x>x</a> <a href=y>http://example.com/y</a>",
     "x http://example.com/y\r\n"},
    // Links do not nest: an a ends the one open; /a without a link does
    // nothing; a link never closed ends with the page.
    {REFS, NONE, "<p><a href=/1>a<a href=/2>b</a>c</a>d<a href=/3>e",
     "a[1]b[2]cde[3]\r\n\r\n[1] /1\r\n[2] /2\r\n[3] /3\r\n"},
    {REFS, NONE, "<p><a href=/1>a<a name=x>b</a>", "a[1]b\r\n\r\n[1] /1\r\n"},
    // Across blocks and lines; inside pre the mark is written where the
    // text ends.
    {REFS, NONE, "<a href=/x><h1>Head</h1></a><p>tail", "Head\r\n\r\n[1]\r\n\r\ntail\r\n\r\n[1] /x\r\n"},
    {REFS, NONE, "<pre><a href=/p>a  </a>b</pre>", "a  [1]b\r\n\r\n[1] /p\r\n"},
    // An image in a link: its alt text is the link's text.
    {REFS, ALT, "<p><a href=/h><img alt=Home></a>", "[Home][1]\r\n\r\n[1] /h\r\n"},
    {REFS, NO_ALT, "<p><a href=/h><img alt=Home></a>", "[1]\r\n\r\n[1] /h\r\n"},
    // Nothing in a title, a hidden part, raw text or a comment is a link.
    {REFS, NONE,
     "<title><a href=/t>T</a></title><p><span hidden><a href=/h>h</a></span><script>'<a href=/s>'</script>"
     "<!-- <a href=/c> --><a href=/k>k</a>",
     "<title:T>\r\n\r\nk[1]\r\n\r\n[1] /k\r\n"},
    // The list ends the page outside its lists and centring.
    {REFS, NONE, "<ul><li><a href=/l>item</a>", "   \xE3\x83\xBBitem[1]\r\n\r\n[1] /l\r\n"},
    {NONE, NONE, "<p><a href=/x>a</a><img alt=b>", "a\r\n"},
};

}  // namespace

TEST(LinksAndImages, EachFormInTheHtml5Layout)
{
    for (const SLinkRow& row : LINK_ROWS) {
        const std::string html = "<!DOCTYPE html>" + row.m_html;
        EXPECT_EQ(Escape(Convert(html, row.m_nLinks, row.m_nImages)), Escape(row.m_expected)) << Escape(row.m_html);
    }
}

// Japanese text around the marks: a soft break between a wide character
// and the mark's ASCII is a blank, as between any such two; the alt text
// and the target are the page's bytes in the Shift_JIS mode, UTF-8 in the
// Unicode mode.
TEST(LinksAndImages, JapaneseTextAroundTheMarks)
{
    // あ い う in each encoding.
    const std::string sjisA = "\x82\xA0", sjisI = "\x82\xA2", sjisU = "\x82\xA4";
    const std::string utfA = "\xE3\x81\x82", utfI = "\xE3\x81\x84", utfU = "\xE3\x81\x86";
    struct Row {
        const char* m_pszEncoding;
        int m_nLinks;
        std::string m_html;
        std::string m_expected;
    };
    const Row rows[] = {
        // Between two wide characters a line break vanishes; behind the
        // mark it is a blank.
        {"shift_jis", REFS, "<p>" + sjisA + "\n" + sjisI + "<a href=/x>" + sjisU + "\n</a>" + sjisA,
         sjisA + sjisI + sjisU + "[1] " + sjisA + "\r\n\r\n[1] /x\r\n"},
        {"utf-8", REFS, "<p>" + utfA + "\n" + utfI + "<a href=/x>" + utfU + "\n</a>" + utfA,
         utfA + utfI + utfU + "[1] " + utfA + "\r\n\r\n[1] /x\r\n"},
        {"shift_jis", INLINE, "<p><a href=\"/" + sjisA + "?" + sjisI + "\">" + sjisU + "</a>",
         sjisU + " </" + sjisA + "?" + sjisI + ">\r\n"},
        {"utf-8", INLINE, "<p><a href=\"/" + utfA + "?&#12356;\">" + utfU + "</a>",
         utfU + " </" + utfA + "?" + utfI + ">\r\n"},
        // A numeric reference in the Shift_JIS mode: the character's
        // Shift_JIS bytes.
        {"shift_jis", NONE, "<p><img alt=\"" + sjisA + "&#12356;\">", "[" + sjisA + sjisI + "]\r\n"},
        {"utf-8", NONE, "<p><img alt=\"" + utfA + "\n" + utfI + "\">", "[" + utfA + " " + utfI + "]\r\n"},
        // A lead byte at the end of an alt text takes a blank as its partner.
        {"shift_jis", NONE, "<p><img alt=\"a\x82\">b", "[a\x82 ]b\r\n"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Escape(Convert("<!DOCTYPE html>" + row.m_html, row.m_nLinks, ALT, row.m_pszEncoding)),
                  Escape(row.m_expected))
            << row.m_pszEncoding << " " << Escape(row.m_html);
    }
}

// The classic layout ignores both options; under the defaults the HTML5
// layout writes links and images as it always did.
TEST(LinksAndImages, ClassicLayoutAndDefaultsWriteNoMarks)
{
    const std::string page =
        "<html><head><base href=\"http://example.com/\"><title>T</title></head><body>"
        "<p>a <a href=\"/x\">link</a> and <img src=i.png alt=\"an image\"> <a href=y>why</a>\n"
        "<area alt=map></body></html>\n";
    const std::string classic = "<title:T>\r\n\r\na link and why \r\n";
    EXPECT_EQ(Escape(Convert(page, REFS, ALT, "utf-8", LAYOUT_CLASSIC)), Escape(classic));
    EXPECT_EQ(Escape(Convert(page, INLINE, ALT, "shift_jis", LAYOUT_AUTO)), Escape(classic));
    EXPECT_EQ(Escape(Convert(page, NONE, NO_ALT, "utf-8", LAYOUT_CLASSIC)), Escape(classic));
    const std::string html5 = "<title:T>\r\n\r\na link and why\r\n";
    EXPECT_EQ(Escape(Convert(page, NONE, NO_ALT, "utf-8", LAYOUT_HTML5)), Escape(html5));
    EXPECT_EQ(Escape(Convert(page, NONE, NO_ALT, "shift_jis", LAYOUT_HTML5)), Escape(html5));
    EXPECT_EQ(Escape(Convert(page, REFS, ALT, "utf-8", LAYOUT_HTML5)),
              Escape("<title:T>\r\n\r\na link[1] and [an image] why[2] [map]\r\n\r\n[1] http://example.com/x\r\n"
                     "[2] http://example.com/y\r\n"));
}

// A job converts file after file: numbers, targets and the base URL start
// anew with each page.
TEST(LinksAndImages, EachPageNumbersAnew)
{
    CConversionJob job;
    job.m_nLayout = LAYOUT_HTML5;
    job.m_nLinks = REFS;
    EXPECT_EQ(Escape(ConvertInMemory(job, "<base href=http://a/><a href=b>1</a><a href=c>2</a>", false)),
              Escape("1[1]2[2]\r\n\r\n[1] http://a/b\r\n[2] http://a/c\r\n"));
    EXPECT_EQ(Escape(ConvertInMemory(job, "<a href=c>3</a><a href=/d>4", false)),
              Escape("3[1]4[2]\r\n\r\n[1] c\r\n[2] /d\r\n"));
}

// Every link's target carries the base URL: a page that names a base longer
// than URL_BASE_MAX keeps its targets as it writes them, so that its output
// stays in proportion to the page (20,000 bytes of base on each of 2,000
// links would be 40 MB).
TEST(LinksAndImages, ALongBaseIsNotCopiedIntoEveryTarget)
{
    const auto page = [](size_t baseLength, int links) {
        std::string html = "<!DOCTYPE html><base href=\"http://e/" + std::string(baseLength - 10, 'b') + "/\"><p>";
        for (int i = 0; i < links; ++i)
            html += "<a href=" + std::to_string(i) + ">t</a>";
        return html;
    };
    const std::string longPage = page(20000, 2000);
    for (const int mode : {INLINE, REFS}) {
        SConvertOptions options;
        options.m_nLinks = mode;
        EXPECT_LT(ConvertCounting(longPage, options), 2 * longPage.size()) << mode;
    }
    EXPECT_EQ(Escape(Convert(page(URL_BASE_MAX + 1, 2), REFS, NO_ALT)), Escape("t[1]t[2]\r\n\r\n[1] 0\r\n[2] 1\r\n"));
    const std::string longest = "http://e/" + std::string(URL_BASE_MAX - 10, 'b') + "/";
    EXPECT_EQ(Escape(Convert(page(URL_BASE_MAX, 1), INLINE, NO_ALT)), Escape("t <" + longest + "0>\r\n"));
}
