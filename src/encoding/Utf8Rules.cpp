// The Unicode mode's character rules: UTF-8 sequences and the East Asian
// Width and script properties that decide soft breaks and columns (ICU).

#include "encoding/Utf8Rules.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

// Decodes UTF-8 and answers from the code points how wide a character is and whether it counts as
// wide for soft breaks. ReadUtf8 does the checking against the lead table; DecodeUtf8 reduces its
// three outcomes to a character or U+FFFD, and the backward read and the column count build on
// that. The width functions try the common ranges before asking ICU.
SUtf8Step ReadUtf8(const unsigned char* text, size_t length)
{
    const unsigned char first = text[0];
    if (first < 0x80)
        return {UTF8_CHAR, first, 1};
    const SUtf8Lead& lead = UTF8_LEADS.m_leads[first];
    if (lead.m_nLength == 0)
        return {UTF8_ILL_FORMED, 0, 1};
    // Keeps the lead's payload bits: for length 3 the mask is 0x0F, so E3 gives 3.
    uint32_t codePoint = first & (0x7Fu >> lead.m_nLength);
    unsigned char low = lead.m_nSecondLow;  // later bytes take 0x80-0xBF
    unsigned char high = lead.m_nSecondHigh;
    for (size_t i = 1; i < lead.m_nLength; ++i) {
        // Tested before text[i] is read; E3 81 alone is cut with length 2.
        if (i == length)
            return {UTF8_CUT, 0, i};
        const unsigned char next = text[i];
        // The offending byte is not counted: E3 41 gives length 1, and 41 is read next as a
        // character.
        if (next < low || next > high)
            return {UTF8_ILL_FORMED, 0, i};
        codePoint = (codePoint << 6) | (next & 0x3F);
        low = 0x80;
        high = 0xBF;
    }
    return {UTF8_CHAR, codePoint, lead.m_nLength};
}

uint32_t DecodeUtf8(const unsigned char* p, const unsigned char* end, size_t& len)
{
    const SUtf8Step step = ReadUtf8(p, size_t(end - p));
    if (step.m_nStep != UTF8_CHAR) {
        len = 1;
        return UNICODE_REPLACEMENT;
    }
    len = step.m_nLength;
    return step.m_nCodePoint;
}

uint32_t LastUtf8Char(const unsigned char* base, const unsigned char* pos)
{
    const unsigned char* start = pos - 1;
    // Steps back over at most three continuation bytes, the most a sequence can have.
    while (start > base && pos - start < 4 && (*start & 0xC0) == 0x80)
        --start;
    size_t len;
    const uint32_t c = DecodeUtf8(start, pos, len);
    // The sequence must end exactly at pos: for 41 82, start lands on 41 with length 1, so the
    // stray 82 gives U+FFFD.
    return start + len == pos ? c : UNICODE_REPLACEMENT;
}

bool IsWideForSoftBreak(uint32_t c)
{
    if (IsCommonWideChar(c))
        return true;
    // Halfwidth characters pass here although Utf8CharColumns gives them one column.
    const int width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
    if (width != U_EA_FULLWIDTH && width != U_EA_WIDE && width != U_EA_HALFWIDTH)
        return false;
    UErrorCode error = U_ZERO_ERROR;
    return uscript_getScript(static_cast<UChar32>(c), &error) != USCRIPT_HANGUL;
}

int Utf8CharColumns(uint32_t c)
{
    if (c < 0x80)
        return 1;
    if (IsCommonWideChar(c))
        return 2;
    const int width = u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_EAST_ASIAN_WIDTH);
    return width == U_EA_FULLWIDTH || width == U_EA_WIDE ? 2 : 1;
}

uint64_t Utf8LineColumns(const unsigned char* text, size_t length)
{
    const unsigned char* p = text;
    const unsigned char* const end = text + length;
    uint64_t columns = 0;
    while (p < end) {
        if (*p < 0x80) {
            ++columns;
            ++p;
        } else if (*p == 0xFF) {
            // A marker: the byte after it is part of it.
            columns += 2;
            // A marker byte at the very end advances by one, so p never passes end, yet still
            // counts two columns.
            p += end - p >= 2 ? 2 : 1;
        } else {
            size_t len;
            columns += uint64_t(Utf8CharColumns(DecodeUtf8(p, end, len)));
            p += len;
        }
    }
    return columns;
}
