// The line writer: filters bytes by the mode flags (PutChar, inline in the
// header), collects one output line in a growing buffer, indents list lines,
// centres lines, converts the buffer's markers and writes each line through
// the output file. The two bytes ahead of the line start remember the last
// two bytes written, so that a line start or a blank line can be recognised
// after the text has left the buffer.

#include "engine/LineWriter.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "encoding/Utf8Rules.h"

namespace {

// Longest piece of a run of one byte (centring pad, long rule) written at once.
constexpr uint64_t RUN_PIECE = 65536;
// Bytes of text handed to the output encoder at a time.
constexpr size_t ENCODE_PIECE = 65536;
// Rules up to this length are buffered like any other text.
constexpr int64_t RULE_BUFFERED_MAX = 65536;

// Whether the character that ends just before pos is double-byte, where base
// (<= pos) starts a character, leadRun is LeadRunBefore(text + base, text +
// pos) and prevAtBase says the same for base. A lead byte takes the byte
// after it whatever that is, so a character starts right behind every byte
// that is not a lead byte; from there the lead bytes pair up, and the parity
// of their run settles where the characters lie.
bool EndsDoubleByte(const unsigned char* text, size_t base, size_t pos, size_t leadRun, bool prevAtBase)
{
    if (pos == base)
        return prevAtBase;
    return EndsInDoubleByte(text + base, text + pos, leadRun);
}

// Whether pos starts a character of the line as ConvertMarkersIn reads it,
// where start (<= pos) starts one. A character starts behind every byte
// that is not a lead byte; from there a lead byte takes the byte after it,
// but a 0xFF that starts a character stands alone (a marker's first byte,
// whose second is no lead byte, or a 0xFF written as itself): so the run of
// lead bytes just before pos is walked from its start. Used where the byte
// at pos is a blank or a 0xFF, neither of which is a marker's second byte.
bool StartsWrittenCharacter(const unsigned char* start, const unsigned char* pos)
{
    const unsigned char* p = pos - LeadRunBefore(start, pos);
    while (p < pos)
        p += *p == MARK_LEAD ? 1 : 2;
    return p == pos;
}

// ConvertMarkers, inline for the line writer's own lines.
inline size_t ConvertMarkersIn(const unsigned char* source, size_t length, unsigned char* dest,
                               bool& bLastDoubleByte)
{
    if (length == 0) {
        dest[0] = '\0';
        return 0;
    }
    // Only a 0xFF that starts a character is a marker, and only the
    // characters next to a soft break matter, so the text between markers is
    // found with memchr and copied as a block.
    bool prev = bLastDoubleByte;  // for the character ending at base
    size_t base = 0;              // a character starts here
    size_t start = 0;             // first source byte not yet written
    size_t o = 0;
    for (;;) {
        // Markers often follow each other (indentation is a run of them).
        const void* hit = base < length && source[base] == MARK_LEAD
            ? source + base
            : std::memchr(source + base, MARK_LEAD, length - base);
        const size_t m = hit ? size_t(static_cast<const unsigned char*>(hit) - source) : length;
        const size_t leadRun = LeadRunBefore(source + base, source + m);
        if (hit && (leadRun & 1)) {
            // This 0xFF is the second byte of a double-byte character.
            base = m + 1;
            prev = true;
            continue;
        }
        // Whether the character ending at m is double-byte is read only
        // behind the last piece and at a soft break that a lead byte follows
        // (behind any other marker it is false), so it is settled there, on
        // the bytes as written: dest[from, o) holds source[base, m).
        const size_t from = o + (base - start);
        if (m > start) {
            if (dest + o != source + start)
                std::memmove(dest + o, source + start, m - start);
            o += m - start;
        }
        if (!hit) {
            prev = EndsDoubleByte(dest, from, o, leadRun, prev);
            break;
        }

        // A marker, or a 0xFF standing for itself.
        size_t i = m;
        const bool bPair = i + 1 < length;
        const unsigned char kind = bPair ? source[i + 1] : 0;
        if (bPair && kind == MARK_HARDSPACE) {
            // Each hard space is a blank; a run of them (indentation) is
            // taken at once, since a character starts behind each marker.
            do {
                dest[o++] = ' ';
                i += 2;
            } while (i + 1 < length && source[i] == MARK_LEAD && source[i + 1] == MARK_HARDSPACE);
        } else if (bPair && kind == MARK_SOFTBREAK) {
            i += 2;
            const unsigned char next = i < length ? source[i] : 0;
            // IsSoftBreakJoiner(prev, next), with prev settled only when
            // next is a lead byte.
            const bool bJoins = IsLeadByte(next) && EndsDoubleByte(dest, from, o, leadRun, prev);
            if (!bJoins && !(o > 0 && dest[o - 1] == ' '))
                dest[o++] = ' ';
        } else {
            dest[o++] = MARK_LEAD;
            ++i;
        }
        prev = false;
        base = start = i;
    }
    dest[o] = '\0';
    bLastDoubleByte = prev;
    return o;
}

// ConvertMarkersUtf8, inline for the line writer's own lines.
inline size_t ConvertMarkersUtf8In(const unsigned char* source, size_t length, unsigned char* dest,
                                   uint32_t& lastChar)
{
    if (length == 0) {
        dest[0] = '\0';
        return 0;
    }
    // Valid UTF-8 holds no 0xFF, so every 0xFF is a marker; the text between
    // markers is copied as a block, and only the characters next to a soft
    // break (and the last one, for the next piece) are decoded.
    uint32_t prev = lastChar;  // the character ending at start, unless the run before it is pending
    size_t start = 0;          // first source byte not yet written
    size_t run = 0;            // the run whose last character is pending, as written: dest[run, runEnd)
    size_t runEnd = 0;         // 0: none pending
    size_t o = 0;
    for (;;) {
        const void* hit = start < length && source[start] == MARK_LEAD
            ? source + start
            : std::memchr(source + start, MARK_LEAD, length - start);
        const size_t m = hit ? size_t(static_cast<const unsigned char*>(hit) - source) : length;
        if (m > start) {
            if (dest + o != source + start)
                std::memmove(dest + o, source + start, m - start);
            run = o;
            o += m - start;
            runEnd = o;
        }
        if (!hit)
            break;

        size_t i = m;
        const bool bPair = i + 1 < length;
        const unsigned char kind = bPair ? source[i + 1] : 0;
        if (bPair && kind == MARK_HARDSPACE) {
            // Each hard space is a blank; a run of them (indentation) is
            // taken at once.
            do {
                dest[o++] = ' ';
                i += 2;
            } while (i + 1 < length && source[i] == MARK_LEAD && source[i + 1] == MARK_HARDSPACE);
        } else if (bPair && kind == MARK_SOFTBREAK) {
            if (runEnd != 0)
                prev = LastUtf8CharOf(dest + run, dest + runEnd);
            i += 2;
            // The character behind the break, if the piece has one there.
            uint32_t next = 0;
            if (i < length && source[i] != MARK_LEAD)
                next = FirstUtf8CharOf(source + i, source + length);
            if (!IsSoftBreakJoinerUtf8(prev, next) && !(o > 0 && dest[o - 1] == ' '))
                dest[o++] = ' ';
        } else {
            dest[o++] = MARK_LEAD;
            ++i;
        }
        prev = ' ';
        runEnd = 0;
        start = i;
    }
    if (runEnd != 0)
        prev = LastUtf8CharOf(dest + run, dest + runEnd);
    dest[o] = '\0';
    lastChar = prev;
    return o;
}

}  // namespace

