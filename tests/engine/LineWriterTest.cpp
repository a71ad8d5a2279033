// Line ends written with their line in one piece (the plain CR LF output)
// against the same line ends written one by one (LF line ends, which go
// through the output encoder), and the look-up of tag names with an action.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "EngineTestUtil.h"

namespace {

// CR LF for every LF: what the piecewise output with LF line ends stands for.
std::string WithCrLf(const std::string& text)
{
    std::string result;
    for (char c : text) {
        if (c == '\n')
            result += '\r';
        result += c;
    }
    return result;
}

struct SLineEndCase {
    const char* m_pszName;
    const char* m_pszHtml;
};

// Blank lines and line ends behind lines of every kind: plain text, text
// ending in a soft break, a hard space, double-byte text on both sides of a
// source line break, indentation, and the modes in which the line is not
// written at once (centring, scripts, comments, preformatting).
const SLineEndCase LINE_END_CASES[] = {
    {"paragraph behind text", "a<p>b<p>c"},
    {"paragraphs in a row", "a<p><p><p>b"},
    {"paragraph behind a break", "a<br><p>b"},
    {"paragraph at the start", "<p>a"},
    {"paragraph behind a soft break", "a\n<p>b"},
    {"paragraph behind a blank", "a <p>b"},
    {"paragraph behind a hard space", "&nbsp;<p>b"},
    {"paragraph behind double-byte text", "\x82\xa0\n<p>\x82\xa2"},
    {"double-byte text across a soft break", "\x82\xa0\n\x82\xa2<p>\x82\xa4"},
    {"paragraph behind a lone 0xFF", "a\xff<p>b"},
    {"paragraph behind UTF-8 text", "\xe6\x97\xa5\n\xe6\x9c\xac<p>\xe8\xaa\x9e"},
    {"list opened and closed", "a<ul><li>b<li>c</ul>d"},
    {"nested lists", "<ol><li>a<ol><li>b</ol><li>c</ol><p>d"},
    {"definition list", "<dl><dt>a<dd>b\nc<p>d</dl>e"},
    {"centred lines", "<center>a<p>b</center><p>c"},
    {"script strings", "<script>\"a\"<p>\"b\"</script><p>c"},
    {"comment", "a<!-- b<p>c --><p>d"},
    {"preformatted", "<pre>a\n<p>b\n</pre><p>c"},
    {"rule and title", "<title>t</title>a<hr><p>b<hr>"},
    {"table cells", "<td>a</td><p></tr>b"},
};

struct SLineEndMode {
    const char* m_pszName;
    const char* m_pszEncoding;
    bool m_bComment;
};

const SLineEndMode LINE_END_MODES[] = {
    {"Shift_JIS mode", "shift_jis", false},
    {"Shift_JIS mode with comments", "shift_jis", true},
    {"Unicode mode", "utf-8", false},
    {"Unicode mode with comments", "utf-8", true},
};

}  // namespace

TEST(LineWriter, OneWriteAgreesWithTheWritesOneByOne)
{
    for (const SLineEndMode& mode : LINE_END_MODES) {
        // Both jobs carry their state from page to page, as in a batch.
        CConversionJob whole;
        CConversionJob piecewise;
        for (CConversionJob* job : {&whole, &piecewise}) {
            job->m_nPageWidth = 20;
            job->m_bScriptString = true;
            job->m_bComment = mode.m_bComment;
            job->m_strEncoding = mode.m_pszEncoding;
            job->m_strOutputEncoding = "auto";
        }
        whole.m_bLfLineEnds = false;
        piecewise.m_bLfLineEnds = true;
        for (const SLineEndCase& row : LINE_END_CASES) {
            const std::string expected = WithCrLf(ConvertWithJob(piecewise, row.m_pszHtml));
            const std::string actual = ConvertWithJob(whole, row.m_pszHtml);
            EXPECT_EQ(actual, expected) << mode.m_pszName << ", " << row.m_pszName << "\n html: "
                                        << Escape(row.m_pszHtml) << "\n expected: " << Escape(expected)
                                        << "\n actual:   " << Escape(actual);
            EXPECT_NE(actual.find("\r\n"), std::string::npos) << mode.m_pszName << ", " << row.m_pszName;
            EXPECT_EQ(whole.m_bLastDoubleByte, piecewise.m_bLastDoubleByte)
                << mode.m_pszName << ", " << row.m_pszName;
            EXPECT_EQ(whole.m_nLastChar, piecewise.m_nLastChar) << mode.m_pszName << ", " << row.m_pszName;
        }
    }
}

