// The line-end rule of LineEnds.h and its kernels for SSE2 and AVX2.

#include "fileio/LineEnds.h"

#include <cstring>

#if defined(PELTO_X86_KERNELS)
#include <immintrin.h>
#endif

uint64_t LineEndMaskPlain(const unsigned char* p)
{
    uint64_t bits = 0;
    for (size_t i = 0; i < LINE_BLOCK; ++i) {
        if (IsLineEndByte(p[i]))
            bits |= uint64_t(1) << i;
    }
    return bits;
}

void LineEndMasksPlain(const unsigned char* p, size_t blocks, uint64_t* masks)
{
    for (size_t b = 0; b < blocks; ++b, p += LINE_BLOCK)
        masks[b] = LineEndMaskPlain(p);
}

uint64_t LastLineEndMask(const unsigned char* p, size_t n)
{
    // The bytes left in a block of zeros: those behind the data end a line
    // like the zero bytes they are.
    unsigned char block[LINE_BLOCK] = {};
    std::memcpy(block, p, n);
    uint64_t bits = 0;
    LineEndMasks(block, 1, &bits);
    return bits;
}

#if defined(PELTO_X86_KERNELS)

// SSE2 compares with LF, CR and zero, the bytes of IsLineEndByte.
void LineEndMasksSse2(const unsigned char* p, size_t blocks, uint64_t* masks)
{
    const __m128i lf = _mm_set1_epi8(0x0A);
    const __m128i cr = _mm_set1_epi8(0x0D);
    const __m128i nul = _mm_setzero_si128();
    for (size_t b = 0; b < blocks; ++b, p += LINE_BLOCK) {
        uint64_t bits = 0;
        for (int i = 0; i < 4; ++i) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
            const __m128i hits =
                _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, nul));
            bits |= uint64_t(uint32_t(_mm_movemask_epi8(hits))) << (16 * i);
        }
        masks[b] = bits;
    }
}

// AVX2 looks each byte's low four bits up in a table of the line end with
// those bits (LF, CR and the zero byte differ in them) and compares the byte
// with what it found: equal only for a line end. A byte from 0x80 on looks up
// zero, which it is not; the table's other entries hold 0x80, which no byte
// below 0x80 is.
__attribute__((target("avx2"))) void LineEndMasksAvx2(const unsigned char* p, size_t blocks, uint64_t* masks)
{
    const __m256i ends = _mm256_setr_epi8(0, -128, -128, -128, -128, -128, -128, -128, -128, -128, 0x0A, -128, -128,
                                          0x0D, -128, -128, 0, -128, -128, -128, -128, -128, -128, -128, -128, -128,
                                          0x0A, -128, -128, 0x0D, -128, -128);
    for (size_t b = 0; b < blocks; ++b, p += LINE_BLOCK) {
        const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
        const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
        const __m256i lowHits = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(ends, low), low);
        const __m256i highHits = _mm256_cmpeq_epi8(_mm256_shuffle_epi8(ends, high), high);
        masks[b] = uint64_t(uint32_t(_mm256_movemask_epi8(lowHits))) |
                   (uint64_t(uint32_t(_mm256_movemask_epi8(highHits))) << 32);
    }
}

#endif  // PELTO_X86_KERNELS

LineEndMasksFn LineEndMasksFor(EKernelSet set)
{
#if defined(PELTO_X86_KERNELS)
    switch (set) {
    case EKernelSet::Avx2:
        return LineEndMasksAvx2;
    case EKernelSet::Sse2:
        return LineEndMasksSse2;
    case EKernelSet::Plain:
        break;
    }
#else
    (void)set;
#endif
    return LineEndMasksPlain;
}
