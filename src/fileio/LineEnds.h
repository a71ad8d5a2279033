#pragma once
// The line-end search of CTextFile. A line ends at LF, at CR or at a zero
// byte (IsLineEndByte); the search classifies 64 bytes at a time into a bit
// mask of those bytes, a window of such masks at once, so that a reader
// takes the line ends of many lines from the masks instead of searching for
// each anew. The plain rule is the scalar predicate and the byte-by-byte mask
// beside the vector kernels; the kernel set is the process's (KernelChoice.h).

#include <cstddef>
#include <cstdint>

#include "platform/KernelChoice.h"

// The plain rule: a byte that ends a line.
constexpr bool IsLineEndByte(unsigned char c)
{
    return c == 0 || c == 0x0A || c == 0x0D;
}

// Bytes classified by one mask.
constexpr size_t LINE_BLOCK = 64;
// Masks a reader keeps at once (2 KiB of data).
constexpr size_t LINE_WINDOW_BLOCKS = 32;

// Bit i set when p[i] ends a line, for the 64 bytes at p: the reference,
// byte by byte.
uint64_t LineEndMaskPlain(const unsigned char* p);

// The masks of the blocks at p, p + 64, ... into masks[0, blocks). The
// plain rule byte by byte, and beside it the kernels that decide sixteen
// bytes at a time (SSE2) or thirty-two (AVX2); x86 builds only.
using LineEndMasksFn = void (*)(const unsigned char* p, size_t blocks, uint64_t* masks);
void LineEndMasksPlain(const unsigned char* p, size_t blocks, uint64_t* masks);
#if defined(PELTO_X86_KERNELS)
void LineEndMasksSse2(const unsigned char* p, size_t blocks, uint64_t* masks);
void LineEndMasksAvx2(const unsigned char* p, size_t blocks, uint64_t* masks);
#endif

// The kernel of a kernel set; the plain rule for a set this build has no
// kernel of.
LineEndMasksFn LineEndMasksFor(EKernelSet set);

// The kernel of the process's kernel set, chosen on the first call.
inline LineEndMasksFn ChosenLineEndMasks()
{
    static const LineEndMasksFn s_fn = LineEndMasksFor(ActiveKernelSet());
    return s_fn;
}

// The masks of the blocks at p by the chosen kernel.
inline void LineEndMasks(const unsigned char* p, size_t blocks, uint64_t* masks)
{
    ChosenLineEndMasks()(p, blocks, masks);
}

// The mask of the last n bytes of the data (n below 64) at p: the data ends
// a line too, so the bytes behind it count as line ends and bit n is set.
uint64_t LastLineEndMask(const unsigned char* p, size_t n);
