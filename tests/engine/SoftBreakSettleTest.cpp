// The line writer settles a pending soft break when the next byte is stored
// or the line ends; the rule it keeps is the conversion of the break's marker
// at the line's end. For lines ending in every kind of character, one to
// three breaks and every kind of next character (a marker is none: ahead of
// one the breaks are stored as markers by the callers), in both modes, the line as
// settled (with the next text behind it) must convert to the same bytes as
// the line with the breaks' markers.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "EngineTestUtil.h"

namespace {

const std::string SOFT_BREAK = "\xff\xa1";

// The conversion of a piece of line by the mode's markers rule.
std::string Convert(const std::string& line, bool bUnicode)
{
    std::string dest(line.size() + 1, '\0');
    const auto* source = reinterpret_cast<const unsigned char*>(line.data());
    auto* out = reinterpret_cast<unsigned char*>(dest.data());
    bool bLastDoubleByte = false;
    uint32_t lastChar = ' ';
    const size_t n = bUnicode ? ConvertMarkersUtf8(source, line.size(), out, lastChar)
                              : ConvertMarkers(source, line.size(), out, bLastDoubleByte);
    return dest.substr(0, n);
}

// What the writer's line holds after text, count pending breaks and the
// settling of them ahead of next (nothing: the line's end), with next stored
// behind; whether the breaks went in as markers is told in bMarkers.
std::string Settle(const std::string& text, unsigned count, const std::string& next, bool bUnicode,
                   bool bInline, bool& bMarkers)
{
    CLineWriter writer;
    writer.m_bUnicode = bUnicode;
    std::memcpy(writer.m_pCursor, text.data(), text.size());
    writer.m_pCursor += text.size();
    writer.m_nPendingBreaks = count;
    const auto* p = reinterpret_cast<const unsigned char*>(next.data());
    if (bInline && !bUnicode)
        writer.SettleBreaksIn<true>(p, p + next.size());
    else if (bInline)
        writer.SettleBreaksIn<false>(p, p + next.size());
    else
        writer.SettleBreaks(p, p + next.size());
    EXPECT_EQ(writer.m_nPendingBreaks, 0u);
    bMarkers = writer.m_bLineMarkers;
    return std::string(reinterpret_cast<const char*>(writer.m_pLineStart),
                       size_t(writer.m_pCursor - writer.m_pLineStart)) +
           next;
}

struct SModeCases {
    bool m_bUnicode;
    std::vector<std::string> m_texts;  // the line before the breaks
    std::vector<std::string> m_nexts;  // the text behind them
};

const SModeCases MODES[] = {
    // Shift_JIS: single bytes, a blank, pairs whose second byte is or is not
    // in the lead-byte range, half-width kana, a lead byte with a blank as
    // its partner, a lone lead byte (its partner taken by a script string's
    // quote), runs of lead bytes of both parities.
    {false,
     {"a", "a ", "\x82\xa0", "\x88\x9f", "x\x88\x9f\x88\x9f", "\xb1", "\x96 ", "\xc5\xf1", "\x81\x81\x81",
      "\x81\x81", "\x82\xa0 "},
     {"", "b", " b", "\x82\xa2", "\x88\x9f", "\xb2", "&"}},
    // UTF-8: ASCII, a blank, wide and narrow characters, ZERO WIDTH SPACE,
    // Hangul (not joined), a full-width form.
    {true,
     {"a", "a ", "\xe6\x97\xa5", "\xc3\xa9", "\xe2\x80\x8b", "\xea\xb0\x80", "\xef\xbc\x81"},
     {"", "b", " b", "\xe6\x9c\xac", "\xe2\x80\x8b", "\xea\xb0\x80", "\xc3\xa9"}},
};

}  // namespace

TEST(SoftBreakSettle, AgreesWithTheMarkersConversion)
{
    int failures = 0;
    int settled = 0;
    for (const SModeCases& mode : MODES) {
        for (const std::string& text : mode.m_texts) {
            for (unsigned count = 1; count <= 3; ++count) {
                std::string marked = text;
                for (unsigned i = 0; i < count; ++i)
                    marked += SOFT_BREAK;
                for (const std::string& next : mode.m_nexts) {
                    const std::string expected = Convert(marked + next, mode.m_bUnicode);
                    for (bool bInline : {false, true}) {
                        bool bMarkers = false;
                        const std::string line = Settle(text, count, next, mode.m_bUnicode, bInline, bMarkers);
                        const std::string actual = Convert(line, mode.m_bUnicode);
                        if (!bMarkers)
                            ++settled;
                        if (actual != expected && ++failures <= 20)
                            ADD_FAILURE() << (mode.m_bUnicode ? "UTF-8" : "Shift_JIS") << " text " << Escape(text)
                                          << " breaks " << count << " next " << Escape(next)
                                          << (bInline ? " (inline)" : "") << "\n expected " << Escape(expected)
                                          << "\n actual   " << Escape(actual);
                    }
                }
            }
        }
    }
    EXPECT_EQ(failures, 0);
    // Most cases take the settling itself, not the markers.
    EXPECT_GT(settled, 300);
}

// A lone lead byte takes the next byte as its partner, so the breaks behind
// it go in as markers, as they do on a line that holds a marker already.
TEST(SoftBreakSettle, MarkersWhereTheLineCannotSettle)
{
    bool bMarkers = false;
    Settle("\xc5\xf1", 1, "b", false, true, bMarkers);
    EXPECT_TRUE(bMarkers);
    Settle("a", 1, "b", false, true, bMarkers);
    EXPECT_FALSE(bMarkers);
}