CLineWriter::CLineWriter()
    : m_nMode(0),
      m_nPageWidth(78),
      m_bScriptString(true),
      m_bComment(false),
      m_pLineBuffer(nullptr),
      m_pOutStart(nullptr),
      m_pLineStart(nullptr),
      m_nWrittenBefore('\n'),
      m_pLineLimit(nullptr),
      m_pCursor(nullptr),
      m_nPendingBreaks(0),
      m_nMarkerColumns(0),
      m_nIndentBlanks(0),
      m_nHardBlankEnd(0),
      m_nParityBase(0),
      m_bLineMarkers(false),
      m_bBreaksEndLine(false),
      m_bLastDoubleByte(false),
      m_bUnicode(false),
      m_nLastChar(' '),
      m_bHtml5(false),
      m_nLineBufferSize(LINE_HISTORY + OUTPUT_ROOM + LINE_INITIAL_ROOM + LINE_SLACK),
      m_bPlainOutput(true)
{
    m_pLineBuffer = new unsigned char[m_nLineBufferSize];
    ResetLine();
}

CLineWriter::~CLineWriter()
{
    delete[] m_pLineBuffer;
}

void CLineWriter::ResetLine()
{
    m_pLineStart = m_pLineBuffer + LINE_HISTORY;
    m_pOutStart = m_pLineStart;
    m_pCursor = m_pLineStart;
    m_pLineLimit = m_pLineBuffer + m_nLineBufferSize - LINE_SLACK;
    m_nWrittenBefore = '\n';
    m_nPendingBreaks = 0;
    ClearLineNotes();
    m_bLineMarkers = false;
    m_bBreaksEndLine = false;
    m_nMode = 0;
    // Line feeds ahead of the line start: each file begins as if a blank line
    // had just been written. The rest of the buffer is written before it is read.
    std::memset(m_pLineBuffer, '\n', LINE_HISTORY);
    m_lists.Clear();
}

