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
using CopyTextBlocksFn = size_t (*)(const unsigned char* p, size_t n, unsigned char* out, bool bKeepBlanks);
extern const CopyTextBlocksFn CopyTextBlocks;
