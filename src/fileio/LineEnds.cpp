// The line-end kernels of LineEnds.h for SSE2 and AVX2, and the block search
// that uses them.

#include "fileio/LineEnds.h"

#include <cstring>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELTO_X86_KERNELS 1
#endif

uint64_t LineEndMaskPlain(const unsigned char* p)
{
    uint64_t bits = 0;
    for (uint64_t i = 0; i < LINE_BLOCK; ++i) {
        if (IsLineEndByte(p[i]))
            bits |= uint64_t(1) << i;
    }
    return bits;
}

namespace {

// The last block: the bytes left (fewer than 64) in a block of zeros, so the
// bytes behind the data end a line like the zero bytes they are.
template <uint64_t (*Mask)(const unsigned char*)>
uint64_t TailBlock(const unsigned char* data, uint64_t pos, uint64_t size, uint64_t& bits)
{
    unsigned char tail[LINE_BLOCK] = {};
    std::memcpy(tail, data + pos, size_t(size - pos));
    bits = Mask(tail);
    return pos;
}

}  // namespace

#if defined(PELTO_X86_KERNELS)

// Each kernel compares with LF, CR and zero, the bytes of IsLineEndByte.
uint64_t LineEndMaskSse2(const unsigned char* p)
{
    const __m128i lf = _mm_set1_epi8(0x0A);
    const __m128i cr = _mm_set1_epi8(0x0D);
    const __m128i nul = _mm_setzero_si128();
    uint64_t bits = 0;
    for (int i = 0; i < 4; ++i) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16 * i));
        const __m128i hits =
            _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(v, lf), _mm_cmpeq_epi8(v, cr)), _mm_cmpeq_epi8(v, nul));
        bits |= uint64_t(uint32_t(_mm_movemask_epi8(hits))) << (16 * i);
    }
    return bits;
}

__attribute__((target("avx2"))) uint64_t LineEndMaskAvx2(const unsigned char* p)
{
    const __m256i lf = _mm256_set1_epi8(0x0A);
    const __m256i cr = _mm256_set1_epi8(0x0D);
    const __m256i nul = _mm256_setzero_si256();
    const __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
    const __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 32));
    const __m256i lowHits = _mm256_or_si256(_mm256_or_si256(_mm256_cmpeq_epi8(low, lf), _mm256_cmpeq_epi8(low, cr)),
                                            _mm256_cmpeq_epi8(low, nul));
    const __m256i highHits = _mm256_or_si256(
        _mm256_or_si256(_mm256_cmpeq_epi8(high, lf), _mm256_cmpeq_epi8(high, cr)), _mm256_cmpeq_epi8(high, nul));
    return uint64_t(uint32_t(_mm256_movemask_epi8(lowHits))) |
           (uint64_t(uint32_t(_mm256_movemask_epi8(highHits))) << 32);
}

uint64_t FindLineEndBlockSse2(const unsigned char* data, uint64_t pos, uint64_t size, uint64_t& bits)
{
    for (; size - pos >= LINE_BLOCK; pos += LINE_BLOCK) {
        bits = LineEndMaskSse2(data + pos);
        if (bits != 0)
            return pos;
    }
    return TailBlock<LineEndMaskSse2>(data, pos, size, bits);
}

__attribute__((target("avx2"))) uint64_t FindLineEndBlockAvx2(const unsigned char* data, uint64_t pos,
                                                              uint64_t size, uint64_t& bits)
{
    for (; size - pos >= LINE_BLOCK; pos += LINE_BLOCK) {
        bits = LineEndMaskAvx2(data + pos);
        if (bits != 0)
            return pos;
    }
    return TailBlock<LineEndMaskAvx2>(data, pos, size, bits);
}

namespace {

FindLineEndBlockFn ChooseFindLineEndBlock()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? FindLineEndBlockAvx2 : FindLineEndBlockSse2;
}

}  // namespace

const FindLineEndBlockFn FindLineEndBlock = ChooseFindLineEndBlock();

#else

uint64_t LineEndMaskSse2(const unsigned char* p)
{
    return LineEndMaskPlain(p);
}

uint64_t LineEndMaskAvx2(const unsigned char* p)
{
    return LineEndMaskPlain(p);
}

uint64_t FindLineEndBlockSse2(const unsigned char* data, uint64_t pos, uint64_t size, uint64_t& bits)
{
    for (; size - pos >= LINE_BLOCK; pos += LINE_BLOCK) {
        bits = LineEndMaskPlain(data + pos);
        if (bits != 0)
            return pos;
    }
    return TailBlock<LineEndMaskPlain>(data, pos, size, bits);
}

uint64_t FindLineEndBlockAvx2(const unsigned char* data, uint64_t pos, uint64_t size, uint64_t& bits)
{
    return FindLineEndBlockSse2(data, pos, size, bits);
}

const FindLineEndBlockFn FindLineEndBlock = FindLineEndBlockSse2;

#endif
