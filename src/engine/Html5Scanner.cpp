// The HTML5 layout's reading of the parts of a page that are not text: the
// chunks it reads (a line, and the lines it joins while a tag is open at a
// line's end), comments, declarations, raw text and hidden text. The loop
// that walks a chunk and reads its tags is in ConversionJob.cpp, beside the
// classic one, so that both inline the same text runs.

#include <cstring>

#include "engine/ConversionJob.h"

namespace {

inline bool IsHtmlSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

}  // namespace

bool CConversionJob::ScanOtherChunkHtml5(const unsigned char* line)
{
    if (!line) {
        // The input cannot be read in place: the line is read as a copy.
        m_strChunk.clear();
        const uint64_t n = m_input.ReadWholeLine(m_strChunk);
        // 0: the input cannot be read by lines at all.
        if (n > 1 || (n == 1 && !m_input.IsEOF())) {
            m_nJoinRoom = int64_t(CHUNK_ROOM) - int64_t(n);
            ScanChunk(reinterpret_cast<const unsigned char*>(m_strChunk.c_str()), m_strChunk.size());
            m_nJoinRoom = 0;
            return true;
        }
        return false;
    }
    // An empty line is a chunk of its own, but not the last line end.
    if (m_input.IsEOF())
        return false;
    ScanChunk(line, 0);
    return true;
}

bool CConversionJob::JoinNextLine(const unsigned char*& base, const unsigned char*& end)
{
    if (m_nJoinRoom <= 0)
        return false;
    // The chunk goes into m_strChunk before the next line is read: reading
    // gives the line read in place its line end back.
    const size_t length = size_t(end - base);
    if (base != reinterpret_cast<const unsigned char*>(m_strChunk.data()))
        m_strChunk.assign(reinterpret_cast<const char*>(base), length);
    // Joined lines are separated by one line break, which a tag reads as
    // whitespace.
    m_strChunk.push_back('\n');
    const uint64_t n = m_input.ReadWholeLine(m_strChunk);
    bool bJoined = true;
    if (n <= 1) {
        m_strChunk.pop_back();
        m_nJoinRoom = 0;
        bJoined = false;
    } else {
        m_nJoinRoom -= int64_t(n);
    }
    base = reinterpret_cast<const unsigned char*>(m_strChunk.c_str());
    end = base + m_strChunk.size();
    return bJoined;
}

const unsigned char* CConversionJob::PassComment(const unsigned char* p, const unsigned char* from,
                                                 const unsigned char* end)
{
    // The next "-->": each '-' found with memchr, the two bytes behind it
    // compared (the chunk's terminator matches neither, so nothing behind it
    // is read).
    const unsigned char* close = nullptr;
    for (const unsigned char* q = from; q < end; ++q) {
        q = static_cast<const unsigned char*>(std::memchr(q, '-', size_t(end - q)));
        if (!q)
            break;
        if (q[1] == '-' && q[2] == '>') {
            close = q;
            break;
        }
    }
    const unsigned char* const stop = close ? close + 3 : end;
    if (m_bComment && m_nHidden == HIDDEN_NONE) {
        // Written as text bytes are, one by one (no lead byte pairs with the
        // byte after it in a comment): a TAB is a blank outside MODE_PRE,
        // other control bytes are dropped.
        for (; p < stop; ++p) {
            const unsigned char c = *p;
            if (c >= 0x20)
                PutChar(c);
            else if (c == '\t')
                PutChar((m_nMode & MODE_PRE) ? '\t' : ' ');
        }
    }
    if (close)
        m_nMode &= ~MODE_COMMENT;
    return stop;
}

const unsigned char* CConversionJob::SkipDeclaration(const unsigned char* p, const unsigned char*& base,
                                                     const unsigned char*& end)
{
    // Up to the next '>', quotes or not; across source lines as a tag.
    size_t at = size_t(p - base);
    for (;;) {
        const void* close = std::memchr(base + at, '>', size_t(end - (base + at)));
        if (close)
            return static_cast<const unsigned char*>(close) + 1;
        at = size_t(end - base);
        if (!JoinNextLine(base, end))
            return end;
    }
}

const unsigned char* CConversionJob::FindRawTextEnd(const unsigned char* p, const unsigned char* end) const
{
    // "</" and the element's name in any case, then whitespace, '/', '>' or
    // the end of the source line; the bytes as they are. The name's letters
    // are compared in order and the terminator matches none of them, so no
    // byte behind the chunk is read.
    const char* const name = m_pszRawText;
    const size_t n = std::strlen(name);
    for (;;) {
        const void* hit = std::memchr(p, '<', size_t(end - p));
        if (!hit)
            return end;
        const unsigned char* q = static_cast<const unsigned char*>(hit);
        if (q[1] == '/') {
            size_t i = 0;
            while (i < n && (q[2 + i] | 0x20) == static_cast<unsigned char>(name[i]))
                ++i;
            if (i == n) {
                const unsigned char* behind = q + 2 + n;
                if (behind == end || IsHtmlSpace(*behind) || *behind == '/' || *behind == '>')
                    return q;
            }
        }
        p = q + 1;
    }
}

template <bool bPairs>
const unsigned char* CConversionJob::SkipHiddenText(const unsigned char* p, const unsigned char* end) const
{
    // A '<' right behind an odd run of lead bytes is the second byte of a
    // pair (Shift_JIS mode), as in shown text.
    const unsigned char* base = p;  // a character starts here
    for (;;) {
        const void* hit = std::memchr(p, '<', size_t(end - p));
        if (!hit)
            return end;
        const unsigned char* q = static_cast<const unsigned char*>(hit);
        if (!(bPairs && q > base && IsLeadByte(q[-1]) && (LeadRunBefore(base, q) & 1)))
            return q;
        p = base = q + 1;
    }
}

template const unsigned char* CConversionJob::SkipHiddenText<true>(const unsigned char*, const unsigned char*) const;
template const unsigned char* CConversionJob::SkipHiddenText<false>(const unsigned char*, const unsigned char*) const;
