// The HTML5 layout's scanner: the chunks it reads (a line, and the lines it
// joins while a tag is open at a line's end), the loop that walks a chunk
// and reads its markup, comments, declarations, raw text and hidden text.
// The text runs it stores are the classic scanner's (TextRuns.h).

#include <cstring>

#include "engine/ConversionJob.h"
#include "engine/HiddenAttributes.h"
#include "engine/TextRuns.h"
#include "platform/StopRequest.h"

namespace {

// The tag name from byte I of name on, packed into low and high (the halves
// of an STag5Key) as HandleHtml5Tag packs it: the name's length, or
// TAG5_NAME_MAX + 1 for a longer name, whose bytes behind that are not read.
// Written out byte by byte, as PackTagName.
template <int I>
inline int PackTag5Name(const unsigned char* name, uint64_t& low, uint64_t& high)
{
    if constexpr (I > TAG5_NAME_MAX) {
        return I;
    } else {
        const char b = TAG5_NAME_BYTES.m_bytes[name[I]];
        if (b == 0)
            return I;
        const uint64_t byte = static_cast<unsigned char>(b);
        if constexpr (I < 8)
            low |= byte << (8 * I);
        else
            high |= byte << (8 * (I - 8));
        return PackTag5Name<I + 1>(name, low, high);
    }
}

// ASCII whitespace as HTML reads it: TAB, LF, FF, CR and the blank.
inline bool IsHtmlSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Whether a '<' followed by c begins markup in the HTML5 layout, and how:
// a tag (an ASCII letter or '/'), a comment or declaration ('!'), a
// processing instruction ('?'). Any other '<' is text. For a tag the kind
// is the first byte of its name as it is packed: the letter lower-cased (as
// TAG5_NAME_BYTES has it), or the '/' of an end tag. One look into a table
// of the bytes.
constexpr unsigned char MARKUP_NONE = 0;   // no markup: the '<' is text
constexpr unsigned char MARKUP_OTHER = 1;  // '!' or '?'
struct SMarkupKinds {
    unsigned char m_kinds[256];
    constexpr SMarkupKinds() : m_kinds()
    {
        for (int c = 'a'; c <= 'z'; ++c) {
            m_kinds[c] = static_cast<unsigned char>(c);
            m_kinds[c - 'a' + 'A'] = static_cast<unsigned char>(c);
        }
        m_kinds[static_cast<unsigned char>('/')] = '/';
        m_kinds[static_cast<unsigned char>('!')] = MARKUP_OTHER;
        m_kinds[static_cast<unsigned char>('?')] = MARKUP_OTHER;
    }
};

constexpr SMarkupKinds MARKUP_KINDS;

inline unsigned char MarkupKind(unsigned char c)
{
    return MARKUP_KINDS.m_kinds[c];
}

}  // namespace

