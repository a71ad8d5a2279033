#pragma once
// The Shift_JIS mode's rules, all in this one file: which byte starts a
// double-byte character, when a source line break between two characters
// disappears, and how a Unicode code point of a numeric character reference
// becomes bytes of code page 932. The Unicode mode's rules are in
// Utf8Rules.h.

#include <cstddef>
#include <cstdint>

// A lead byte: 0x80 to 0x9F or 0xE0 to 0xFF. The byte after it belongs to it,
// whatever its value. 0xA0 to 0xDF are single characters (half-width kana).
constexpr bool IsLeadByte(unsigned char c)
{
    return static_cast<unsigned char>(c - 0x80) < 0x20 || c >= 0xE0;
}

// How many bytes just before pos, but not before base, are lead bytes. Where
// base starts a character, pos starts one too exactly when this count is even:
// a lead byte takes the byte after it whatever that is, so a character starts
// behind every byte that is not a lead byte, and from there the lead bytes
// pair up.
inline size_t LeadRunBefore(const unsigned char* base, const unsigned char* pos)
{
    const unsigned char* p = pos;
    while (p > base && IsLeadByte(p[-1]))
        --p;
    return static_cast<size_t>(pos - p);
}

// Whether the character that ends just before pos is double-byte, where
// base (before pos) starts a character and leadRun is LeadRunBefore(base,
// pos): behind a lead byte it is (an even run is pairs; an odd one ends in
// a lone lead byte); behind any other byte, when an odd run of lead bytes
// precedes that byte, which is then a second byte.
inline bool EndsInDoubleByte(const unsigned char* base, const unsigned char* pos, size_t leadRun)
{
    return leadRun > 0 || (LeadRunBefore(base, pos - 1) & 1) != 0;
}

// A source line break (soft break) vanishes between two double-byte
// characters: when the character written before it was double-byte and the
// byte after it starts another one.
constexpr bool IsSoftBreakJoiner(bool bPrevDoubleByte, unsigned char next)
{
    return bPrevDoubleByte && IsLeadByte(next);
}

// The bullet of lists: the katakana middle dot, two columns wide.
constexpr char SJIS_BULLET[] = "\x81\x45";

// Longest encoding that CShiftJisEncoder::Encode produces, in bytes.
constexpr size_t CHARSET_MAX_BYTES = 4;

// Turns code points into bytes of the input encoding. The system converter is
// opened at the first use and kept until the encoder is destroyed, so one job
// opens it at most once.
class CShiftJisEncoder {
public:
    CShiftJisEncoder();
    ~CShiftJisEncoder();
    CShiftJisEncoder(const CShiftJisEncoder&) = delete;
    CShiftJisEncoder& operator=(const CShiftJisEncoder&) = delete;

    // Encodes a code point of 0xA1 or above into dest (room for
    // CHARSET_MAX_BYTES). Returns the number of bytes, or 0 when the encoding
    // has no such character, the code point is a surrogate or above 0x10FFFF,
    // or the result is not a single kana byte (0xA1-0xDF) or a lead byte
    // 0x81-0x9F/0xE0-0xFC with a trail byte 0x40-0x7E/0x80-0xFC.
    // A code point the cache holds costs a look into it and a copy.
    size_t Encode(uint32_t codePoint, unsigned char* dest)
    {
        const SCacheSlot& slot = m_cache[codePoint % CACHE_SLOTS];
        if (slot.m_nCodePoint != codePoint)
            return EncodeMissed(codePoint, dest);
        dest[0] = slot.m_bytes[0];
        dest[1] = slot.m_bytes[1];
        return slot.m_nLength;
    }

private:
    // Encode for a code point that its cache slot does not hold: settles
    // it and keeps the result in the slot. (An empty slot holds code point 0
    // with no bytes, which is Encode's answer for 0.)
    size_t EncodeMissed(uint32_t codePoint, unsigned char* dest);
    // Encode through the system converter, at most 2 bytes into dest.
    size_t Convert(uint32_t codePoint, unsigned char* dest);

    // Results of Encode by code point, for the references a page repeats:
    // the system converter costs far more than a look into this table.
    static constexpr size_t CACHE_SLOTS = 256;
    struct SCacheSlot {
        uint32_t m_nCodePoint;     // 0: empty (no code point below 0xA1 is encoded)
        unsigned char m_nLength;   // Encode's result
        unsigned char m_bytes[2];  // its bytes; both copied whatever the length
    };

    void* m_hConverter;  // the system converter (iconv_t); null until first used
    bool m_bOpenFailed;  // opening the converter failed; nothing is encoded
    SCacheSlot m_cache[CACHE_SLOTS];  // the last result in each slot, by code point modulo CACHE_SLOTS
};
