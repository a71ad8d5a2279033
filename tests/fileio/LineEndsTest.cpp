// The line-end kernels: each vector kernel against the plain rule, for every
// line-end byte at every offset of a block and for the bytes next to them,
// over runs of blocks, and the last block of the data at every length.

#include "fileio/LineEnds.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct SMaskKernel {
    const char* m_pszName;
    LineEndMasksFn m_pMasks;
    bool m_bUsable;
};

// The kernel of each set, usable where this machine runs the set: the plain
// rule, SSE2 and AVX2 (elsewhere than x86 every set has the plain rule).
std::vector<SMaskKernel> Kernels()
{
    std::vector<SMaskKernel> kernels;
    for (EKernelSet set : {EKernelSet::Plain, EKernelSet::Sse2, EKernelSet::Avx2})
        kernels.push_back({KernelSetName(set), LineEndMasksFor(set), KernelSetAvailable(set)});
    return kernels;
}

// Filler bytes that differ from a line end by one bit (or by their high bit,
// which a signed comparison would confuse), and the line ends themselves.
const unsigned char FILLERS[] = {'a', 0x01, 0x0B, 0x0C, 0x0E, 0x8A, 0x8D, 0x80, 0xFF};
const unsigned char ENDS[] = {0x0A, 0x0D, 0x00};

}  // namespace

// Every byte value, at every offset of a block among bytes that end no line
// and as the whole block: the plain rule and each kernel agree.
TEST(LineEnds, EveryByteAtEveryOffset)
{
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(IsLineEndByte(static_cast<unsigned char>(c)), c == 0 || c == '\n' || c == '\r') << c;
    for (const SMaskKernel& kernel : Kernels()) {
        if (!kernel.m_bUsable)
            continue;
        for (int c = 0; c < 256; ++c) {
            const unsigned char byte = static_cast<unsigned char>(c);
            std::vector<unsigned char> data(LINE_BLOCK * (LINE_BLOCK + 1), 'a');
            for (size_t i = 0; i < LINE_BLOCK; ++i)
                data[LINE_BLOCK * i + i] = byte;
            std::fill(data.end() - LINE_BLOCK, data.end(), byte);
            std::vector<uint64_t> masks(LINE_BLOCK + 1);
            kernel.m_pMasks(data.data(), LINE_BLOCK + 1, masks.data());
            for (size_t b = 0; b <= LINE_BLOCK; ++b)
                EXPECT_EQ(masks[b], LineEndMaskPlain(data.data() + LINE_BLOCK * b))
                    << kernel.m_pszName << " byte " << c << " block " << b;
            EXPECT_EQ(masks[LINE_BLOCK], IsLineEndByte(byte) ? ~uint64_t(0) : 0u) << kernel.m_pszName << " " << c;
            EXPECT_EQ(masks[3], IsLineEndByte(byte) ? uint64_t(1) << 3 : 0u) << kernel.m_pszName << " " << c;
        }
    }
}

// One line end, or two, at every offset of a block, among every filler;
// the block is the second of three, so that a kernel that reads or writes
// the wrong block shows.
TEST(LineEnds, MaskAtEveryOffset)
{
    for (const SMaskKernel& kernel : Kernels()) {
        if (!kernel.m_bUsable)
            continue;
        for (unsigned char filler : FILLERS) {
            for (unsigned char end : ENDS) {
                for (size_t i = 0; i < LINE_BLOCK; ++i) {
                    for (size_t j : {i, (i * 37 + 11) % LINE_BLOCK}) {
                        std::vector<unsigned char> data(3 * LINE_BLOCK, filler);
                        data[LINE_BLOCK + i] = end;
                        data[LINE_BLOCK + j] = end;
                        const uint64_t expected = (uint64_t(1) << i) | (uint64_t(1) << j);
                        EXPECT_EQ(LineEndMaskPlain(data.data() + LINE_BLOCK), expected) << i << " " << j;
                        uint64_t masks[4] = {1, 2, 3, 4};
                        kernel.m_pMasks(data.data(), 3, masks);
                        EXPECT_EQ(masks[0], 0u);
                        EXPECT_EQ(masks[1], expected) << kernel.m_pszName << " filler " << int(filler) << " end "
                                                      << int(end) << " at " << i << " and " << j;
                        EXPECT_EQ(masks[2], 0u);
                        EXPECT_EQ(masks[3], 4u) << "a mask behind the blocks written";
                    }
                }
            }
        }
    }
}

// The masks a reader takes come from the kernel of the process's kernel set
// (ctest runs this under each set), and each set has its own kernel.
TEST(LineEnds, TheChosenKernelIsTheKernelSets)
{
    EXPECT_EQ(ChosenLineEndMasks(), LineEndMasksFor(ActiveKernelSet())) << KernelSetName(ActiveKernelSet());
#if defined(PELTO_X86_KERNELS)
    EXPECT_EQ(LineEndMasksFor(EKernelSet::Plain), LineEndMasksPlain);
    EXPECT_EQ(LineEndMasksFor(EKernelSet::Sse2), LineEndMasksSse2);
    EXPECT_EQ(LineEndMasksFor(EKernelSet::Avx2), LineEndMasksAvx2);
#else
    for (EKernelSet set : {EKernelSet::Plain, EKernelSet::Sse2, EKernelSet::Avx2})
        EXPECT_EQ(LineEndMasksFor(set), LineEndMasksPlain) << KernelSetName(set);
#endif
}

// The last bytes of the data, 0 to 63 of them, with a line end or none: the
// bits of the line ends, and every bit from the data's end on.
TEST(LineEnds, LastBlockAtEveryLength)
{
    for (size_t n = 0; n < LINE_BLOCK; ++n) {
        for (size_t at : {size_t(0), n / 2, n}) {
            std::vector<unsigned char> data(n + 1, 0x8A);
            if (at < n)
                data[at] = '\r';
            uint64_t expected = ~uint64_t(0) << n;
            if (at < n)
                expected |= uint64_t(1) << at;
            EXPECT_EQ(LastLineEndMask(data.data(), n), expected) << "length " << n << " line end at " << at;
        }
    }
}
