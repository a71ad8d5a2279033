// Encoding of numeric character references into Shift_JIS (code page 932)
// through the system's converter.

#include "encoding/ShiftJis.h"

#include <iconv.h>

namespace {

// Turns one code point at a time into one or two bytes of code page 932. A lookup that misses the
// header's cache comes to EncodeMissed, which turns away what can never be encoded and stores
// whatever Convert gives for the rest, a length of 0 included. Convert opens the converter at
// first need and checks its bytes against the range tests below.
const char CHARSET_NAME[] = "CP932";
const iconv_t CHARSET_NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

bool IsKana(unsigned char c)
{
    return c >= 0xA1 && c <= 0xDF;
}

bool IsEncodedLead(unsigned char c)
{
    return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
}

bool IsEncodedTrail(unsigned char c)
{
    return (c >= 0x40 && c <= 0x7E) || (c >= 0x80 && c <= 0xFC);
}

}  // namespace

CShiftJisEncoder::CShiftJisEncoder() : m_hConverter(nullptr), m_bOpenFailed(false), m_cache() {}

CShiftJisEncoder::~CShiftJisEncoder()
{
    if (m_hConverter)
        iconv_close(static_cast<iconv_t>(m_hConverter));
}

size_t CShiftJisEncoder::EncodeMissed(uint32_t codePoint, unsigned char* dest)
{
    // A code point that is never encoded is not cached: it leaves the slot
    // to the ones a page repeats.
    if (codePoint < 0xA1 || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    // Code points a multiple of 256 apart share a slot, so U+3142 overwrites U+3042 (both slot
    // 0x42). When Convert returns 0 the slot keeps its old bytes, which the zero length makes
    // meaningless.
    SCacheSlot& slot = m_cache[codePoint % CACHE_SLOTS];
    slot.m_nLength = static_cast<unsigned char>(Convert(codePoint, slot.m_bytes));
    slot.m_nCodePoint = codePoint;
    dest[0] = slot.m_bytes[0];
    dest[1] = slot.m_bytes[1];
    return slot.m_nLength;
}

size_t CShiftJisEncoder::Convert(uint32_t codePoint, unsigned char* dest)
{
    if (!m_hConverter) {
        if (m_bOpenFailed)
            return 0;
        iconv_t converter = iconv_open(CHARSET_NAME, "UTF-32LE");
        if (converter == CHARSET_NO_CONVERTER) {
            // Remembered so that later misses return 0 without trying to open it again.
            m_bOpenFailed = true;
            return 0;
        }
        m_hConverter = converter;
    }
    iconv_t converter = static_cast<iconv_t>(m_hConverter);

    // Lowest byte first, whatever the machine's byte order: U+3042 becomes 42 30 00 00.
    unsigned char source[4] = {
        static_cast<unsigned char>(codePoint), static_cast<unsigned char>(codePoint >> 8),
        static_cast<unsigned char>(codePoint >> 16), static_cast<unsigned char>(codePoint >> 24)};
    unsigned char out[8];
    char* in = reinterpret_cast<char*>(source);
    size_t inLeft = sizeof source;
    char* outPos = reinterpret_cast<char*>(out);
    size_t outLeft = sizeof out;
    const size_t result = iconv(converter, &in, &inLeft, &outPos, &outLeft);
    // Back to the initial state for the next character, whatever happened.
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (result == size_t(-1) || inLeft != 0)
        return 0;
    // U+3042 gives 82 A0, leaving outLeft at 6 and n at 2.
    const size_t n = sizeof out - outLeft;
    if (n == 1 && IsKana(out[0])) {
        dest[0] = out[0];
        return 1;
    }
    if (n == 2 && IsEncodedLead(out[0]) && IsEncodedTrail(out[1])) {
        dest[0] = out[0];
        dest[1] = out[1];
        return 2;
    }
    return 0;
}
