// Whole-text UTF-8 checks in two stages. The first decides, with AVX2 (the
// avx2 kernel set), whether a chunk of text is made of whole well-formed
// sequences, and counts the lead bytes of one that is. The second walks a
// chunk that is not: ASCII is passed over (sixteen bytes at a time in the
// sse2 and avx2 sets, byte by byte in the plain one), and each sequence that
// starts with a byte 0x80 or above is measured by one small decoder. The
// second stage alone is the fallback and the reference: the first only ever
// passes over text the second would find no fault in. Counting and repairing
// share both stages, so the two can never disagree on what a sequence is.

#include "encoding/Utf8Text.h"

#include <cstring>

#include "encoding/Utf8Rules.h"
#include "platform/KernelChoice.h"

#if defined(PELTO_X86_KERNELS)
#include <immintrin.h>
#endif

namespace {

// The plain rule of the ASCII skip: the first byte in [p, limit) that is
// 0x80 or above, or limit.
inline const unsigned char* SkipAsciiPlain(const unsigned char* p, const unsigned char* limit)
{
    while (p < limit && *p < 0x80)
        ++p;
    return p;
}

#if defined(PELTO_X86_KERNELS)
// SkipAsciiPlain sixteen bytes at a time: the high bits of a block are its
// movemask. The bytes that fill no block by the plain rule.
inline const unsigned char* SkipAsciiSse2(const unsigned char* p, const unsigned char* limit)
{
    for (; limit - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(v);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
    return SkipAsciiPlain(p, limit);
}
#endif

// The ASCII skip of a walk: the SSE2 kernel (bVector) or the plain rule.
template <bool bVector>
inline const unsigned char* SkipAscii(const unsigned char* p, const unsigned char* limit)
{
#if defined(PELTO_X86_KERNELS)
    if constexpr (bVector)
        return SkipAsciiSse2(p, limit);
#endif
    return SkipAsciiPlain(p, limit);
}

// Measures the sequence at p (p < limit, *p >= 0x80): its length when it is
// well-formed (bValid set), otherwise the length of its maximal subpart, the
// longest start of a well-formed sequence found there (at least one byte),
// which the U+FFFD substitution replaces as one. Inline: it is the walk's
// inner loop.
inline size_t MeasureSequence(const unsigned char* p, const unsigned char* limit, bool& bValid)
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
    if (left < 3 || !IsUtf8Continuation(p[2]))
        return 2;
    if (lead.m_nLength == 3) {
        bValid = true;
        return 3;
    }
    if (left < 4 || !IsUtf8Continuation(p[3]))
        return 3;
    bValid = true;
    return 4;
}

// Walks from p, which starts a unit (a sequence, an ASCII byte or a maximal
// subpart), and calls visit(p, length, bValid) for every sequence that
// starts with a byte 0x80 or above, in order; ASCII is passed over. Stops at
// stop, or past it when the last sequence runs on (sequences are measured up
// to limit), and returns where it stopped: the start of the next unit.
// bVector: ASCII is passed over by the SSE2 kernel. Inline, so that the
// counters of the visit stay in registers.
template <bool bVector, typename FVisit>
inline const unsigned char* WalkUtf8(const unsigned char* p, const unsigned char* stop,
                                     const unsigned char* limit, FVisit visit)
{
    while (p < stop) {
        p = SkipAscii<bVector>(p, stop);
        // Non-ASCII text comes in runs: stay in the decoder up to the next ASCII byte.
        while (p < stop && *p >= 0x80) {
            bool bValid;
            const size_t length = MeasureSequence(p, limit, bValid);
            visit(p, length, bValid);
            p += length;
        }
    }
    return p;
}

#if defined(PELTO_X86_KERNELS)

// The first stage classifies each byte together with the byte before it.
// Every fault two bytes can show falls in one of these classes, and each
// class is a product of three sets of nibbles: the previous byte's high
// nibble, its low nibble and the current byte's high nibble. Three 16-entry
// tables, looked up by those nibbles and ANDed, leave set exactly the
// classes a pair belongs to.
constexpr unsigned char PAIR_TOO_SHORT = 1 << 0;     // a lead (C0-FF) not followed by a continuation
constexpr unsigned char PAIR_TOO_LONG = 1 << 1;      // ASCII followed by a continuation
constexpr unsigned char PAIR_OVERLONG_2 = 1 << 2;    // C0 or C1 and a continuation: an overlong two-byte form
constexpr unsigned char PAIR_OVERLONG_3 = 1 << 3;    // E0 80-9F: an overlong three-byte form
constexpr unsigned char PAIR_SURROGATE = 1 << 4;     // ED A0-BF: a surrogate
constexpr unsigned char PAIR_OVERLONG_4 = 1 << 5;    // F0 80-8F (overlong), and F5-FF 80-8F (no lead)
constexpr unsigned char PAIR_TOO_LARGE = 1 << 6;     // F4 90-BF (above U+10FFFF), and F5-FF 90-BF (no lead)
constexpr unsigned char PAIR_TWO_CONTINUATIONS = 1 << 7;  // no fault where a continuation is required

// A set of nibbles, first to last, as a mask of 16 bits.
constexpr uint16_t Nibbles(unsigned first, unsigned last)
{
    uint16_t mask = 0;
    for (unsigned n = first; n <= last; ++n)
        mask = uint16_t(mask | 1u << n);
    return mask;
}

// The high nibbles of the kinds of byte the rules speak of.
constexpr uint16_t NIBBLES_ALL = 0xFFFF;
constexpr uint16_t NIBBLES_ASCII = Nibbles(0x0, 0x7);         // 00-7F
constexpr uint16_t NIBBLES_CONTINUATION = Nibbles(0x8, 0xB);  // 80-BF, as IsUtf8Continuation
constexpr uint16_t NIBBLES_LEAD = Nibbles(0xC, 0xF);          // C0-FF, leads good or bad

struct SPairRule {
    unsigned char m_nClass;  // one PAIR_ bit
    uint16_t m_prevHigh;     // the high nibbles of the previous byte the class takes
    uint16_t m_prevLow;      // the low nibbles of the previous byte
    uint16_t m_curHigh;      // the high nibbles of the current byte
};

constexpr SPairRule PAIR_RULES[] = {
    {PAIR_TOO_SHORT, NIBBLES_LEAD, NIBBLES_ALL, NIBBLES_ASCII | NIBBLES_LEAD},
    {PAIR_TOO_LONG, NIBBLES_ASCII, NIBBLES_ALL, NIBBLES_CONTINUATION},
    {PAIR_OVERLONG_2, Nibbles(0xC, 0xC), Nibbles(0x0, 0x1), NIBBLES_CONTINUATION},
    {PAIR_OVERLONG_3, Nibbles(0xE, 0xE), Nibbles(0x0, 0x0), Nibbles(0x8, 0x9)},
    {PAIR_SURROGATE, Nibbles(0xE, 0xE), Nibbles(0xD, 0xD), Nibbles(0xA, 0xB)},
    {PAIR_OVERLONG_4, Nibbles(0xF, 0xF), Nibbles(0x0, 0x0) | Nibbles(0x5, 0xF), Nibbles(0x8, 0x8)},
    {PAIR_TOO_LARGE, Nibbles(0xF, 0xF), Nibbles(0x4, 0xF), Nibbles(0x9, 0xB)},
    {PAIR_TWO_CONTINUATIONS, NIBBLES_CONTINUATION, NIBBLES_ALL, NIBBLES_CONTINUATION},
};

// The three tables, each entry the classes whose set holds that nibble.
struct SPairTables {
    unsigned char m_prevHigh[16];
    unsigned char m_prevLow[16];
    unsigned char m_curHigh[16];