size_t ConvertMarkers(const unsigned char* source, size_t length, unsigned char* dest,
                      bool& bLastDoubleByte)
{
    return ConvertMarkersIn(source, length, dest, bLastDoubleByte);
}

size_t ConvertMarkersUtf8(const unsigned char* source, size_t length, unsigned char* dest,
                          uint32_t& lastChar)
{
    return ConvertMarkersUtf8In(source, length, dest, lastChar);
}

inline void CLineWriter::SettleBreaksAtEnd()
{
    if (m_bUnicode)
        SettleBreaks(nullptr, nullptr);
    else
        SettleBreaksIn<true>(nullptr, nullptr);
}

void CLineWriter::SettleBreaks(const unsigned char* next, const unsigned char* end)
{
    const uint32_t count = m_nPendingBreaks;
    // In the Shift_JIS mode, a line that ends in a lead byte without its
    // partner (a double quote that a script string took) takes the next
    // byte stored as that partner, a marker's too.
    const unsigned char* const base = ParityBase();
    const size_t leadRun = m_bUnicode ? 0 : LeadRunBefore(base, m_pCursor);
    if (m_bLineMarkers || m_pCursor == m_pLineStart || (leadRun & 1)) {
        // The characters around the breaks are not simply the line's last
        // one and the next: the markers' conversion decides.
        MaterializeBreaks();
        return;
    }
    if (!m_bUnicode)
        NoteCharacterStart(leadRun);
    // The rules of ConvertMarkers for `count` soft-break markers followed
    // by next, on a line that holds none: the first break sees the line's
    // last character before it, each later one a marker (no character);
    // the one behind the last break is next's, and a break sees a marker
    // as its next where another break follows. A break becomes a blank
    // unless it joins its neighbours or a blank stands before it.
    unsigned char last = m_pCursor[-1];
    for (uint32_t i = 0; i < count && last != ' '; ++i) {
        const bool bLast = i + 1 == count;
        bool bJoins;
        if (m_bUnicode) {
            uint32_t after = 0;
            if (bLast && next != end && *next != MARK_LEAD)
                after = FirstUtf8CharOf(next, end);
            const uint32_t before = i == 0 ? LastUtf8CharOf(m_pLineStart, m_pCursor) : ' ';
            bJoins = IsSoftBreakJoinerUtf8(before, after);
        } else {
            const unsigned char after = !bLast ? MARK_LEAD : next != end ? *next : 0;
            // Behind a marker, the character before counts as single-byte.
            bJoins = IsLeadByte(after) && i == 0 && EndsInDoubleByte(base, m_pCursor, leadRun);
        }
        if (!bJoins)
            last = ' ';
    }
    // Breaks that end the line leave it as a marker does: behind no
    // character.
    FinishSettling(count, last == ' ' && m_pCursor[-1] != ' ', next == end);
}

void CLineWriter::MaterializeBreaks()
{
    for (; m_nPendingBreaks != 0; --m_nPendingBreaks) {
        if (m_pLineLimit - m_pCursor < 2)
            GrowLine();
        m_pCursor[0] = MARK_LEAD;
        m_pCursor[1] = MARK_SOFTBREAK;
        m_pCursor += 2;
        m_bLineMarkers = true;
    }
}

void CLineWriter::PutString(const char* text)
{
    for (; *text; ++text)
        PutChar(static_cast<unsigned char>(*text));
}