TEST(LineWriter, BlankLineWrittenWithItsLine)
{
    // The one-write path's own answers, for the cases where it writes one
    // line end or two.
    const struct {
        const char* m_pszHtml;
        const char* m_pszExpected;
    } rows[] = {
        {"a<p>b", "a\r\n\r\nb\r\n"},
        {"a<br><p>b", "a\r\n\r\nb\r\n"},
        {"a\n<p>b", "a \r\n\r\nb\r\n"},
        {"a<p><p>b", "a\r\n\r\nb\r\n"},
        {"<p>a", "a\r\n"},
        {"&nbsp;<p>b", " \r\n\r\nb\r\n"},
    };
    for (const auto& row : rows)
        EXPECT_EQ(ConvertHtml(row.m_pszHtml), row.m_pszExpected) << Escape(row.m_pszHtml);
}

TEST(TagLookUp, ExactlyTheNamesWithAnActionHoldASlot)
{
    const char* const names[] = {"br",   "p",     "body",  "head", "pre",  "/pre",  "center",
                                 "/center", "script", "/script", "hr", "title", "/title", "/td",
                                 "/tr",  "ol",    "/ol",   "ul",   "/ul",  "li",    "menu",
                                 "/menu", "dir",  "/dir",  "dl",   "/dl",  "dd",    "dt"};
    std::set<uint64_t> keys;
    for (const char* name : names) {
        uint64_t key = 0;
        for (int i = 0; name[i]; ++i)
            key |= uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
        EXPECT_EQ(TAG_SLOT_KEYS.m_keys[TagSlot(key)], key) << name;
        keys.insert(key);
    }
    // Every other name of up to three letters, digits or '/' finds a slot
    // that holds another name.
    const std::string alphabet = "abcdefghijklmnopqrstuvwxyz0123456789/";
    int checked = 0;
    for (size_t length = 1; length <= 3; ++length) {
        size_t count = 1;
        for (size_t i = 0; i < length; ++i)
            count *= alphabet.size();
        for (size_t n = 0; n < count; ++n) {
            uint64_t key = 0;
            for (size_t i = 0, rest = n; i < length; ++i, rest /= alphabet.size())
                key |= uint64_t(static_cast<unsigned char>(alphabet[rest % alphabet.size()])) << (8 * i);
            if (keys.count(key))
                continue;
            EXPECT_NE(TAG_SLOT_KEYS.m_keys[TagSlot(key)], key);
            ++checked;
        }
    }
    EXPECT_GT(checked, 50000);
}

TEST(LineWriter, LineThatFillsTheRoomExactlyThenLineEnds)
{
    // A rule that fills the line's room to its last byte, behind a line
    // that leaves the room for exactly that rule: the rule's line end goes
    // into the slack behind the room, and whatever follows (more line ends,
    // text, a list marker, indentation, a reference, a centred line) must
    // start in room of its own.
    const int32_t width = 5000;
    const size_t room = OUTPUT_ROOM + LINE_INITIAL_ROOM;
    const char* const tails[] = {
        "<br><br><br><br><br><br><br><br>y",
        "yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy",
        "<ul><li>y",
        "<ul><br>y",
        "&amp;y",
        "<center>y",
    };
    for (size_t before = room - width - 6; before <= room - width; ++before) {
        for (const char* tail : tails) {
            CConversionJob whole;
            CConversionJob piecewise;
            whole.m_nPageWidth = piecewise.m_nPageWidth = width;
            piecewise.m_bLfLineEnds = true;
            const std::string html = std::string(before, 'a') + "<br><hr>" + tail;
            const std::string expected = WithCrLf(ConvertWithJob(piecewise, html));
            const std::string actual = ConvertWithJob(whole, html);
            ASSERT_EQ(actual.size(), expected.size()) << before << " " << tail;
            EXPECT_TRUE(actual == expected) << before << " " << tail;
            EXPECT_EQ(actual.compare(before + 2, width + 2, std::string(width, '-') + "\r\n"), 0)
                << before << " " << tail;
        }
    }
}
