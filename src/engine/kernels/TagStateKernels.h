#pragma once
// Whether a tag is still open at the end of a source line, which decides
// whether the chunk reader joins the next line to it: the plain rule, a
// walk back from the line's end, and its SSE2 kernel beside it.

#include <cstddef>

#include "platform/KernelChoice.h"

#if defined(PELTO_X86_KERNELS)
#include <emmintrin.h>
#endif

// The state at a line's end: a tag is closed, a tag is open, or the line
// has neither '<' nor '>' and the state of the lines before is kept.
enum { TAG_STATE_CLOSED, TAG_STATE_OPEN, TAG_STATE_KEPT };

// The plain rule for line[0, i): the last '>', or the last '<' that is not
// followed by '!', decides, whichever comes later; with neither, the state
// is kept. line[i] must be readable, so that a '<' at the very end counts.
inline int TagStateBeforePlain(const char* line, size_t i)
{
    while (i > 0) {
        const char* at = line + --i;
        if (*at == '>')
            return TAG_STATE_CLOSED;
        if (*at == '<' && at[1] != '!')
            return TAG_STATE_OPEN;
    }
    return TAG_STATE_KEPT;
}

#if defined(PELTO_X86_KERNELS)
// TagStateBeforePlain sixteen bytes at a time from the end: the '<' and
// '>' of a block are a mask, walked from its highest bit; the bytes that
// fill no block by the plain rule.
inline int TagStateBeforeSse2(const char* line, size_t i)
{
    const __m128i angle = _mm_set1_epi8('>');  // v | 2 == '>': '<' and '>'
    const __m128i two = _mm_set1_epi8(2);
    for (; i >= 16; i -= 16) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(line + i - 16));
        unsigned mask = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_or_si128(v, two), angle)));
        while (mask != 0) {
            const int bit = 31 - __builtin_clz(mask);
            const char* at = line + i - 16 + bit;
            if (*at == '>')
                return TAG_STATE_CLOSED;
            if (at[1] != '!')
                return TAG_STATE_OPEN;
            mask &= ~(1u << bit);
        }
    }
    return TagStateBeforePlain(line, i);
}
#endif

// The state at the end of line[0, length) (line[length] readable): the
// SSE2 kernel searches where bVector (the scanner's vector form), else the
// plain rule.
inline int TagStateAtEnd(const char* line, size_t length, bool bVector)
{
    // Most lines end with the '>' of a tag: the last byte decides at once.
    if (length > 0 && line[length - 1] == '>')
        return TAG_STATE_CLOSED;
#if defined(PELTO_X86_KERNELS)
    if (bVector)
        return TagStateBeforeSse2(line, length);
#else
    (void)bVector;
#endif
    return TagStateBeforePlain(line, length);
}
