// The line-end kernels: each vector kernel against the plain rule, for every
// line-end byte at every offset of a block and for the bytes next to them,
// and the block search at every start and length around the block size.

#include "fileio/LineEnds.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct SMaskKernel {
    const char* m_pszName;
    uint64_t (*m_pMask)(const unsigned char*);
    FindLineEndBlockFn m_pFind;
    bool m_bUsable;
};

std::vector<SMaskKernel> Kernels()
{
    __builtin_cpu_init();
    return {
        {"SSE2", LineEndMaskSse2, FindLineEndBlockSse2, true},
        {"AVX2", LineEndMaskAvx2, FindLineEndBlockAvx2, bool(__builtin_cpu_supports("avx2"))},
    };
}

// Filler bytes that differ from a line end by one bit (or by their high bit,
// which a signed comparison would confuse), and the line ends themselves.
const unsigned char FILLERS[] = {'a', 0x01, 0x0B, 0x0C, 0x0E, 0x8A, 0x8D, 0x80, 0xFF};
const unsigned char ENDS[] = {0x0A, 0x0D, 0x00};

}  // namespace

TEST(LineEnds, PlainRule)
{
    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(IsLineEndByte(static_cast<unsigned char>(c)), c == 0 || c == '\n' || c == '\r') << c;
}

// One line end, or two, at every offset of a block, among every filler.
TEST(LineEnds, MaskAtEveryOffset)
{
    for (const SMaskKernel& kernel : Kernels()) {
        if (!kernel.m_bUsable)
            continue;
        for (unsigned char filler : FILLERS) {
            for (unsigned char end : ENDS) {
                for (size_t i = 0; i < LINE_BLOCK; ++i) {
                    for (size_t j : {i, (i * 37 + 11) % LINE_BLOCK}) {
                        std::vector<unsigned char> block(LINE_BLOCK, filler);
                        block[i] = end;
                        block[j] = end;
                        const uint64_t expected = (uint64_t(1) << i) | (uint64_t(1) << j);
                        EXPECT_EQ(LineEndMaskPlain(block.data()), expected) << i << " " << j;
                        EXPECT_EQ(kernel.m_pMask(block.data()), expected)
                            << kernel.m_pszName << " filler " << int(filler) << " end " << int(end) << " at " << i
                            << " and " << j;
                    }
                }
            }
        }
    }
}

// The block search from every start in data of every length up to three
// blocks, with line ends far apart: the block found starts at pos plus a
// multiple of 64, its mask is the plain one of its bytes (the bytes behind
// the data count as line ends), and no block before it holds a line end.
TEST(LineEnds, FindBlockFromEveryStart)
{
    for (const SMaskKernel& kernel : Kernels()) {
        if (!kernel.m_bUsable)
            continue;
        for (size_t size = 0; size <= 3 * LINE_BLOCK + 2; ++size) {
            std::vector<unsigned char> data(size + LINE_BLOCK, 'x');
            for (size_t i = 0; i < size; ++i)
                data[i] = i % 97 == 96 ? '\n' : i % 89 == 88 ? '\r' : static_cast<unsigned char>(0x80 | (i & 0x7F));
            for (size_t pos = 0; pos <= size; ++pos) {
                uint64_t bits = 0;
                const uint64_t start = kernel.m_pFind(data.data(), pos, size, bits);
                SCOPED_TRACE(std::string(kernel.m_pszName) + " size " + std::to_string(size) + " pos " +
                             std::to_string(pos));
                ASSERT_GE(start, pos);
                ASSERT_EQ((start - pos) % LINE_BLOCK, 0u);
                ASSERT_LE(start, size);
                // The plain mask of the block, the bytes behind the data as zeros.
                std::vector<unsigned char> block(LINE_BLOCK, 0);
                for (size_t i = 0; i < LINE_BLOCK && start + i < size; ++i)
                    block[i] = data[start + i];
                EXPECT_EQ(bits, LineEndMaskPlain(block.data()));
                EXPECT_NE(bits, 0u);
                for (size_t i = pos; i < start; ++i)
                    EXPECT_FALSE(IsLineEndByte(data[i])) << "a line end passed over at " << i;
            }
        }
    }
}
