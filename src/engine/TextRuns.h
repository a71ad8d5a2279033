#pragma once
// What both layouts' scanners share: the byte classes of a chunk, the walk
// that stores a run of text (StoreText, inlined into each scanner's loop, as
// a call per run costs more than the run itself), the pass over dropped
// text, and the bytes of a tag name. Included by the two scanners'
// files only (ConversionJob.cpp, Html5Scanner.cpp).

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "encoding/ShiftJis.h"
#include "engine/ConversionJob.h"
#include "engine/kernels/ScanKernels.h"

namespace {

// Byte classes of the chunk scanner.
enum : unsigned char {
    SCAN_SPECIAL = 0,  // terminator, control bytes, '<', '>', '&', 0xFF: decided one by one
    SCAN_PLAIN = 1,    // a single-byte character that is stored as it is
    SCAN_LEAD = 2,     // the lead byte of a double-byte character
    SCAN_BLANK = 3,    // a blank: stored unless it follows one
};

// Most bytes of a chunk that one call of StoreTextRun stores; the line grows
// by at most this much beyond the text it holds.
constexpr size_t STORE_WINDOW = 256 * 1024;

// bPairs: the Shift_JIS mode's table, with its lead bytes; in the Unicode
// mode every byte from 0x80 on is part of a character stored as it is.
struct SScanClasses {
    unsigned char m_classes[256];
    constexpr explicit SScanClasses(bool bPairs) : m_classes()
    {
        for (int c = 0; c < 256; ++c) {
            const unsigned char b = static_cast<unsigned char>(c);
            if (IsScanSpecial(b))
                m_classes[c] = SCAN_SPECIAL;
            else if (b == ' ')
                m_classes[c] = SCAN_BLANK;
            else if (bPairs && IsLeadByte(b))
                m_classes[c] = SCAN_LEAD;
            else
                m_classes[c] = SCAN_PLAIN;
        }
    }
};

constexpr SScanClasses SCAN_CLASSES_SJIS(true);
constexpr SScanClasses SCAN_CLASSES_UTF8(false);

template <bool bPairs>
constexpr const SScanClasses& ScanClasses()
{
    return bPairs ? SCAN_CLASSES_SJIS : SCAN_CLASSES_UTF8;
}

// The lead bytes just before pos (not before base) in the Shift_JIS mode,
// whose parity tells whether pos is the second byte of a pair; none in the
// Unicode mode, where a byte never takes the one after it.
template <bool bPairs>
inline size_t LeadRun(const unsigned char* base, const unsigned char* pos)
{
    if constexpr (bPairs)
        return LeadRunBefore(base, pos);
    else
        return 0;
}

}  // namespace

namespace {

// The walk of StoreTextRun from p, storing at out; no byte at or behind limit
// is read as text. Each byte is stored as it is, a blank behind a blank
// aside (dropped outside PRE, with the blanks behind it), up to a special
// byte that starts a character: such a byte right behind an odd run of lead
// bytes is the second byte of a pair and is stored with it. A lead byte
// whose pair would reach limit (or the chunk's terminator) is left for the
// caller. In the vector form (bVector) the kernels pass over the bytes that
// need no decision a block at a time; the rest are decided here one by one.
// Inlined into StoreTextRun, and so into both scanners' loops.
template <bool bPairs, bool bVector>
__attribute__((always_inline)) inline const unsigned char* StoreText(const unsigned char* p,
                                                                     const unsigned char* limit,
                                                                     bool bKeepBlanks, unsigned char*& out)
{
    const unsigned char* base = p;  // a character starts here
    unsigned char* o = out;
    for (;;) {
        const size_t left = size_t(limit - p);
        size_t passed = 0;
        if constexpr (bVector) {
            passed = CopyTextRunBlocks(p, left, o, bKeepBlanks);
            p += passed;
            o += passed;
        }
        // The kernels pass every whole block that needs no decision, so
        // short of that they stopped at a byte that needs one; else the
        // bytes left, fewer than a block, are decided one by one (all of
        // them in the plain form).
        if (!bVector || passed == (left & ~size_t(15))) {
            while (p < limit && !IsScanSpecial(*p) && (bKeepBlanks || *p != ' ' || o[-1] != ' '))
                *o++ = *p++;
        }
        if (p < limit && *p == ' ') {
            // A blank behind a blank, and every blank behind it: dropped. A
            // blank is no lead byte, so a character starts behind them.
            while (p < limit && *p == ' ')
                ++p;
            base = p;
            continue;
        }
        // The parity walk of LeadRunBefore, for the few stops right behind a
        // lead byte only: behind any other byte a character starts at p.
        if (bPairs && p > base && IsLeadByte(p[-1]) && (LeadRunBefore(base, p) & 1)) {
            if (p < limit) {
                // The second byte of a pair, whatever it is.
                *o++ = *p++;
                base = p;
                continue;
            }
            // The pair's second byte lies behind limit.
            --p;
            --o;
        }
        out = o;
        return p;
    }
}

}  // namespace