// Inlined into the HTML5 scanner's loop, which reads every tag through it.
template <bool bShown, bool bVector>
__attribute__((always_inline)) inline const unsigned char* CConversionJob::ReadMarkup(
    const unsigned char* p, unsigned char kind, const unsigned char*& base, const unsigned char*& end,
    bool& bPreAtEnd, bool& bState)
{
    // The packed name (STag5Key's two halves) in two integers of their own,
    // which stay in registers: the key itself is made only for an action.
    // Its first byte is the kind.
    uint64_t low = kind;
    uint64_t high = 0;
    const size_t nameAt = size_t(p + 1 - base);  // where the name begins, kept across joins
    if (kind == MARKUP_OTHER) {
        if (p[1] == '!' && p[2] == '-' && p[3] == '-') {
            // A comment; its "-->" is looked for from the first '-' on, so
            // that "<!-->" is a whole comment.
            m_nMode |= MODE_COMMENT;
            bState = true;
            return PassComment(p, p + 2, end);
        }
        // Any other "<!", and "<?".
        return SkipDeclaration(p + 2, base, end);
    }
    int length = PackTag5Name<1>(p + 1, low, high);
    // A tag: its name, lower-cased and packed, up to ASCII whitespace, '/',
    // '>' or the end of the chunk, at most TAG_NAME_SIZE - 1 bytes (the '/'
    // of an end tag first). A name longer than TAG5_NAME_MAX has no action.
    const unsigned char* q = p + 1 + length;
    if (length > TAG5_NAME_MAX) {
        low = TAG5_KEY_LONG.m_nLow;
        high = TAG5_KEY_LONG.m_nHigh;
        for (; length < TAG_NAME_SIZE - 1 && TAG5_NAME_BYTES.m_bytes[*q] != 0; ++length)
            ++q;
    }

    // The attributes, up to the tag's '>': a quote opens a value, in which
    // a '>' is no end, when the nearest byte before it, whitespace aside, is
    // a '=' outside the name and outside the values before it. Where the
    // chunk ends first, the next source line is joined and the walk goes on;
    // where nothing can be joined, the tag is cut at the chunk's end. Offsets
    // into the chunk stay valid when a join moves it.
    const size_t attributesAt = size_t(q - base);  // where the attributes begin, kept across joins
    bool bCut = false;
    if (*q != '>') {
        const unsigned char* from = q;  // where the attributes behind the name or the last value begin
        for (;;) {
            const unsigned char* hit = FindTagStop<bVector>(q, end);
            if (hit == end) {
                const size_t at = size_t(end - base);
                const size_t attributes = size_t(from - base);
                if (!JoinNextLine(base, end)) {
                    bCut = true;
                    q = end;
                    break;
                }
                q = base + at;
                from = base + attributes;
                continue;
            }
            if (*hit == '>') {
                q = hit;
                break;
            }
            // The common value, a quote right behind its '=', at once.
            if (!(hit[-1] == '=' && hit > from)) {
                const unsigned char* before = hit;
                while (before > from && IsHtmlSpace(before[-1]))
                    --before;
                if (before == from || before[-1] != '=') {
                    q = hit + 1;  // a quote of no value: an ordinary byte
                    continue;
                }
            }
            const bool bDouble = *hit == '"';
            const unsigned char* value = hit + 1;
            for (;;) {
                // Each quote's own search, so that it is a constant there.
                const unsigned char* const close = bDouble ? FindValueEnd<bVector>(value, end, '"')
                                                           : FindValueEnd<bVector>(value, end, '\'');
                if (close != end) {
                    q = close + 1;
                    break;
                }
                const size_t at = size_t(end - base);
                if (!JoinNextLine(base, end)) {
                    bCut = true;
                    q = end;
                    break;
                }
                value = base + at;
            }
            if (bCut)
                break;
            // Most values are the tag's last attribute: its '>' follows.
            if (*q == '>')
                break;
            from = q;
        }
    }
    const unsigned char* const next = bCut ? end : q + 1;
    // A start tag read in shown text whose attributes hide its element: the
    // element is left out with all it holds (HideHtml5ElementKey).
    const bool bSelfClosing = !bCut && q[-1] == '/';
    // A name of TAG5_NAME_MAX bytes or more, lower-cased, where a hidden
    // part is or may be counted by it.
    char longName[TAG_NAME_SIZE];
    const auto readLongName = [&] {
        if (length < TAG5_NAME_MAX)
            return std::string_view();
        // The first byte is the kind: the letter lower-cased, or the '/'.
        longName[0] = static_cast<char>(kind);
        for (int i = 1; i < length; ++i)
            longName[i] = TAG5_NAME_BYTES.m_bytes[base[nameAt + size_t(i)]];
        return std::string_view(longName, size_t(length));
    };
    const auto hides = [&] {
        return kind != '/' && !m_bKeepHidden && q > base + attributesAt &&
               HidesByAttributes(base + attributesAt, size_t(q - (base + attributesAt))) &&
               HideHtml5ElementKey(STag5Key{low, high}, Tag5Slot(low), bSelfClosing, readLongName());
    };
    if (bShown && hides()) {
        if (m_nHidden != HIDDEN_NONE)
            bState = true;
        return next;
    }
    // Links, images and the base URL, where they are written: a, /a, img,
    // area and base have no other action.
    if (bShown && m_bLinkTags && IsLinkTagKey(low, high)) {
        HandleLinkTag(STag5Key{low, high}, base + attributesAt, size_t(q - (base + attributesAt)));
        if (m_bMainText)
            NoteBlockTag(low, high, base + attributesAt, size_t(q - (base + attributesAt)));
        return next;
    }
    // The look into the name's slot inline, by its first eight bytes: most
    // names have no action (HandleHtml5TagKey compares the whole name). In
    // a hidden part every tag is counted.
    // Read in shown text, no hidden part is open, and a name its slot holds
    // has its action at once.
    const size_t slot = Tag5Slot(low);
    const STag5Key& slotKey = TAG5_SLOT_KEYS.m_keys[slot];
    if ((!bShown && m_nHidden != HIDDEN_NONE) || slotKey.m_nLow == low) {
        const STag5Key key{low, high};
        bool bPre = false;
        if (!bShown) {
            bPre = HandleHtml5TagKey(key, slot, bSelfClosing,
                                     m_nHidden == HIDDEN_ELEMENT && !m_strHiddenName.empty() ? readLongName()
                                                                                             : std::string_view());
            if (m_bHiddenSibling) {
                // The tag ended the hidden part around it without being its
                // end tag: it is read again, as in shown text.
                m_bHiddenSibling = false;
                if (!hides())
                    bPre = HandleHtml5TagKey(key, slot, bSelfClosing);
            }
        } else if (slotKey.m_nHigh == high)
            bPre = RunHtml5TagAction(key, slot, bSelfClosing);
        if (bPre && next == end)
            bPreAtEnd = true;
        // Read in shown text, the tag may have begun raw text or a hidden
        // part.
        if (!bShown || m_pszRawText || m_nHidden != HIDDEN_NONE)
            bState = true;
    }
    // The main-text form reads the blocks behind their actions.
    if (bShown && m_bMainText && m_nHidden == HIDDEN_NONE)
        NoteBlockTag(low, high, base + attributesAt, size_t(q - (base + attributesAt)));
    return next;
}