    constexpr SPairTables() : m_prevHigh(), m_prevLow(), m_curHigh()
    {
        for (const SPairRule& rule : PAIR_RULES) {
            for (unsigned n = 0; n < 16; ++n) {
                if (rule.m_prevHigh >> n & 1)
                    m_prevHigh[n] |= rule.m_nClass;
                if (rule.m_prevLow >> n & 1)
                    m_prevLow[n] |= rule.m_nClass;
                if (rule.m_curHigh >> n & 1)
                    m_curHigh[n] |= rule.m_nClass;
            }
        }
    }
};

constexpr SPairTables PAIR_TABLES;

constexpr bool EachRuleHasItsOwnClass()
{
    unsigned seen = 0;
    for (const SPairRule& rule : PAIR_RULES) {
        if ((seen & rule.m_nClass) != 0 || rule.m_nClass == 0 || (rule.m_nClass & (rule.m_nClass - 1)) != 0)
            return false;
        seen |= rule.m_nClass;
    }
    return true;
}
// Two rules sharing a bit would fire on the products across them too.
static_assert(EachRuleHasItsOwnClass());

#define UTF8_AVX2_TARGET __attribute__((target("avx2,popcnt")))

UTF8_AVX2_TARGET inline __m256i BroadcastTable(const unsigned char (&table)[16])
{
    return _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(table)));
}

