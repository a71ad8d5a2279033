// The kernels of ScanKernels.h for SSE2 and AVX2, and the plain rule of the
// skip over dropped text.

#include "engine/kernels/ScanKernels.h"

#include <cstdint>

#if defined(PELTO_X86_KERNELS)
#include <immintrin.h>
#endif

// Two separate jobs on runs of bytes: finding the next break byte, and copying text up to the
// first byte that needs a decision. FindBreakSse2 tests whole blocks and leaves the tail to
// FindBreakPlain, so both return the same pointer. The copy kernels return a count instead, and
// the AVX2 one hands what is left under 32 bytes to the SSE2 one. ChooseCopyTextBlocks picks
// between those two and stores the choice for later callers.
const unsigned char* FindBreakPlain(const unsigned char* p, const unsigned char* limit, bool bQuote)
{
    for (; p < limit; ++p) {
        const unsigned char c = *p;
        if (c == '<' || c == '>' || c == '&' || (bQuote && c == '"'))
            return p;
    }
    return limit;
}

#if defined(PELTO_X86_KERNELS)

const unsigned char* FindBreakSse2(const unsigned char* p, const unsigned char* limit, bool bQuote)
{
    const __m128i amp = _mm_set1_epi8('&');
    const __m128i angle = _mm_set1_epi8('>');  // v | 2 == '>': '<' and '>'
    const __m128i two = _mm_set1_epi8(2);
    // Without bQuote this repeats the '&' test, so the loop needs no branch for quotes.
    const __m128i quote = bQuote ? _mm_set1_epi8('"') : amp;
    for (; limit - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, amp), _mm_cmpeq_epi8(v, quote)),
                                          _mm_cmpeq_epi8(_mm_or_si128(v, two), angle));
        const int mask = _mm_movemask_epi8(hits);
        // The lowest set bit is the earliest byte; __builtin_ctz is undefined for zero.
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
    return FindBreakPlain(p, limit, bQuote);
}

CopyTextBlocksFn ChooseCopyTextBlocks()
{
    // Threads that meet the empty pointer together all store the same value.
    const CopyTextBlocksFn fn = ActiveKernelSet() == EKernelSet::Avx2 ? CopyTextBlocksAvx2 : CopyTextBlocksSse2;
    // Relaxed order is enough: the pointer names a function, and no other data is published with
    // it.
    scan_detail::g_pCopyTextBlocks.store(fn, std::memory_order_relaxed);
    return fn;
}

size_t CopyTextBlocksSse2(const unsigned char* p, size_t n, unsigned char* out, bool bKeepBlanks)
{
    size_t done = 0;
    for (;;) {
        const size_t k = CopyFirstTextBlock(p + done, n - done, out + done, bKeepBlanks);
        done += k;
        // Less than 16 is either a stop's offset or 0 for a short tail: 40 plain bytes give 16,
        // 16, 0 and return 32.
        if (k != 16)
            return done;
    }
}

__attribute__((target("avx2"))) size_t CopyTextBlocksAvx2(const unsigned char* p, size_t n, unsigned char* out,
                                                          bool bKeepBlanks)
{
    const __m256i one = _mm256_set1_epi8(1);
    const __m256i low = _mm256_set1_epi8(0x20);
    const __m256i two = _mm256_set1_epi8(2);
    const __m256i angle = _mm256_set1_epi8('>');
    const __m256i amp = _mm256_set1_epi8('&');
    const __m256i blank = _mm256_set1_epi8(' ');
    size_t done = 0;
    for (; n - done >= 32; done += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + done));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), v);
        const __m256i w = _mm256_add_epi8(v, one);  // v + 1 <= 0x20: a control byte or 0xFF
        // Unsigned "w <= 0x20" by way of the minimum: 0x1F becomes 0x20 and hits, a blank becomes
        // 0x21 and does not, 0xFF wraps to 0 and hits.
        const __m256i controls = _mm256_cmpeq_epi8(_mm256_min_epu8(w, low), w);
        const __m256i angles = _mm256_cmpeq_epi8(_mm256_or_si256(v, two), angle);
        const __m256i amps = _mm256_cmpeq_epi8(v, amp);
        uint32_t stops = uint32_t(_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(controls, angles), amps)));
        if (!bKeepBlanks) {
            const uint32_t blanks = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, blank)));
            // Blanks at bits 4 to 6 (0x70) give 0x70 & 0xE0 = 0x60, so the stop is at 5 and the
            // first blank stays. Bit 0 looks at the byte stored before the block, so out[-1] must
            // be readable even at the start.
            stops |= blanks & ((blanks << 1) | ((out + done)[-1] == ' ' ? 1u : 0u));
        }
        if (stops != 0)
            return done + unsigned(__builtin_ctz(stops));
    }
    // A last block of 16 where one fits.
    return done + CopyTextBlocksSse2(p + done, n - done, out + done, bKeepBlanks);
}

#endif  // PELTO_X86_KERNELS
