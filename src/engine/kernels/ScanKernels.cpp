// The kernels of ScanKernels.h for SSE2 and AVX2.

#include "engine/kernels/ScanKernels.h"

#include <cstdint>

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define PELTO_X86_KERNELS 1
#endif

#if defined(PELTO_X86_KERNELS)

size_t CopyTextBlocksSse2(const unsigned char* p, size_t n, unsigned char* out, bool bKeepBlanks)
{
    size_t done = 0;
    for (;;) {
        const size_t k = CopyFirstTextBlock(p + done, n - done, out + done, bKeepBlanks);
        done += k;
        if (k != 16)
            return done;
    }
}

__attribute__((target("avx2"))) size_t CopyTextBlocksAvx2(const unsigned char* p, size_t n, unsigned char* out,
                                                          bool bKeepBlanks)
{
    const __m256i low = _mm256_set1_epi8(0x1F);
    const __m256i two = _mm256_set1_epi8(2);
    const __m256i angle = _mm256_set1_epi8('>');
    const __m256i amp = _mm256_set1_epi8('&');
    const __m256i blank = _mm256_set1_epi8(' ');
    size_t done = 0;
    for (; n - done >= 32; done += 32) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + done));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + done), v);
        const __m256i controls = _mm256_cmpeq_epi8(_mm256_min_epu8(v, low), v);
        const __m256i angles = _mm256_cmpeq_epi8(_mm256_or_si256(v, two), angle);
        const __m256i amps = _mm256_cmpeq_epi8(v, amp);
        uint32_t stops = uint32_t(_mm256_movemask_epi8(_mm256_or_si256(_mm256_or_si256(controls, angles), amps)));
        if (!bKeepBlanks) {
            const uint32_t blanks = uint32_t(_mm256_movemask_epi8(_mm256_cmpeq_epi8(v, blank)));
            stops |= blanks & ((blanks << 1) | ((out + done)[-1] == ' ' ? 1u : 0u));
        }
        if (stops != 0)
            return done + unsigned(__builtin_ctz(stops));
    }
    // A last block of 16 where one fits.
    return done + CopyTextBlocksSse2(p + done, n - done, out + done, bKeepBlanks);
}

namespace {

CopyTextBlocksFn ChooseCopyTextBlocks()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? CopyTextBlocksAvx2 : CopyTextBlocksSse2;
}

}  // namespace

const CopyTextBlocksFn CopyTextBlocks = ChooseCopyTextBlocks();

#else

size_t CopyTextBlocksSse2(const unsigned char*, size_t, unsigned char*, bool)
{
    return 0;
}

size_t CopyTextBlocksAvx2(const unsigned char*, size_t, unsigned char*, bool)
{
    return 0;
}

const CopyTextBlocksFn CopyTextBlocks = CopyTextBlocksSse2;

#endif