// The faults of the 32 bytes of input, previous being the 32 bytes before:
// the classes of each byte with the one before it, and the rule that the
// second and third bytes after a three- or four-byte lead (E0-FF two or F0-FF
// three bytes back) are continuations. A pair of continuations is a fault
// exactly where no such lead requires the second one, so that class bit is
// flipped where one does; a continuation that is required but missing is
// then left as a fault too. Any bit left set is a fault.
UTF8_AVX2_TARGET inline __m256i StepFaults(__m256i input, __m256i previous, __m256i prevHighTable,
                                           __m256i prevLowTable, __m256i curHighTable)
{
    // The last 16 bytes of previous and the first 16 of input: shifting
    // each lane against this puts the bytes 1, 2 and 3 places back in line.
    const __m256i across = _mm256_permute2x128_si256(previous, input, 0x21);
    const __m256i back1 = _mm256_alignr_epi8(input, across, 15);
    const __m256i back2 = _mm256_alignr_epi8(input, across, 14);
    const __m256i back3 = _mm256_alignr_epi8(input, across, 13);

    const __m256i lowNibble = _mm256_set1_epi8(0x0F);
    const __m256i prevHigh =
        _mm256_shuffle_epi8(prevHighTable, _mm256_and_si256(_mm256_srli_epi16(back1, 4), lowNibble));
    const __m256i prevLow = _mm256_shuffle_epi8(prevLowTable, _mm256_and_si256(back1, lowNibble));
    const __m256i curHigh =
        _mm256_shuffle_epi8(curHighTable, _mm256_and_si256(_mm256_srli_epi16(input, 4), lowNibble));
    const __m256i pairs = _mm256_and_si256(_mm256_and_si256(prevHigh, prevLow), curHigh);

    // The saturating subtraction leaves the high bit set exactly for E0-FF
    // (two back) and F0-FF (three back).
    const __m256i thirdByte = _mm256_subs_epu8(back2, _mm256_set1_epi8(char(0xE0 - 0x80)));
    const __m256i fourthByte = _mm256_subs_epu8(back3, _mm256_set1_epi8(char(0xF0 - 0x80)));
    const __m256i required =
        _mm256_and_si256(_mm256_or_si256(thirdByte, fourthByte), _mm256_set1_epi8(char(PAIR_TWO_CONTINUATIONS)));
    return _mm256_xor_si256(pairs, required);
}

// The state of IsWellFormedAvx2 from one step of 32 bytes to the next.
struct SUtf8CheckState {
    __m256i m_previous;    // the 32 bytes of the step before
    __m256i m_unfinished;  // nonzero when the step before ends inside a sequence
    __m256i m_faults;      // any bit set: a fault
    uint64_t m_nLeads;     // bytes C0-FF seen
};

