#pragma once
// The line-end search of CTextFile. A line ends at LF, at CR or at a zero
// byte (IsLineEndByte); the search classifies 64 bytes at a time into a bit
// mask of those bytes, so that a reader takes every line end of a block from
// one mask instead of searching for each anew. The plain rule is the scalar
// predicate and the byte-by-byte mask beside the vector kernels.

#include <cstdint>

// The plain rule: a byte that ends a line.
constexpr bool IsLineEndByte(unsigned char c)
{
    return c == 0 || c == 0x0A || c == 0x0D;
}

// Bytes classified by one mask.
constexpr uint64_t LINE_BLOCK = 64;

// Bit i set when p[i] ends a line, for the 64 bytes at p: byte by byte
// (the reference), sixteen bytes at a time (SSE2, every x86-64 has it) and
// thirty-two at a time (AVX2, only for a processor that has it). Elsewhere
// than x86 the last two are the plain rule.
uint64_t LineEndMaskPlain(const unsigned char* p);
uint64_t LineEndMaskSse2(const unsigned char* p);
uint64_t LineEndMaskAvx2(const unsigned char* p);

// The first block of data[0, size) that holds a line end, searching blocks
// of 64 bytes that start at pos, pos + 64, ...: returns the block's start and
// puts its mask in bits. The data ends a line too: in the last block, which
// reaches behind size, the bytes behind size count as line ends, so the
// block found always has a bit set (also when pos is size). One of the two
// searches is chosen when the program starts, by the processor.
using FindLineEndBlockFn = uint64_t (*)(const unsigned char* data, uint64_t pos, uint64_t size, uint64_t& bits);
extern const FindLineEndBlockFn FindLineEndBlock;
uint64_t FindLineEndBlockSse2(const unsigned char* data, uint64_t pos, uint64_t size, uint64_t& bits);
uint64_t FindLineEndBlockAvx2(const unsigned char* data, uint64_t pos, uint64_t size, uint64_t& bits);