void CLineWriter::PutListMarker(const char* marker, size_t length)
{
    // At a line start with no filter and no soft break pending, PutString
    // would indent the line at its first byte and store each byte as it
    // is: the indentation and the marker go in at once.
    if (length == 0 || (m_nMode & (MODE_SCRIPT | MODE_COMMENT)) || m_pCursor[-1] != '\n' ||
        m_nPendingBreaks != 0) {
        PutString(marker);
        return;
    }
    const int n = m_lists.GetIndent();
    const size_t indent = n > 0 ? size_t(n) : 0;
    if (size_t(m_pLineLimit - m_pCursor) < indent + length) {
        GrowLine(indent + length);
        if (size_t(m_pLineLimit - m_pCursor) < indent + length) {
            PutString(marker);
            return;
        }
    }
    std::memset(m_pCursor, ' ', indent);
    m_pCursor += indent;
    m_nIndentBlanks = indent;
    std::memcpy(m_pCursor, marker, length);
    m_pCursor += length;
    m_nMode &= ~MODE_NOSPACE;
}

bool CLineWriter::PassesFilters() const
{
    if (m_nMode & MODE_SCRIPT)
        return m_bScriptString && (m_nMode & MODE_QUOTE);
    if (m_nMode & MODE_COMMENT)
        return m_bComment;
    return true;
}

void CLineWriter::PutRule(unsigned char c, int64_t count)
{
    if (count <= RULE_BUFFERED_MAX || !PassesFilters()) {
        // A dropped byte changes nothing, so when the first is dropped every
        // other one is too.
        if (PassesFilters() && count > 0) {
            // Behind the first byte, which goes the ordinary way (indentation,
            // the end of MODE_NOSPACE), PutChar would only store each byte:
            // so the rest is stored at once when the line has room for it.
            PutChar(c);
            const size_t rest = size_t(count - 1);
            if (size_t(m_pLineLimit - m_pCursor) >= rest) {
                std::memset(m_pCursor, c, rest);
                m_pCursor += rest;
            } else {
                for (size_t i = 0; i < rest; ++i)
                    PutChar(c);
            }
        }
        PutChar('\n');
        return;
    }
    // A long rule: the first byte goes the ordinary way (indentation, the
    // end of MODE_NOSPACE); the rest ends the line, which is written as the
    // buffered part, then the run in pieces, then the line end.
    PutChar(c);
    const uint64_t rest = uint64_t(count - 1);
    if (m_nMode & MODE_CENTER) {
        const int64_t length = int64_t(LineColumns(m_pLineStart, size_t(m_pCursor - m_pLineStart))) + int64_t(rest);
        const int64_t d = int64_t(m_nPageWidth) - length;
        if (d >= 2)
            WriteRun(' ', uint64_t(d / 2));
    }
    WriteLine(m_pLineStart, size_t(m_pCursor - m_pLineStart));
    WriteRun(c, rest);
    PutChar('\n');
}

void CLineWriter::IndentLine()
{
    // Hard spaces, written as the blanks they become: at the line's start,
    // with the line's first byte (never a blank) behind them, no rule tells
    // them from a blank but centring, which counts a hard space's marker as
    // two columns.
    const int n = m_lists.GetIndent();
    if (n <= 0)
        return;
    if (size_t(m_pLineLimit - m_pCursor) < size_t(n))
        GrowLine(size_t(n));
    if (size_t(m_pLineLimit - m_pCursor) < size_t(n)) {
        // No memory for a longer line: the markers the plain way.
        for (int i = 0; i < n; ++i) {
            if (m_pCursor + 1 >= m_pLineLimit)
                GrowLine();
            *m_pCursor++ = MARK_LEAD;
            *m_pCursor++ = MARK_HARDSPACE;
            m_bLineMarkers = true;
        }
        return;
    }
    std::memset(m_pCursor, ' ', size_t(n));
    m_pCursor += n;
    m_nIndentBlanks = size_t(n);
}

void CLineWriter::WriteFinishedLines()
{
    EmitBytes(reinterpret_cast<const char*>(m_pOutStart), size_t(m_pLineStart - m_pOutStart));
    m_pOutStart = m_pLineStart;
}

void CLineWriter::CompactLine()
{
    FlushOutput();
    unsigned char* const front = m_pLineBuffer + LINE_HISTORY;
    if (m_pLineStart == front)
        return;
    const size_t used = size_t(m_pCursor - m_pLineStart);
    front[-1] = m_pLineStart[-1];
    std::memmove(front, m_pLineStart, used);
    m_pLineStart = m_pOutStart = front;
    m_pCursor = front + used;
}

