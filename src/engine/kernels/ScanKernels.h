#pragma once
// The scanner's first stage: kernels that classify a block of 16 or 32
// bytes at a time into a bit mask of the bytes that need a decision, so that
// the scanner (ConversionJob.cpp) jumps from one such byte to the next. Each
// kernel keeps one rule of the byte-by-byte scan, named beside it; the plain
// rule is the scalar predicate, which the scanner uses for the few bytes
// that do not fill a block. AVX2 is used where the processor has it (chosen
// once, at run time), SSE2 otherwise (every x86-64 has it); elsewhere the
// kernels copy nothing and the scalar rules do all the work.

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

// A byte the scanner decides one by one (SCAN_SPECIAL): the terminator and
// every other control byte, '<', '>' and '&'.
constexpr bool IsScanSpecial(unsigned char c)
{
    return c < 0x20 || c == '<' || c == '>' || c == '&';
}

// The rule of stored text: every byte is stored as it is except a blank
// right behind a blank (outside PRE), which is dropped. Copies the bytes of
// [p, p + n) to out for as long as no byte needs a decision: a special byte,
// or, unless bKeepBlanks, a blank behind a blank (the byte before p being
// out[-1]). Works in whole blocks only and returns how many bytes it passed
// (a multiple of 16 when it found no such byte); the caller decides the rest
// with the scalar rules. Bytes of a block behind the one that needs a
// decision are written to out too: out must have room for n bytes. The
// kernel for the processor is chosen when the program starts.
// Where the kernels work (SCAN_KERNELS), a result short of every whole
// block of n is the offset of the byte that needs a decision.
using CopyTextBlocksFn = size_t (*)(const unsigned char* p, size_t n, unsigned char* out, bool bKeepBlanks);
extern const CopyTextBlocksFn CopyTextBlocks;
// The two kernels it chooses from, 16 and 32 bytes a block (the second one
// only for a processor with AVX2); elsewhere than x86 both pass no byte.
size_t CopyTextBlocksSse2(const unsigned char* p, size_t n, unsigned char* out, bool bKeepBlanks);
size_t CopyTextBlocksAvx2(const unsigned char* p, size_t n, unsigned char* out, bool bKeepBlanks);

#if defined(__SSE2__)

constexpr bool SCAN_KERNELS = true;

// The bit of each byte of v that is a special byte (IsScanSpecial).
inline uint32_t SpecialMask16(__m128i v)
{
    const __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(v, _mm_set1_epi8(0x1F)), v);  // v <= 0x1F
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

inline size_t CopyFirstTextBlock(const unsigned char*, size_t, unsigned char*, bool)
{
    return 0;
}

#endif