template <bool bPairs, bool bVector>
const unsigned char* CConversionJob::SkipDroppedText(const unsigned char* p, const unsigned char* end)
{
    // Where PutChar drops every byte (a script without its strings, or
    // outside them; a comment that is not written), the bytes up to the next
    // one that starts a tag, may end a comment, starts a reference, or opens
    // a script string are passed over at once. A '<', '>' or '&' right behind
    // an odd run of lead bytes is the second byte of a pair and is passed
    // over too. A double quote stops the pass wherever it stands: PutChar
    // sees the second byte of a pair as well, so a quote there opens a
    // string all the same, and the lead byte before it, dropped, changes
    // nothing. A lead byte just before the end is dropped with its missing
    // partner.
    const bool bQuote = (m_nMode & MODE_SCRIPT) && m_bScriptString;
    for (;;) {
        const unsigned char* stop = FindBreak<bVector>(p, end, bQuote);
        if (stop == end || *stop == '"' || !(LeadRun<bPairs>(p, stop) & 1))
            return stop;
        p = stop + 1;
    }
}

// Inlined into the scanner's loop, whose every run of text goes through it:
// a call per run costs more than the run itself.
template <bool bPairs, bool bVector>
__attribute__((always_inline)) inline const unsigned char* CConversionJob::StoreTextRun(const unsigned char* p,
                                                                                         const unsigned char* end)
{
    // What PutChar does for text bytes while no filter and no line start is
    // involved: store them, dropping a blank after a blank (outside PRE).
    // The line has room for a window of the chunk first, so the walk needs
    // no room checks: the rest of the chunk where the line has room for it
    // (one test, the usual case), else at most STORE_WINDOW bytes, for
    // which the line grows; without memory for that, the bytes go the
    // ordinary way.
    if (m_nPendingBreaks != 0) {
        SettleBreaksIn<bPairs>(p, end);
        // A blank right behind the breaks is kept, as behind their markers.
        if (*p == ' ') {
            if (m_pCursor >= m_pLineLimit)
                GrowLine();
            *m_pCursor++ = *p++;
        }
    }
    // A blank right behind a hard space written as a blank is kept, as
    // behind its marker.
    if (*p == ' ' && m_nHardBlankEnd != 0 && size_t(m_pCursor - m_pLineStart) == m_nHardBlankEnd) {
        if (m_pCursor >= m_pLineLimit)
            GrowLine();
        *m_pCursor++ = *p++;
    }
    const unsigned char* limit = end;
    if (size_t(m_pLineLimit - m_pCursor) < size_t(end - p) + 2) {
        const size_t want = std::min(size_t(end - p), STORE_WINDOW) + 2;
        if (size_t(m_pLineLimit - m_pCursor) < want) {
            GrowLine(want);
            if (size_t(m_pLineLimit - m_pCursor) < want)
                return p;
        }
        limit = p + (want - 2);
    }
    // Every byte stored comes from a byte read before limit, and the line
    // has room for two more than those, so it cannot pass its limit.
    const bool bKeepBlanks = (m_nMode & MODE_PRE) != 0;
    unsigned char* out = m_pCursor;
    p = StoreText<bPairs, bVector>(p, limit, bKeepBlanks, out);
    m_pCursor = out;
    return p;
}

// Out of line: few pages have strings in their scripts or have their
// comments written, and inlined into the scanner's loop it would cost every
// other run of text registers.
template <bool bPairs, bool bVector>
__attribute__((noinline)) const unsigned char* CConversionJob::StoreKeptRun(const unsigned char* p,
                                                                             const unsigned char* end)
{
    // PutChar stores every byte the filter passes as it stores text; in a
    // script's string that is every byte up to a double quote (whatever
    // stands before it: a quote that is the second byte of a pair toggles
    // the string as well), which is left to PutChar. The quote is looked
    // for once per stretch of the chunk: a string cut into many short runs
    // (by references, tags, control bytes) would otherwise be searched to
    // its end for each of them.
    if (m_nMode & MODE_SCRIPT) {
        if (end != m_pQuoteEnd || p < m_pQuoteFrom || p > m_pQuoteFound) {
            const void* quote = std::memchr(p, '"', size_t(end - p));
            m_pQuoteFrom = p;
            m_pQuoteEnd = end;
            m_pQuoteFound = quote ? static_cast<const unsigned char*>(quote) : end;
        }
        end = m_pQuoteFound;
        if (end == p)
            return p;
    }
    return StoreTextRun<bPairs, bVector>(p, end);
}


namespace {

// What a byte adds to a tag name: the byte lower-cased (A-Z only), or 0 when
// it ends the name. A name byte is above 0x20 taken as a signed char (so
// neither the terminator, a control byte nor anything from 0x80 on) and is
// not '>'; in the HTML5 layout (bSlashEnds) not '/' either (the '/' of an
// end tag is read before the name).
struct STagNameBytes {
    char m_bytes[256];
    constexpr explicit STagNameBytes(bool bSlashEnds) : m_bytes()
    {
        for (int c = 0x21; c < 0x80; ++c) {
            if (c != '>' && !(bSlashEnds && c == '/'))
                m_bytes[c] = static_cast<char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
        }
    }
};

constexpr STagNameBytes TAG_NAME_BYTES(false);
constexpr STagNameBytes TAG5_NAME_BYTES(true);

}  // namespace

// A lead byte at p, a character's start, and its partner, whatever it is;
// where the terminator follows the lead byte, a blank stands for the
// partner. Returns where scanning goes on: behind the pair, or at the
// terminator, which ends the chunk.
inline const unsigned char* CConversionJob::PutPair(const unsigned char* p)
{
    PutChar(p[0]);
    if (!p[1]) {
        PutChar(' ');
        return p + 1;
    }
    PutChar(p[1]);
    return p + 2;
}