void CLineWriter::GrowLine(size_t need)
{
    // First the room behind the finished lines, then a bigger buffer.
    CompactLine();
    if (size_t(m_pLineLimit - m_pCursor) >= std::max<size_t>(need, 2))
        return;
    const size_t used = size_t(m_pCursor - m_pLineStart);
    const size_t room = size_t(m_pLineLimit - m_pLineStart);
    const size_t newRoom = std::max(room * 2, used + std::max<size_t>(need, 2));
    const size_t newSize = LINE_HISTORY + newRoom + LINE_SLACK;
    unsigned char* buffer = new (std::nothrow) unsigned char[newSize];
    if (!buffer) {
        // No memory for a longer line: write what there is as a piece of
        // the line, without a line end, and go on in the same buffer.
        FlushLine();
        m_bLineMarkers = true;
        return;
    }
    std::memcpy(buffer, m_pLineBuffer, LINE_HISTORY + used);
    delete[] m_pLineBuffer;
    m_pLineBuffer = buffer;
    m_nLineBufferSize = newSize;
    m_pLineStart = m_pOutStart = buffer + LINE_HISTORY;
    m_pCursor = m_pLineStart + used;
    m_pLineLimit = buffer + newSize - LINE_SLACK;
}

void CLineWriter::FlushLine()
{
    if (m_nPendingBreaks != 0)
        SettleBreaksAtEnd();
    const size_t length = size_t(m_pCursor - m_pLineStart);
    if (length == 0) {
        m_pCursor = m_pLineStart;
        ClearLineNotes();
        return;
    }
    if (m_nMode & MODE_CENTER) {
        // The length as buffered: markers and indentation count two.
        const int64_t d = int64_t(m_nPageWidth) - int64_t(LineColumns(m_pLineStart, length));
        if (d >= 2)
            WriteRun(' ', uint64_t(d / 2));
    }
    WriteLine(m_pLineStart, length);
}

uint64_t CLineWriter::LineColumns(const unsigned char* text, size_t length) const
{
    // The soft breaks settled and the hard spaces written as blanks on the
    // line count as their markers would.
    return (m_bUnicode ? Utf8LineColumns(text, length) : length) + m_nMarkerColumns + m_nIndentBlanks;
}

inline size_t CLineWriter::ConvertLineMarkers(unsigned char* piece, size_t length)
{
    const bool bBreaksEndLine = m_bBreaksEndLine;
    m_bBreaksEndLine = false;
    if (!m_bLineMarkers) {
        // No marker to convert: the piece is written as it is; only the
        // last character is noted, as the conversion would (none behind
        // soft breaks that end it).
        if (bBreaksEndLine) {
            m_nLastChar = ' ';
            m_bLastDoubleByte = false;
        } else if (m_bUnicode) {
            m_nLastChar = LastUtf8CharOf(piece, piece + length);
        } else {
            m_bLastDoubleByte = EndsDoubleByte(piece, 0, length, LeadRunBefore(piece, piece + length), m_bLastDoubleByte);
        }
        return length;
    }
    m_bLineMarkers = false;
    return m_bUnicode ? ConvertMarkersUtf8In(piece, length, piece, m_nLastChar)
                      : ConvertMarkersIn(piece, length, piece, m_bLastDoubleByte);
}

void CLineWriter::WriteLine(unsigned char* piece, size_t length)
{
    if (length > 0)
        WritePlain(piece, ConvertLineMarkers(piece, length));
    m_pCursor = m_pLineStart;
    ClearLineNotes();
}

void CLineWriter::WriteEncoded(const char* text, size_t length)
{
    FlushOutput();
    // A piece at a time, each written before the next is encoded: a line
    // of any length then needs no more than what one piece becomes (the
    // encoder keeps a character cut between two pieces for the next).
    while (length > 0) {
        const size_t piece = std::min(length, ENCODE_PIECE);
        m_strEncoded.clear();
        m_outputEncoder.Encode(text, piece, m_strEncoded);
        EmitBytes(m_strEncoded.data(), m_strEncoded.size());
        text += piece;
        length -= piece;
    }
}

