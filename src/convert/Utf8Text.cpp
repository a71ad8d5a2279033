// Whole-text UTF-8 checks in two stages: ASCII is passed over sixteen bytes
// at a time, and each sequence that starts with a byte 0x80 or above is
// measured by one small decoder. Counting and repairing share both stages,
// so the two can never disagree on what a sequence is.

#include "convert/Utf8Text.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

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

bool IsContinuation(unsigned char c)
{
    return (c & 0xC0) == 0x80;
}

// The first byte in [p, limit) that is 0x80 or above, or limit. Sixteen
// bytes are tested at a time where the processor has SSE2 (every x86-64
// does): the high bits of a block are its movemask. The rest byte by byte.
const unsigned char* SkipAscii(const unsigned char* p, const unsigned char* limit)
{
#if defined(__SSE2__)
    for (; limit - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(v);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
#endif
    while (p < limit && *p < 0x80)
        ++p;
    return p;
}

// Measures the sequence at p (p < limit, *p >= 0x80): its length when it is
// well-formed (bValid set), otherwise the length of its maximal subpart, the
// longest start of a well-formed sequence found there (at least one byte),
// which the U+FFFD substitution replaces as one.
size_t MeasureSequence(const unsigned char* p, const unsigned char* limit, bool& bValid)
{
    const SUtf8Lead& lead = UTF8_LEADS.m_leads[p[0]];
    const size_t left = size_t(limit - p);
    bValid = false;
    if (lead.m_nLength == 0 || left < 2 || p[1] < lead.m_nSecondLow || p[1] > lead.m_nSecondHigh)
        return 1;
    if (lead.m_nLength == 2) {
        bValid = true;
        return 2;
    }
    if (left < 3 || !IsContinuation(p[2]))
        return 2;
    if (lead.m_nLength == 3) {
        bValid = true;
        return 3;
    }
    if (left < 4 || !IsContinuation(p[3]))
        return 3;
    bValid = true;
    return 4;
}

// Walks data and calls visit(p, length, bValid) for every sequence that
// starts with a byte 0x80 or above, in order; ASCII is passed over.
template <typename FVisit>
void WalkUtf8(const unsigned char* data, size_t size, FVisit visit)
{
    const unsigned char* p = data;
    const unsigned char* const limit = data + size;
    for (;;) {
        p = SkipAscii(p, limit);
        if (p == limit)
            return;
        // Non-ASCII text comes in runs: stay in the decoder up to the next ASCII byte.
        do {
            bool bValid;
            const size_t length = MeasureSequence(p, limit, bValid);
            visit(p, length, bValid);
            p += length;
        } while (p < limit && *p >= 0x80);
    }
}

const char UTF8_REPLACEMENT[] = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

void CountUtf8(const unsigned char* data, size_t size, uint64_t& valid, uint64_t& invalid)
{
    uint64_t nValid = 0;
    uint64_t nInvalid = 0;
    WalkUtf8(data, size, [&](const unsigned char*, size_t, bool bValid) {
        nValid += bValid;
        nInvalid += !bValid;
    });
    valid = nValid;
    invalid = nInvalid;
}

void AppendRepairedUtf8(const unsigned char* data, size_t size, std::string& out)
{
    // Well-formed text between two faults is appended in one block.
    const unsigned char* runStart = data;
    WalkUtf8(data, size, [&](const unsigned char* p, size_t length, bool bValid) {
        if (bValid)
            return;
        out.append(reinterpret_cast<const char*>(runStart), size_t(p - runStart));
        out.append(UTF8_REPLACEMENT, sizeof UTF8_REPLACEMENT - 1);
        runStart = p + length;
    });
    out.append(reinterpret_cast<const char*>(runStart), size_t(data + size - runStart));
}
