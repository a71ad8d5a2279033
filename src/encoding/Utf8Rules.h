#pragma once
// The Unicode mode's rules, all in this one file: what a character is (a
// UTF-8 sequence, never split), when a source line break between two
// characters disappears, how wide a character is on the page, and how a
// code point becomes bytes. Unicode properties come from ICU.

#include <cstddef>
#include <cstdint>

constexpr uint32_t UNICODE_REPLACEMENT = 0xFFFD;  // U+FFFD, for every ill-formed sequence
constexpr uint32_t UNICODE_MAX = 0x10FFFF;
constexpr uint32_t UNICODE_ZWSP = 0x200B;         // ZERO WIDTH SPACE: a soft break next to it vanishes

// Longest UTF-8 sequence, in bytes.
constexpr size_t UTF8_MAX_BYTES = 4;

// Writes the UTF-8 bytes of a code point (not a surrogate, at most
// UNICODE_MAX) to dest; returns their number (1 to 4).
inline size_t EncodeUtf8(uint32_t c, unsigned char* dest)
{
    if (c < 0x80) {
        dest[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        dest[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        dest[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        dest[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        dest[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        dest[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    dest[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    dest[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    dest[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    dest[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}

// The bullet of lists in the Unicode mode: U+30FB KATAKANA MIDDLE DOT, two
// columns wide like the Shift_JIS mode's.
constexpr char UTF8_BULLET[] = "\xE3\x83\xBB";

// What a byte does at the start of a sequence: how long the sequence is
// (0 when the byte can never start one: a continuation byte, C0, C1, F5-FF)
// and the range its second byte must lie in. The ranges leave out overlong
// forms (E0 80-9F, F0 80-8F), surrogates (ED A0-BF) and values above
// U+10FFFF (F4 90-BF); every later byte is a plain continuation, 80-BF.
struct SUtf8Lead {
    unsigned char m_nLength = 0;
    unsigned char m_nSecondLow = 0x80;
    unsigned char m_nSecondHigh = 0xBF;
};

struct SUtf8LeadTable {
    SUtf8Lead m_leads[256];

    constexpr SUtf8LeadTable() : m_leads()
    {
        for (int c = 0; c < 0x80; ++c)
            m_leads[c].m_nLength = 1;
        for (int c = 0xC2; c <= 0xDF; ++c)
            m_leads[c].m_nLength = 2;
        for (int c = 0xE0; c <= 0xEF; ++c)
            m_leads[c].m_nLength = 3;
        for (int c = 0xF0; c <= 0xF4; ++c)
            m_leads[c].m_nLength = 4;
        m_leads[0xE0].m_nSecondLow = 0xA0;
        m_leads[0xED].m_nSecondHigh = 0x9F;
        m_leads[0xF0].m_nSecondLow = 0x90;
        m_leads[0xF4].m_nSecondHigh = 0x8F;
    }
};

constexpr SUtf8LeadTable UTF8_LEADS;

constexpr bool IsUtf8Continuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// What the UTF-8 bytes at a position start.
enum EUtf8Step {
    UTF8_CHAR,        // a well-formed character
    UTF8_ILL_FORMED,  // an ill-formed sequence
    UTF8_CUT,         // the start of a well-formed character that the end of the text cuts
};

struct SUtf8Step {
    EUtf8Step m_nStep;
    uint32_t m_nCodePoint;  // the character, for UTF8_CHAR
    size_t m_nLength;       // bytes it takes (for UTF8_CUT: bytes there are)
};

// Reads the sequence at text (length > 0 bytes). An ill-formed sequence is
// as long as the longest start of a well-formed sequence found there (its
// maximal subpart), at least one byte, and stands for one U+FFFD: a broken
// character is one replacement, and the byte that broke it starts the next.
SUtf8Step ReadUtf8(const unsigned char* text, size_t length);

// The code point of the UTF-8 sequence at p (before end) and its length in
// len. An ill-formed or cut sequence gives U+FFFD and the length 1 (the text
// the engine sees is valid, so this only guards against misuse).
uint32_t DecodeUtf8(const unsigned char* p, const unsigned char* end, size_t& len);

// The code point of the character that ends just before pos, not looking
// before base (base < pos, base starts a character).
uint32_t LastUtf8Char(const unsigned char* base, const unsigned char* pos);

// Whether p[0], p[1], p[2] are a well-formed three-byte sequence (most
// characters of Chinese, Japanese and Korean text), and its code point.
inline bool ReadThreeByteUtf8(const unsigned char* p, uint32_t& c)
{
    if ((p[0] & 0xF0) != 0xE0)
        return false;
    const SUtf8Lead& lead = UTF8_LEADS.m_leads[p[0]];
    if (p[1] < lead.m_nSecondLow || p[1] > lead.m_nSecondHigh || !IsUtf8Continuation(p[2]))
        return false;
    c = (uint32_t(p[0] & 0x0F) << 12) | (uint32_t(p[1] & 0x3F) << 6) | (p[2] & 0x3Fu);
    return true;
}

// LastUtf8Char and DecodeUtf8 where the character is often ASCII or three
// bytes long: such a character is what both return for it, so it is taken
// without the call.
inline uint32_t LastUtf8CharOf(const unsigned char* base, const unsigned char* pos)
{
    if (pos[-1] < 0x80)
        return pos[-1];
    uint32_t c;
    if (pos - base >= 3 && ReadThreeByteUtf8(pos - 3, c))
        return c;
    return LastUtf8Char(base, pos);
}

inline uint32_t FirstUtf8CharOf(const unsigned char* p, const unsigned char* end)
{
    if (*p < 0x80)
        return *p;
    uint32_t c;
    if (end - p >= 3 && ReadThreeByteUtf8(p, c))
        return c;
    size_t len;
    return DecodeUtf8(p, end, len);
}

// A soft break vanishes between two wide characters: East Asian Width
// Fullwidth, Wide or Halfwidth (not Ambiguous), and not of the Hangul script
// (Korean separates its words with spaces).
bool IsWideForSoftBreak(uint32_t c);

// The blocks that hold most wide characters of running text, where every
// code point is wide for the rule (and two columns wide): hiragana,
// katakana, the CJK unified ideographs and the fullwidth forms of ASCII.
// IsWideForSoftBreak and Utf8CharColumns answer these without asking ICU;
// a test holds the ranges against ICU code point by code point.
constexpr bool IsCommonWideChar(uint32_t c)
{
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A1 && c <= 0x30FA) ||
           (c >= 0xFF01 && c <= 0xFF60);
}

// Whether a soft break between before and after vanishes: next to a ZERO
// WIDTH SPACE, or between two wide characters. after is 0 when no character
// follows it in the piece.
inline bool IsSoftBreakJoinerUtf8(uint32_t before, uint32_t after)
{
    if (before == UNICODE_ZWSP || after == UNICODE_ZWSP)
        return true;
    return before >= 0x80 && after >= 0x80 && IsWideForSoftBreak(before) && IsWideForSoftBreak(after);
}

// Columns a character takes on the page for centring: 2 for East Asian Width
// Wide or Fullwidth, 1 for every other character.
int Utf8CharColumns(uint32_t c);

// Columns of a piece of the line buffer in the Unicode mode: each marker
// (0xFF and the byte after it) counts 2, each character as Utf8CharColumns.
uint64_t Utf8LineColumns(const unsigned char* text, size_t length);