void CLineWriter::WritePlain(const unsigned char* text, size_t length)
{
    if (length == 0)
        return;
    FlushOutput();
    if (m_bPlainOutput) {
        // The text holds no LF (a line end ends the line before it is
        // stored) and no zero byte, so it goes out as it is: what WriteText
        // would make of it, without looking for line ends again.
        EmitBytes(reinterpret_cast<const char*>(text), length);
    } else {
        WriteEncoded(reinterpret_cast<const char*>(text), length);
    }
    // (Nothing waits ahead of the line now: the byte before it is free.)
    m_nWrittenBefore = length >= 2 ? text[length - 2] : m_pLineStart[-1];
    m_pLineStart[-1] = text[length - 1];
}

void CLineWriter::WriteRun(unsigned char c, uint64_t count)
{
    if (count == 0)
        return;
    std::string run(size_t(std::min(count, RUN_PIECE)), static_cast<char>(c));
    const unsigned char* text = reinterpret_cast<const unsigned char*>(run.c_str());
    while (count >= RUN_PIECE) {
        WritePlain(text, size_t(RUN_PIECE));
        count -= RUN_PIECE;
    }
    if (count > 0) {
        run.resize(size_t(count));
        WritePlain(reinterpret_cast<const unsigned char*>(run.c_str()), size_t(count));
    }
    // The run was converted like any piece: its last character is single-byte.
    m_bLastDoubleByte = false;
    m_nLastChar = c;
}

inline void CLineWriter::WriteEndedLine(size_t length, bool bBlankLine)
{
    // FlushLine and NewLine (twice for a blank line) in one write: the
    // converted line is never longer than the buffered one, so its line ends
    // fit behind it (in the slack behind the limit at most), and the history
    // ends as the writes would leave it. The second line end is due unless
    // the first one already follows a line end, which is when the line
    // wrote nothing behind one.
    static_assert(LINE_SLACK >= 4, "two CR LF fit behind a full line");
    if (m_nPendingBreaks != 0) {
        SettleBreaksAtEnd();
        length = size_t(m_pCursor - m_pLineStart);
    }
    unsigned char* piece = m_pLineStart;
    const size_t n = ConvertLineMarkers(piece, length);
    const unsigned char last = n > 0 ? piece[n - 1] : m_pLineStart[-1];
    size_t end = n;
    piece[end++] = '\r';
    piece[end++] = '\n';
    if (bBlankLine && last != '\n') {
        piece[end++] = '\r';
        piece[end++] = '\n';
    }
    // The line stays where it is, finished; the next begins behind its
    // line ends, whose last byte is an LF.
    StartLineBehind(piece + end, bBlankLine ? '\n' : last);
}

void CLineWriter::StartLineBehind(unsigned char* next, unsigned char writtenBefore)
{
    m_nWrittenBefore = writtenBefore;
    m_pLineStart = m_pCursor = next;
    // The line ends may lie in the slack behind the limit, so the room is
    // compared as pointers: a difference taken there would be negative.
    if (m_pLineStart > m_pLineLimit - LINE_INITIAL_ROOM)
        CompactLine();
    ClearLineNotes();
}

void CLineWriter::TrimLineEndFrom()
{
    // From the end: blanks and soft-break markers. In the Shift_JIS mode a
    // blank goes only where a character starts as the line's end reads it
    // (StartsWrittenCharacter): not where it is the second byte of a pair.
    // A soft break's marker goes where it starts a character either so or
    // as the scanner stored it, a page's 0xFF a lead byte like any other
    // (an even run of lead bytes before it): that is where the scanner puts
    // a soft break, which the engine holds pending and the trim drops
    // unseen. Only a marker that both readings take for the second byte of
    // a pair stays.
    // (The indentation's hard spaces and the hard spaces behind, written as
    // blanks, stay.)
    const unsigned char* const start = m_pLineStart + std::max(m_nIndentBlanks, m_nHardBlankEnd);
    unsigned char* e = m_pCursor;
    for (;;) {
        size_t n = 0;
        if (e > start && e[-1] == ' ')
            n = 1;
        else if (e - start >= 2 && e[-2] == MARK_LEAD && e[-1] == MARK_SOFTBREAK)
            n = 2;
        if (n == 0)
            break;
        if (!m_bUnicode && !StartsWrittenCharacter(start, e - n) &&
            (n == 1 || (LeadRunBefore(start, e - n) & 1)))
            break;
        e -= n;
    }
    m_pCursor = e;
    // (Where anything was removed, e starts a character.)
    if (m_nParityBase > size_t(e - m_pLineStart))
        m_nParityBase = size_t(e - m_pLineStart);
}

