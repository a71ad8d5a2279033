#pragma once
// The scanner's first stage: kernels that classify a block of 16 or 32
// bytes at a time into a bit mask of the bytes that need a decision, so that
// the scanner (ConversionJob.cpp) jumps from one such byte to the next. Each
// kernel keeps one rule of the byte-by-byte scan, named beside it; the plain
// rule is the scalar predicate, which the scanner uses for the few bytes
// that do not fill a block. The scanner has two forms: the vector form,
// with these kernels, in the sse2 and avx2 kernel sets (the avx2 set passes
// long runs 32 bytes at a time), and the plain form, the scalar rules alone,
// in the plain set and in builds without kernels (KernelChoice.h).

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "platform/KernelChoice.h"

#if defined(PELTO_X86_KERNELS)
#include <emmintrin.h>
#endif

// A byte the scanner decides one by one (SCAN_SPECIAL): the terminator and
// every other control byte, '<', '>', '&', and 0xFF, which begins a marker
// in the line (in the Shift_JIS mode a page's own 0xFF may read as one; in
// UTF-8 text there is none).
constexpr bool IsScanSpecial(unsigned char c)
{
    return c < 0x20 || c == '<' || c == '>' || c == '&' || c == 0xFF;
}

// The rule of stored text: every byte is stored as it is except a blank
// right behind a blank (outside PRE), which is dropped. Copies the bytes of
// [p, p + n) to out for as long as no byte needs a decision: a special byte,
// or, unless bKeepBlanks, a blank behind a blank (the byte before p being
// out[-1]). Works in whole blocks only and returns how many bytes it passed
// (a multiple of 16 when it found no such byte); the caller decides the rest
// with the scalar rules. Bytes of a block behind the one that needs a
// decision are written to out too: out must have room for n bytes. A
// result short of every whole block of n is the offset of the byte that
// needs a decision.
using CopyTextBlocksFn = size_t (*)(const unsigned char* p, size_t n, unsigned char* out, bool bKeepBlanks);

#if defined(PELTO_X86_KERNELS)

// Where the kernels are built, the scanner has its vector form.
constexpr bool SCAN_KERNELS = true;

// The kernels for 16 and 32 bytes a block (the second one only for a
// processor with AVX2).
size_t CopyTextBlocksSse2(const unsigned char* p, size_t n, unsigned char* out, bool bKeepBlanks);
size_t CopyTextBlocksAvx2(const unsigned char* p, size_t n, unsigned char* out, bool bKeepBlanks);

// The one of the two for the process's kernel set: AVX2 in the avx2 set,
// SSE2 in the others. (The plain set has no such kernel: its scanner decides
// every byte by the scalar rules.) ChooseCopyTextBlocks makes the choice and
// keeps it in a pointer that ChosenCopyTextBlocks reads with one load: the
// scanner's loop calls it, and a function-local static's guard, inlined
// there, would cost the whole loop registers.
CopyTextBlocksFn ChooseCopyTextBlocks();
namespace scan_detail {
inline std::atomic<CopyTextBlocksFn> g_pCopyTextBlocks{nullptr};  // null until the first choice
}
inline CopyTextBlocksFn ChosenCopyTextBlocks()
{
    const CopyTextBlocksFn fn = scan_detail::g_pCopyTextBlocks.load(std::memory_order_relaxed);
    return __builtin_expect(fn != nullptr, 1) ? fn : ChooseCopyTextBlocks();
}

// The bit of each byte of v that is a special byte (IsScanSpecial).
inline uint32_t SpecialMask16(__m128i v)
{
    // v + 1 <= 0x20 (wrapping): v <= 0x1F or v == 0xFF.
    const __m128i w = _mm_add_epi8(v, _mm_set1_epi8(1));
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(w, _mm_set1_epi8(0x20)), w);
    const __m128i angles = _mm_cmpeq_epi8(_mm_or_si128(v, _mm_set1_epi8(2)), _mm_set1_epi8('>'));  // '<', '>'
    const __m128i amps = _mm_cmpeq_epi8(v, _mm_set1_epi8('&'));
    return uint32_t(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(controls, angles), amps)));
}

// The bit of each blank of v.
inline uint32_t BlankMask16(__m128i v)
{
    return uint32_t(_mm_movemask_epi8(_mm_cmpeq_epi8(v, _mm_set1_epi8(' '))));
}

// CopyTextBlocks for one block alone, inline, for the first blocks of a
// run of text, within which most runs end: 16 when no byte of it needs a
// decision, else the offset of the first that does; 0 when fewer than 16
// bytes are left.
inline size_t CopyFirstTextBlock(const unsigned char* p, size_t n, unsigned char* out, bool bKeepBlanks)
{
    if (n < 16)
        return 0;
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
    uint32_t stops = SpecialMask16(v);
    if (!bKeepBlanks) {
        // A blank whose byte before is a blank; for the first byte of the
        // block that is the byte last stored.
        const uint32_t blanks = BlankMask16(v);
        stops |= blanks & ((blanks << 1) | (out[-1] == ' ' ? 1u : 0u));
    }
    return stops != 0 ? size_t(__builtin_ctz(stops)) : 16;
}

#else

constexpr bool SCAN_KERNELS = false;

#endif

