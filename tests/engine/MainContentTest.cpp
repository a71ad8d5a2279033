// The main-text form (CONTENT_MAIN): one small page per rule of the choice,
// each with the exact text it gives; CONTENT_ALL writes the whole page as
// it always has.

#include <gtest/gtest.h>

#include <string>

#include "EngineTestUtil.h"

namespace {

// Paragraphs long enough to count as prose.
const std::string P1 =
    "The council met on Tuesday evening to discuss the new bridge, which has been planned for years, "
    "and the members agreed that work should begin in the spring.";
const std::string P2 =
    "Residents who spoke at the meeting asked about traffic, noise and the cost of the project, and the "
    "engineers answered each question in turn.";
// In the row on hidden content this paragraph stands in a div with the hidden attribute, so its
// absence from the expected text is what that row checks. In the articleBody row it fills the
// rival block instead.
const std::string P3 =
    "A final vote is expected next month, after the budget committee has reviewed the figures and the "
    "contractors have sent in their offers.";
// A Japanese article's paragraphs: no blanks, full-width punctuation.
const std::string J1 =
    "市議会は火曜日の夜に新しい橋の計画について話し合い、春から工事を始めることで一致した。"
    "橋は長年の課題であり、多くの住民が完成を待ち望んでいる。";
// J1 and J2 hold only characters that take three bytes in UTF-8 and two in Shift_JIS. The size
// check in the last test divides their length by three, so keep ASCII out of them: three ASCII
// letters would already put its result off by one.
const std::string J2 =
    "会合では住民から交通量や騒音、費用についての質問が相次ぎ、技術者が一つずつ答えた。"
    "最終的な採決は来月に行われる見通しである。";

// Used by the row with the English note alone, where it adds to the Japanese text that the note's
// class must not outweigh.
const std::string J3 = "橋の完成は三年後を予定しており、その間は船による渡しが続けられる。";

// Nothing but links, so it serves both ways: beside a main part it has to vanish, while on a page
// of its own, or under CONTENT_ALL, it has to come out as the line "Home News Sport".
const std::string NAV = "<nav><a href=\"/\">Home</a> <a href=\"/news\">News</a> <a href=\"/sport\">Sport</a></nav>";

// The page and its result are whole strings, compared byte for byte, so a blank line too many
// fails a row just as a missing paragraph does.
struct SMainRow {
    const char* m_pszRule;
    std::string m_html;      // behind the HTML5 doctype
    std::string m_expected;  // under CONTENT_MAIN, UTF-8 input, CR LF
};

// Builds the usual expected text: each paragraph ends in CR LF, and an empty line stands between
// two of them but not behind the last. Lines({"a", "b"}) gives "a\r\n\r\nb\r\n". Text with list
// items, or with an empty line at its end, can't be written this way and is spelled out in its
// row.
std::string Lines(std::initializer_list<std::string> paragraphs)
{
    std::string text;
    for (const std::string& p : paragraphs) {
        // The text is empty only before the first paragraph, as each one adds at least its CR LF.
        if (!text.empty())
            text += "\r\n";
        text += p + "\r\n";
    }
    return text;
}

// The rows are put together from the strings above while the program starts, and that runs in the
// order of definition, so those strings have to stay above the table. Where a row expects the page
// whole, the nav or the list is in the expected text too; in the others, what was dropped shows
// only by its absence. In a new row, each + needs a std::string on one side, since two literals
// can't be added.
const SMainRow MAIN_ROWS[] = {
    {"a nav is dropped",
     "<title>Bridge</title><body>" + NAV + "<main><p>" + P1 + "</p><p>" + P2 + "</p></main></body>",
     Lines({"<title:Bridge>", P1, P2})},
    {"a header inside an article is kept, one outside it dropped",
     "<title>Bridge</title><body><header><a href=\"/\">Town News</a> <a href=\"/about\">About us</a></header>"
     "<article><header><h1>Work on the bridge to begin</h1></header><p>" + P1 + "</p><p>" + P2 +
         "</p></article><footer>Copyright Town News</footer></body>",
     Lines({"<title:Bridge>", "Work on the bridge to begin", P1, P2})},
    {"a link list is dropped by its density",
     "<title>Bridge</title><body><div><p>" + P1 + "</p><p>" + P2 + "</p><p>" + P3 +
         "</p><ul><li><a href=\"/a\">Another story about the river</a></li><li><a href=\"/b\">Weather for the "
         "weekend ahead</a></li><li><a href=\"/c\">Results of the school games</a></li></ul></div></body>",
     Lines({"<title:Bridge>", P1, P2, P3})},
    {"a Japanese article without any hint is found by its text",
     "<title>橋</title><body><div><a href=\"/\">ホーム</a> <a href=\"/n\">ニュース</a> <a href=\"/s\">スポーツ</a>"
     "</div><div><p>" + J1 + "</p><p>" + J2 + "</p></div><div><a href=\"/x\">関連記事</a> <a href=\"/y\">"
     "人気の記事</a></div></body>",
     Lines({"<title:橋>", J1, J2})},
    {"a page without a main part is kept whole",
     "<title>Index</title><body><h1>Index</h1><ul><li><a href=\"/a\">First page</a></li><li><a href=\"/b\">"
     "Second page</a></li></ul><p>Last changed in May.</p></body>",
     "<title:Index>\r\n\r\nIndex\r\n\r\n   ・First page\r\n   ・Second page\r\n\r\nLast changed in May.\r\n\r\n"},
    {"a page of furniture alone is kept whole, never empty",
     "<title>Menu</title><body>" + NAV + "</body>", "<title:Menu>\r\n\r\nHome News Sport\r\n"},
    {"nested articles are kept with the outer one",
     "<title>Bridge</title><body>" + NAV + "<article><h1>The bridge</h1><p>" + P1 +
         "</p><article><h2>A reader writes</h2><p>" + P2 + "</p></article><p>" + P3 + "</p></article></body>",
     Lines({"<title:Bridge>", "The bridge", P1, "A reader writes", P2, P3})},
    {"a comment section after the article is dropped",
     "<title>Bridge</title><body><article><p>" + P1 + "</p><p>" + P2 + "</p><p>" + P3 +
         "</p></article><section id=\"comments\"><h2>Comments</h2><div class=\"comment\"><p>I live next to "
         "the river, and I think the bridge is a fine idea.</p></div></section></body>",
     Lines({"<title:Bridge>", P1, P2, P3})},
    {"hidden content is still dropped",
     "<title>Bridge</title><body><main><p>" + P1 + "</p><div hidden><p>" + P3 +
         "</p></div><p style=\"display: none\">Secret words.</p><p>" + P2 + "</p></main></body>",
     Lines({"<title:Bridge>", P1, P2})},
    {"a content word in a note's class does not outweigh the Japanese text around it",
     "<title>橋</title><body><div><a href=\"/\">ホーム</a> <a href=\"/n\">ニュース</a></div><div><p>" + J1 +
         "</p><p>" + J2 + "</p><p>" + J3 + "</p><div class=\"tip\"><div class=\"notetext\"><p>Names with "
         "blanks are written in quotes, as in 'Sheet two'.</p></div></div></div></body>",
     Lines({"<title:橋>", J1, J2, J3, "Names with blanks are written in quotes, as in 'Sheet two'."})},
    {"sidebar words in a class drop the block",
     "<title>Bridge</title><body><div class=\"post-body\"><p>" + P1 + "</p><p>" + P2 +
         "</p></div><div class=\"sidebar\"><p>Subscribe to our letters, and you will never miss a story, "
         "or so we say.</p></div></body>",
     Lines({"<title:Bridge>", P1, P2})},
    {"in a main element, a share box of links is dropped",
     "<title>Bridge</title><body><main><div class=\"share-box\"><h3>Share this:</h3><ul><li><a href=\"/f\">"
     "<span>Facebook</span></a></li><li><a href=\"/t\"><span>Twitter</span></a></li><li><a href=\"/e\">"
     "<span>Email</span></a></li></ul></div><p>" + P1 + "</p><p>" + P2 + "</p><p>" + P3 + "</p></main></body>",
     Lines({"<title:Bridge>", P1, P2, P3})},
    {"a figure and its caption are left out, a figure of a quote kept with its caption",
     "<title>Bridge</title><body><article><p>" + P1 + "</p><figure><img src=\"b.jpg\" alt=\"\"><figcaption>The "
     "old bridge, seen from the river. Photo: Town News</figcaption></figure><p>" + P2 + "</p><figure>"
     "<blockquote>We waited long enough.</blockquote><figcaption>A resident</figcaption></figure><p>" + P3 +
         "</p></article></body>",
     Lines({"<title:Bridge>", P1, P2, "We waited long enough.", "A resident", P3})},
    {"a heading that repeats the title is left out, a short one at the title's end kept",
     "<title>Work on the bridge to begin - Town News</title><body><article><h1>Work on the bridge to begin</h1><p>" +
         P1 + "</p><h2>Town News</h2><p>" + P2 + "</p></article></body>",
     Lines({"<title:Work on the bridge to begin - Town News>", P1, "Town News", P2})},
    {"a short articleBody is taken over a longer block of other stories beside it",
     "<title>Bridge</title><body><div itemprop=\"articleBody\"><p>" + P1 + "</p><p>" + P2 +
         "</p></div><div class=\"latest\"><p>" + P3 + "</p><p>" + P3 + " Again, later.</p><p>" + P3 +
         " Once more, then.</p><p>" + P1 + " Also.</p><p>" + P2 + " Too.</p></div></body>",
     Lines({"<title:Bridge>", P1, P2})},
    {"a header of links in a main element that wraps the page is dropped, a header of a heading kept",
     "<title>Bridge</title><body><main><header><ul><li><a href=\"/\">Home</a></li><li><a href=\"/w\">World"
     "</a></li><li><a href=\"/s\">Sport</a></li></ul></header><header><h1>Work on the bridge to begin</h1>"
     "</header><p>" + P1 + "</p><p>" + P2 + "</p><p>" + P3 + "</p></main></body>",
     Lines({"<title:Bridge>", "Work on the bridge to begin", P1, P2, P3})},
};

class MainContent : public testing::TestWithParam<SMainRow> {};

// Runs once for each row. The doctype is put in front here, so a row must not bring its own.
TEST_P(MainContent, KeepsTheMainText)
{
    const SMainRow& row = GetParam();
    SConvertOptions options;
    options.m_strEncoding = "utf-8";
    options.m_nContent = CONTENT_MAIN;
    // The rule is added to the message because the test's own name carries just the row's index.
    EXPECT_EQ(ConvertHtml("<!DOCTYPE html>" + row.m_html, options), row.m_expected) << row.m_pszRule;
}

// The cases are numbered by their place in the table, so a row put in the middle changes the
// numbers of those behind it, which matters to anyone who filters by test name.
INSTANTIATE_TEST_SUITE_P(Rules, MainContent, testing::ValuesIn(MAIN_ROWS));

TEST(MainContentForm, AllIsTheWholeTextAsEver)
{
    SConvertOptions options;
    options.m_strEncoding = "utf-8";
    options.m_nContent = CONTENT_ALL;
    // Holds the nav and the footer beside a main element, the parts that the rows above expect to
    // lose.
    const std::string html = "<!DOCTYPE html><title>Bridge</title><body>" + NAV + "<main><p>" + P1 + "</p></main>" +
                             "<footer>Copyright</footer></body>";
    EXPECT_EQ(ConvertHtml(html, options), Lines({"<title:Bridge>", "Home News Sport", P1, "Copyright"}));
    // Only the encoding is set in the second call, so this pins CONTENT_ALL as what a caller gets
    // who doesn't choose a form.
    EXPECT_EQ(ConvertHtml(html, options), ConvertHtml(html, SConvertOptions{.m_strEncoding = "utf-8"}));
}

TEST(MainContentForm, TakesTheHtml5LayoutAndTheOutputsEncodingAndLineEnds)
{
    // The classic layout has no main-text form: the HTML5 layout's blocks
    // are read. The chosen text is written as the output asks: LF line
    // ends, Shift_JIS.
    SConvertOptions options;
    options.m_strEncoding = "utf-8";
    options.m_nContent = CONTENT_MAIN;
    options.m_nLayout = LAYOUT_CLASSIC;
    options.m_bLfLineEnds = true;
    options.m_strOutputEncoding = "shift_jis";
    // There is no doctype here, unlike in the rows, so neither the page nor the options ask for
    // the HTML5 layout.
    const std::string html = "<title>橋</title><body><div><a href=\"/\">ホーム</a> <a href=\"/n\">ニュース</a></div>"
                             "<main><p>" + J1 + "</p><p>" + J2 + "</p></main></body>";
    // A copy that differs in the output encoding alone, so that the two results hold the same text
    // and their sizes can be compared below.
    SConvertOptions utf8 = options;
    utf8.m_strOutputEncoding = "utf-8";
    // Lines() writes CR LF, so the LF text is spelled out.
    EXPECT_EQ(ConvertHtml(html, utf8), "<title:橋>\n\n" + J1 + "\n\n" + J2 + "\n");
    const std::string sjis = ConvertHtml(html, options);
    // Ten bytes: seven for "<title:", two for the character 橋 in Shift_JIS, and one for the '>'.
    EXPECT_EQ(sjis.substr(0, 10), "<title:\x8b\xb4>");
    // A search by byte is enough, since 0x0D can't be the second byte of a Shift_JIS character.
    EXPECT_EQ(sjis.find("\r"), std::string::npos);
    // Each Japanese character shrinks from three bytes to two, so the text loses one byte for each
    // of them. Their number is the UTF-8 length of both paragraphs plus 3 for the title's one
    // character, divided by three; the ASCII bytes and line ends are the same size in both
    // encodings.
    EXPECT_EQ(sjis.size(), ConvertHtml(html, utf8).size() - (J1.size() + J2.size() + 3) / 3);
}

}  // namespace