// One step of IsWellFormedAvx2 over the 32 bytes of input.
UTF8_AVX2_TARGET inline void CheckStep(__m256i input, SUtf8CheckState& state, __m256i prevHighTable,
                                       __m256i prevLowTable, __m256i curHighTable, __m256i unfinishedAbove)
{
    const unsigned highBits = unsigned(_mm256_movemask_epi8(input));
    if (highBits == 0) {
        // ASCII: a fault only when the step before left a sequence unfinished.
        state.m_faults = _mm256_or_si256(state.m_faults, state.m_unfinished);
        state.m_unfinished = _mm256_setzero_si256();
    } else {
        state.m_faults = _mm256_or_si256(
            state.m_faults, StepFaults(input, state.m_previous, prevHighTable, prevLowTable, curHighTable));
        state.m_unfinished = _mm256_subs_epu8(input, unfinishedAbove);
        // A byte's second-highest bit is the high bit of the byte doubled.
        const unsigned secondBits = unsigned(_mm256_movemask_epi8(_mm256_add_epi8(input, input)));
        state.m_nLeads += unsigned(__builtin_popcount(highBits & secondBits));
    }
    state.m_previous = input;
}

// Whether [p, p + size) is a row of whole well-formed sequences, read as if
// ASCII came before it; if so, adds to leads its bytes C0-FF, each the lead
// of one well-formed sequence of 2 to 4 bytes. The text is read 32 bytes a
// step, two steps between looks at the faults; the last step holds what is
// left followed by zeros, so a sequence cut at the end shows as a lead or a
// required continuation followed by ASCII. Stops soon after the first step
// with a fault.
UTF8_AVX2_TARGET bool IsWellFormedAvx2(const unsigned char* p, size_t size, uint64_t& leads)
{
    const __m256i prevHighTable = BroadcastTable(PAIR_TABLES.m_prevHigh);
    const __m256i prevLowTable = BroadcastTable(PAIR_TABLES.m_prevLow);
    const __m256i curHighTable = BroadcastTable(PAIR_TABLES.m_curHigh);
    // The highest byte each of the last three places of a step may hold
    // when no sequence is left unfinished there: BF, DF, EF.
    const __m256i unfinishedAbove = _mm256_setr_epi8(
        -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
        -1, -1, -1, char(0xEF), char(0xDF), char(0xBF));

    const size_t whole = size & ~size_t(31);
    unsigned char last[32] = {};
    std::memcpy(last, p + whole, size - whole);

    SUtf8CheckState state = {_mm256_setzero_si256(), _mm256_setzero_si256(), _mm256_setzero_si256(), 0};
    size_t i = 0;
    for (; i + 64 <= whole; i += 64) {
        CheckStep(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i)), state, prevHighTable, prevLowTable,
                  curHighTable, unfinishedAbove);
        CheckStep(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + i + 32)), state, prevHighTable,
                  prevLowTable, curHighTable, unfinishedAbove);
        if (!_mm256_testz_si256(state.m_faults, state.m_faults))
            return false;
    }
    for (; i <= whole; i += 32) {
        const __m256i input = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(i < whole ? p + i : last));
        CheckStep(input, state, prevHighTable, prevLowTable, curHighTable, unfinishedAbove);
    }
    if (!_mm256_testz_si256(state.m_faults, state.m_faults))
        return false;
    leads += state.m_nLeads;
    return true;
}

// Where the chunk that starts at p ends: UTF8_CHECK_CHUNK bytes on, moved
// back over up to three continuations so that a well-formed character is not
// cut (a cut one would fail the check); the end of the text when nearer.
const unsigned char* ChunkEnd(const unsigned char* p, const unsigned char* limit)
{
    if (size_t(limit - p) <= UTF8_CHECK_CHUNK)
        return limit;
    const unsigned char* end = p + UTF8_CHECK_CHUNK;
    for (int back = 0; back < 3 && IsUtf8Continuation(*end); ++back)
        --end;
    return end;
}

#endif  // PELTO_X86_KERNELS