// Whether the scanner runs its vector form: the kernels are built and the
// process's kernel set is not the plain one.
inline bool ScanKernelsChosen()
{
    return SCAN_KERNELS && ActiveKernelSet() != EKernelSet::Plain;
}

// The bytes at the start of a run of text that the kernels pass, by the
// contract of CopyTextBlocks: the first three blocks inline, since most
// runs end within them, each only when the one before passed whole; the
// chosen kernel for the rest. None where the kernels are not built.
inline size_t CopyTextRunBlocks(const unsigned char* p, size_t left, unsigned char* o, bool bKeepBlanks)
{
#if defined(PELTO_X86_KERNELS)
    size_t passed = CopyFirstTextBlock(p, left, o, bKeepBlanks);
    if (passed == 16) {
        passed += CopyFirstTextBlock(p + 16, left - 16, o + 16, bKeepBlanks);
        if (passed == 32) {
            passed += CopyFirstTextBlock(p + 32, left - 32, o + 32, bKeepBlanks);
            if (passed == 48)
                passed += ChosenCopyTextBlocks()(p + 48, left - 48, o + 48, bKeepBlanks);
        }
    }
    return passed;
#else
    (void)p;
    (void)left;
    (void)o;
    (void)bKeepBlanks;
    return 0;
#endif
}

// The rule of a skip over dropped text: the byte it stops at is '<', '>'
// or '&', or, as asked, a double quote (bQuote). The first such byte in
// [p, limit), or limit, byte by byte.
const unsigned char* FindBreakPlain(const unsigned char* p, const unsigned char* limit, bool bQuote);
#if defined(PELTO_X86_KERNELS)
// FindBreakPlain sixteen bytes at a time; the bytes that fill no block by
// the plain rule.
const unsigned char* FindBreakSse2(const unsigned char* p, const unsigned char* limit, bool bQuote);
#endif

// The skip of the scanner's form: the SSE2 kernel in the vector form
// (bVector), the plain rule otherwise.
template <bool bVector>
inline const unsigned char* FindBreak(const unsigned char* p, const unsigned char* limit, bool bQuote)
{
#if defined(PELTO_X86_KERNELS)
    if constexpr (bVector)
        return FindBreakSse2(p, limit, bQuote);
#endif
    return FindBreakPlain(p, limit, bQuote);
}

// The rule of the HTML5 layout's walk over a tag's attributes: the bytes
// that need a decision are '>', '"' and '\''. The first such byte in
// [p, limit), or limit, byte by byte.
inline const unsigned char* FindTagStopPlain(const unsigned char* p, const unsigned char* limit)
{
    for (; p < limit; ++p) {
        if (*p == '>' || *p == '"' || *p == '\'')
            return p;
    }
    return limit;
}
#if defined(PELTO_X86_KERNELS)
// FindTagStopPlain sixteen bytes at a time; the bytes that fill no block by
// the plain rule. Inline: most tags end within the first block.
inline const unsigned char* FindTagStopSse2(const unsigned char* p, const unsigned char* limit)
{
    const __m128i close = _mm_set1_epi8('>');
    const __m128i dquote = _mm_set1_epi8('"');
    const __m128i squote = _mm_set1_epi8('\'');
    for (; limit - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(_mm_cmpeq_epi8(v, close),
                                          _mm_or_si128(_mm_cmpeq_epi8(v, dquote), _mm_cmpeq_epi8(v, squote)));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
    return FindTagStopPlain(p, limit);
}
#endif

// The end of a quoted attribute value: the first byte in [p, limit) that is
// the value's quote, or limit, byte by byte.
inline const unsigned char* FindValueEndPlain(const unsigned char* p, const unsigned char* limit,
                                              unsigned char quote)
{
    for (; p < limit; ++p) {
        if (*p == quote)
            return p;
    }
    return limit;
}
#if defined(PELTO_X86_KERNELS)
// FindValueEndPlain sixteen bytes at a time; the bytes that fill no block by
// the plain rule. Inline: most values end within the first block, where a
// call into the C library would cost more than the search.
inline const unsigned char* FindValueEndSse2(const unsigned char* p, const unsigned char* limit,
                                             unsigned char quote)
{
    const __m128i wanted = _mm_set1_epi8(static_cast<char>(quote));
    for (; limit - p >= 16; p += 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const int mask = _mm_movemask_epi8(_mm_cmpeq_epi8(v, wanted));
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
    }
    return FindValueEndPlain(p, limit, quote);
}
#endif

// The search of the scanner's form: the SSE2 kernel in the vector form
// (bVector), the plain rule otherwise.
template <bool bVector>
inline const unsigned char* FindValueEnd(const unsigned char* p, const unsigned char* limit, unsigned char quote)
{
#if defined(PELTO_X86_KERNELS)
    if constexpr (bVector)
        return FindValueEndSse2(p, limit, quote);
#endif
    return FindValueEndPlain(p, limit, quote);
}

// The walk of the scanner's form: the SSE2 kernel in the vector form
// (bVector), the plain rule otherwise.
template <bool bVector>
inline const unsigned char* FindTagStop(const unsigned char* p, const unsigned char* limit)
{
#if defined(PELTO_X86_KERNELS)
    if constexpr (bVector)
        return FindTagStopSse2(p, limit);
#endif
    return FindTagStopPlain(p, limit);
}
