// The Unicode mode's character rules: UTF-8 sequences and the East Asian
// Width and script properties that decide soft breaks and columns (ICU).

#include "convert/Utf8Charset.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

uint32_t DecodeUtf8(const unsigned char* p, const unsigned char* end, size_t& len)
{
    len = 1;
    const unsigned char c = p[0];
    if (c < 0x80)
        return c;
    size_t n;
    uint32_t value;
    uint32_t min;
    if (c >= 0xC2 && c <= 0xDF) {
        n = 2;
        value = c & 0x1F;
        min = 0x80;
    } else if (c >= 0xE0 && c <= 0xEF) {
        n = 3;
        value = c & 0x0F;
        min = 0x800;
    } else if (c >= 0xF0 && c <= 0xF4) {
        n = 4;
        value = c & 0x07;
        min = 0x10000;
    } else {
        return UNICODE_REPLACEMENT;
    }
    if (size_t(end - p) < n)
        return UNICODE_REPLACEMENT;
    for (size_t i = 1; i < n; ++i) {
        if ((p[i] & 0xC0) != 0x80)
            return UNICODE_REPLACEMENT;
        value = (value << 6) | (p[i] & 0x3F);
    }
    if (value < min || value > UNICODE_MAX || (value >= 0xD800 && value <= 0xDFFF))
        return UNICODE_REPLACEMENT;
    len = n;
    return value;
}

uint32_t LastUtf8Char(const unsigned char* base, const unsigned char* pos)
{
    const unsigned char* start = pos - 1;
    while (start > base && pos - start < 4 && (*start & 0xC0) == 0x80)
        --start;
    size_t len;
    const uint32_t c = DecodeUtf8(start, pos, len);
    return start + len == pos ? c : UNICODE_REPLACEMENT;
}

bool IsWideForSoftBreak(uint32_t c)
{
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
            p += end - p >= 2 ? 2 : 1;
        } else {
            size_t len;
            columns += uint64_t(Utf8CharColumns(DecodeUtf8(p, end, len)));
            p += len;
        }
    }
    return columns;
}