void CLineWriter::EndLine()
{
    // The HTML5 layout ends a line outside MODE_PRE without the blanks at
    // its end.
    if (m_bHtml5 && !(m_nMode & MODE_PRE))
        TrimLineEnd();
    if (m_nPendingBreaks != 0)
        SettleBreaksAtEnd();
    const size_t length = size_t(m_pCursor - m_pLineStart);
    if (length == 0) {
        // FlushLine would write nothing.
        NewLine();
        return;
    }
    if (!m_bPlainOutput || (m_nMode & MODE_CENTER)) {
        if (m_bPlainOutput && WriteCentredLine(length))
            return;
        FlushLine();
        NewLine();
        return;
    }
    WriteEndedLine(length, false);
}

bool CLineWriter::WriteCentredLine(size_t length)
{
    // What FlushLine and NewLine write for a centred line, in place: the
    // pad (the length as buffered, markers and indentation counting two)
    // goes ahead of the line, which moves behind it, and the line ends there
    // as WriteEndedLine ends one. A pad written so is a run as WriteRun
    // writes it: the last character before the line is a blank.
    const int64_t d = int64_t(m_nPageWidth) - int64_t(LineColumns(m_pLineStart, length));
    const size_t pad = d >= 2 ? size_t(d / 2) : 0;
    if (pad > CENTRE_PAD_IN_PLACE || size_t(m_pLineLimit - m_pCursor) < pad)
        return false;
    unsigned char* const line = m_pLineStart + pad;
    if (pad > 0) {
        std::memmove(line, m_pLineStart, length);
        std::memset(m_pLineStart, ' ', pad);
        m_bLastDoubleByte = false;
        m_nLastChar = ' ';
    }
    // The converted line is never longer, so its terminator and CR LF fit
    // (in the slack behind the limit at most).
    unsigned char* end = line + ConvertLineMarkers(line, length);
    const unsigned char last = end > m_pLineStart ? end[-1] : m_pLineStart[-1];
    *end++ = '\r';
    *end++ = '\n';
    StartLineBehind(end, last);
    return true;
}

void CLineWriter::NewLine()
{
    const unsigned char last = m_pLineStart[-1];
    m_nWrittenBefore = last;
    if (m_bPlainOutput && m_pCursor == m_pLineStart) {
        // What WriteText makes of an LF, in place: a finished line of its own.
        m_pLineStart[0] = '\r';
        m_pLineStart[1] = '\n';
        m_pLineStart = m_pCursor = m_pLineStart + 2;
        if (m_pLineStart > m_pLineLimit - LINE_INITIAL_ROOM)
            CompactLine();
        return;
    }
    FlushOutput();
    if (m_bPlainOutput)
        EmitBytes("\r\n", 2);
    else
        WriteEncoded("\n", 1);
    m_pLineStart[-1] = '\n';
}

void CLineWriter::EnsureBlankLine()
{
    // (In the HTML5 layout the line's end blanks go first: a line of
    // nothing else is no line.)
    if (m_bHtml5 && !(m_nMode & MODE_PRE))
        TrimLineEnd();
    if (m_pCursor[-1] == '\n' && m_nWrittenBefore == '\n')
        return;
    const size_t length = size_t(m_pCursor - m_pLineStart);
    if (length > 0 && m_bPlainOutput && !(m_nMode & (MODE_SCRIPT | MODE_COMMENT | MODE_CENTER))) {
        // The two PutChar('\n') below where no filter drops them and the
        // first ends a line with text the way EndLine writes it at once:
        // both line ends go out with the line.
        m_nMode &= ~MODE_NOSPACE;
        WriteEndedLine(length, true);
        return;
    }
    PutChar('\n');
    if (m_pCursor[-1] == '\n' && m_nWrittenBefore == '\n')
        return;
    PutChar('\n');
}

void CLineWriter::EnsureLineStart()
{
    if (m_bHtml5 && !(m_nMode & MODE_PRE))
        TrimLineEnd();
    if (m_pCursor[-1] != '\n')
        PutChar('\n');
}