// Walks data as WalkUtf8 does, except that the chunks the first stage finds
// well-formed are passed over without a visit; returns the number of
// well-formed multibyte sequences in them. A chunk always starts a unit: the
// text does, a chunk found well-formed ends with a whole sequence, and the
// walk stops only at the start of a unit. In the kernel set SET: the first
// stage runs in the avx2 set only, the SSE2 skip in the sse2 and avx2 sets.
template <EKernelSet SET, typename FVisit>
uint64_t WalkUtf8Chunks(const unsigned char* data, size_t size, FVisit visit)
{
    const unsigned char* p = data;
    const unsigned char* const limit = data + size;
    uint64_t nPassed = 0;
#if defined(PELTO_X86_KERNELS)
    if constexpr (SET == EKernelSet::Avx2) {
        while (p < limit) {
            const unsigned char* const end = ChunkEnd(p, limit);
            if (IsWellFormedAvx2(p, size_t(end - p), nPassed))
                p = end;
            else
                p = WalkUtf8<true>(p, end, limit, visit);
        }
        return nPassed;
    }
#endif
    WalkUtf8<SET != EKernelSet::Plain>(p, limit, limit, visit);
    return nPassed;
}

const char UTF8_REPLACEMENT[] = "\xEF\xBF\xBD";  // U+FFFD


// CountUtf8 and AppendRepairedUtf8 in one kernel set. Each set's is a
// function of its own, chosen once per text, so that the counters of a walk
// stay in registers.
template <EKernelSet SET>
void CountUtf8In(const unsigned char* data, size_t size, uint64_t& valid, uint64_t& invalid)
{
    uint64_t nValid = 0;
    uint64_t nInvalid = 0;
    nValid += WalkUtf8Chunks<SET>(data, size, [&](const unsigned char*, size_t, bool bValid) {
        nValid += bValid;
        nInvalid += !bValid;
    });
    valid = nValid;
    invalid = nInvalid;
}

template <EKernelSet SET>
void AppendRepairedUtf8In(const unsigned char* data, size_t size, std::string& out)
{
    // Well-formed text between two faults is appended in one block.
    const unsigned char* runStart = data;
    WalkUtf8Chunks<SET>(data, size, [&](const unsigned char* p, size_t length, bool bValid) {
        if (bValid)
            return;
        out.append(reinterpret_cast<const char*>(runStart), size_t(p - runStart));
        out.append(UTF8_REPLACEMENT, sizeof UTF8_REPLACEMENT - 1);
        runStart = p + length;
    });
    out.append(reinterpret_cast<const char*>(runStart), size_t(data + size - runStart));
}

}  // namespace

void CountUtf8(const unsigned char* data, size_t size, uint64_t& valid, uint64_t& invalid)
{
    switch (ActiveKernelSet()) {
    case EKernelSet::Avx2:
        CountUtf8In<EKernelSet::Avx2>(data, size, valid, invalid);
        return;
    case EKernelSet::Sse2:
        CountUtf8In<EKernelSet::Sse2>(data, size, valid, invalid);
        return;
    case EKernelSet::Plain:
        break;
    }
    CountUtf8In<EKernelSet::Plain>(data, size, valid, invalid);
}

void AppendRepairedUtf8(const unsigned char* data, size_t size, std::string& out)
{
    switch (ActiveKernelSet()) {
    case EKernelSet::Avx2:
        AppendRepairedUtf8In<EKernelSet::Avx2>(data, size, out);
        return;
    case EKernelSet::Sse2:
        AppendRepairedUtf8In<EKernelSet::Sse2>(data, size, out);
        return;
    case EKernelSet::Plain:
        break;
    }
    AppendRepairedUtf8In<EKernelSet::Plain>(data, size, out);
}

size_t Utf8UnitBoundary(const unsigned char* data, size_t size, size_t pos)
{
    for (size_t b = pos; b < size; ++b) {
        if (!IsUtf8Continuation(data[b]))
            return b;
        const size_t before = b < 3 ? b : 3;
        size_t continuations = 0;
        while (continuations < before && IsUtf8Continuation(data[b - 1 - continuations]))
            ++continuations;
        if (continuations == before)
            return b;
    }
    return size;
}

bool Utf8VectorCheckInUse()
{
    return ActiveKernelSet() == EKernelSet::Avx2;
}