template <bool bPairs, bool bVector>
void CConversionJob::ScanChunkHtml5(const unsigned char* chunk, size_t length)
{
    const SScanClasses& classes = ScanClasses<bPairs>();
    const unsigned char* base = chunk;
    const unsigned char* end = chunk + length;
    for (;;) {
        // The source line break ahead of this chunk: a soft break, but none
        // under MODE_NOSPACE (behind a list marker or a cell's TAB) and none
        // inside raw text or a hidden part. Where no filter applies and the line
        // has room, PutChar would only store the two bytes.
        if (!(m_nMode & (MODE_PRE | MODE_NOSPACE)) && !m_pszRawText && m_nHidden == HIDDEN_NONE &&
            m_pCursor[-1] != '\n')
            PutSoftBreak();
        bool bPreAtEnd = false;
        bool bState = false;  // set where markup may have begun or ended a part not shown
        const unsigned char* p = base;
        for (;;) {
            // The parts not shown (raw text, a comment, a hidden part), up to
            // where shown text goes on or the chunk ends. They begin and end only
            // at markup, so they are looked at only here.
            while (m_pszRawText || (m_nMode & MODE_COMMENT) || m_nHidden != HIDDEN_NONE) {
                if (m_pszRawText) {
                    // Raw text: nothing in it is seen up to its element's end
                    // tag, which is then read as a tag.
                    p = FindRawTextEnd(p, end);
                    if (p == end)
                        break;
                    m_pszRawText = nullptr;
                    p = ReadMarkup<false, bVector>(p, '/', base, end, bPreAtEnd, bState);
                } else if (m_nMode & MODE_COMMENT) {
                    p = PassComment(p, p, end);
                    if (p == end)
                        break;
                } else {
                    // Hidden text is read as text, only not written: up to the
                    // next '<' that starts a character.
                    p = SkipHiddenText<bPairs>(p, end);
                    if (p == end)
                        break;
                    const unsigned char kind = MarkupKind(p[1]);
                    p = kind != MARKUP_NONE ? ReadMarkup<false, bVector>(p, kind, base, end, bPreAtEnd, bState) : p + 1;
                }
            }
            if (p == end)
                break;
            // Shown text, up to markup that may change that.
            bState = false;
            while (!bState) {
                unsigned char c = *p;
                if (classes.m_classes[c] != SCAN_SPECIAL && !(m_nMode & MODE_NOSPACE) && m_pCursor[-1] != '\n') {
                    // A run of text at once; the byte it stopped at is decided below.
                    p = StoreTextRun<bPairs, bVector>(p, end);
                    c = *p;
                }
                if (c < 0x20) {
                    // The terminator ends the chunk.
                    if (c == 0)
                        break;
                    if (c == '\t')
                        PutChar((m_nMode & MODE_PRE) ? '\t' : ' ');
                    ++p;
                } else if (c == '<') {
                    if (const unsigned char kind = MarkupKind(p[1]); kind != MARKUP_NONE) {
                        p = ReadMarkup<true, bVector>(p, kind, base, end, bPreAtEnd, bState);
                    } else {
                        PutChar('<');
                        ++p;
                    }
                } else if (c == '&') {
                    p = DecodeReference(p + 1);
                } else if (bPairs && IsLeadByte(c)) {
                    p = PutPair(p);
                } else {
                    PutChar(c);
                    ++p;
                }
            }
            if (!bState)
                break;  // the chunk's end
        }
        // The line end of MODE_PRE, unless the chunk ends inside raw text or a
        // hidden part or right behind a "pre" tag (the line break after it is
        // not part of the preformatted text).
        if ((m_nMode & MODE_PRE) && !bPreAtEnd && !m_pszRawText && m_nHidden == HIDDEN_NONE)
            PutChar('\n');
        // A chunk begun at a line read in place goes on into the next line
        // without leaving the scanner, where that is one too: what the chunk
        // loop would do next.
        if (!m_bLinesInPlace || !NextLineInPlaceHtml5(base, end))
            return;
    }
}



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
        // Written as text bytes are, one by one: in the Shift_JIS mode a lead
        // byte takes the byte after it, whatever that is, and a blank where
        // the chunk ends first (PutPair); a TAB is a blank outside MODE_PRE,
        // other control bytes are dropped. (The "-->" was found in the bytes
        // as they are; it ends in '>', which is no lead byte, so no pair
        // reaches behind it.)
        const bool bPairs = !m_bUnicode;
        while (p < stop) {
            const unsigned char c = *p;
            if (bPairs && IsLeadByte(c)) {
                p = PutPair(p);
            } else {
                if (c >= 0x20)
                    PutChar(c);
                else if (c == '\t')
                    PutChar((m_nMode & MODE_PRE) ? '\t' : ' ');
                ++p;
            }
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

template <bool bPairs, bool bVector>
inline bool CConversionJob::ScanNextChunkHtml5()
{
    // A line, scanned where it lies (the common chunk, a line that is not
    // empty); the scanner joins the lines behind it while a tag stays open,
    // within CHUNK_ROOM bytes of lines (their line ends counted) as the
    // classic chunks are. Every other chunk is read by ScanOtherChunkHtml5.
    uint64_t length = 0;
    const unsigned char* line = TakeNextLine(length);
    if (line && length != 0) {
        // The scanner goes on through the lines in place behind this one
        // (NextLineInPlaceHtml5) up to the first other line, which it holds.
        m_nJoinRoom = int64_t(CHUNK_ROOM) - int64_t(length + 1);
        m_bLinesInPlace = true;
        ScanChunkHtml5<bPairs, bVector>(line, size_t(length));
        m_bLinesInPlace = false;
        m_nJoinRoom = 0;
        return !m_bStopped;
    }
    return ScanOtherChunkHtml5(line);
}

inline bool CConversionJob::NextLineInPlaceHtml5(const unsigned char*& base, const unsigned char*& end)
{
    // Between two chunks, as the chunk loop asks.
    if (StopRequested()) {
        m_bStopped = true;
        return false;
    }
    uint64_t length = 0;
    const unsigned char* line = m_input.ReadLineInPlace(length);
    if (line && length != 0) {
        m_nJoinRoom = int64_t(CHUNK_ROOM) - int64_t(length + 1);
        base = line;
        end = line + length;
        return true;
    }
    HoldLine(line, length);
    return false;
}

template <bool bPairs, bool bVector>
void CConversionJob::ScanChunksHtml5()
{
    m_bLineHeld = false;
    while (ScanNextChunkHtml5<bPairs, bVector>()) {
        if (m_bLineHeld)
            continue;
        if (StopRequested()) {
            m_bStopped = true;
            break;
        }
    }
}

// The forms ConversionJob.cpp calls.
template void CConversionJob::ScanChunkHtml5<true, true>(const unsigned char*, size_t);
template void CConversionJob::ScanChunkHtml5<false, true>(const unsigned char*, size_t);
template void CConversionJob::ScanChunkHtml5<true, false>(const unsigned char*, size_t);
template void CConversionJob::ScanChunkHtml5<false, false>(const unsigned char*, size_t);
template void CConversionJob::ScanChunksHtml5<true, true>();
template void CConversionJob::ScanChunksHtml5<false, true>();
template void CConversionJob::ScanChunksHtml5<true, false>();
template void CConversionJob::ScanChunksHtml5<false, false>();
