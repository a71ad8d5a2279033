#pragma once
// CLineWriter: the line writer, the engine's one seam to the output. It
// filters each byte by the mode flags, collects one output line in a growing
// buffer behind the finished lines (the byte just ahead of the line is the
// last one written, m_nWrittenBefore the one before: the history), holds a
// source line break as a pending soft break until the next byte settles it,
// indents list lines, centres lines, ends each line in place and hands the
// finished lines to the output file. The scanner (CConversionJob) is built
// on it and drives it.
//
// What it writes is linear in the page: a page of N bytes gives at most 3N
// bytes of text and line ends (U+FFFD for a byte that is no UTF-8 is three),
// and each output line that holds anything, which takes two bytes of input
// at least, adds at most 100 columns of indentation (LIST_INDENT_LEVELS_MAX
// levels), an item marker of 12 bytes and a rule or a centring pad of the
// page width (at most 10000 from the options): under 3N + (N/2 + 1) x
// (width + 112) bytes in the mode's own encoding.

#include <cstddef>
#include <cstdint>
#include <string>

#include "encoding/OutputEncoder.h"
#include "encoding/ShiftJis.h"
#include "engine/ListStack.h"
#include "fileio/TextFile.h"

// Mode flags, bits of the low byte of m_nMode.
constexpr uint32_t MODE_PRE = 0x02;      // preformatted: spaces kept, every source line ends a line
constexpr uint32_t MODE_CENTER = 0x04;   // lines are centred on the page width
constexpr uint32_t MODE_SCRIPT = 0x08;   // inside SCRIPT: only quoted strings, if at all
constexpr uint32_t MODE_QUOTE = 0x10;    // inside a quoted string of a script
constexpr uint32_t MODE_NOSPACE = 0x20;  // spaces dropped until another byte is stored
constexpr uint32_t MODE_COMMENT = 0x40;  // inside a comment

// Line-buffer markers: 0xFF followed by one of these.
constexpr unsigned char MARK_LEAD = 0xFF;
constexpr unsigned char MARK_HARDSPACE = 0xA0;  // a blank that is always written
constexpr unsigned char MARK_SOFTBREAK = 0xA1;  // a source line break: a blank or nothing

// Line buffer layout: LINE_HISTORY bytes ahead of everything (the byte
// ahead of the line start is the last byte written), the finished lines not
// yet handed to the output file (plain output only, up to OUTPUT_ROOM bytes),
// the room for the line, and LINE_SLACK bytes behind the limit (the second
// byte of an indentation marker, a terminator). A line is written in place:
// it ends where it was collected and the next line begins behind it.
constexpr size_t LINE_HISTORY = 4;
constexpr size_t LINE_INITIAL_ROOM = 4096;
constexpr size_t OUTPUT_ROOM = 65536;
constexpr size_t LINE_SLACK = 4;
// Pads of centred lines up to this length are written into the buffer with
// the line; a longer one (a page width far beyond any line) goes out as a
// run of its own.
constexpr size_t CENTRE_PAD_IN_PLACE = 4096;

// Converts the markers of a piece of the line buffer into output bytes:
// a hard space into a blank, a soft break into a blank or nothing, any other
// 0xFF into itself. dest may be source itself (the result is never longer).
// bLastDoubleByte carries whether the last character written was double-byte
// from one piece to the next. Returns the length written to dest; a
// terminating zero is added behind it.
size_t ConvertMarkers(const unsigned char* source, size_t length, unsigned char* dest,
                      bool& bLastDoubleByte);

// ConvertMarkers for the Unicode mode's UTF-8 text: a soft break vanishes
// next to a ZERO WIDTH SPACE or between two wide characters (see
// IsSoftBreakJoinerUtf8), else after a blank, else it is one blank.
// lastChar carries the last character written from one piece to the next
// (a blank after a marker or a run: a character that is not wide).
size_t ConvertMarkersUtf8(const unsigned char* source, size_t length, unsigned char* dest,
                          uint32_t& lastChar);

class CLineWriter {
public:
    CLineWriter();
    ~CLineWriter();
    CLineWriter(const CLineWriter&) = delete;
    CLineWriter& operator=(const CLineWriter&) = delete;

    // Empties the line for a new file and fills the history with line ends,
    // as if a blank line had just been written; clears the mode and the lists.
    void ResetLine();
    // Filters one byte by the mode flags and stores it in the line; LF ends
    // the line.
    inline void PutChar(unsigned char c);
    // PutChar for every byte of a zero-terminated string.
    void PutString(const char* text);
    // PutString for a list item's marker of length bytes (digits, '.', a
    // bullet: no blank, LF, double quote or 0xFF), which starts a line.
    void PutListMarker(const char* marker, size_t length);
    // PutChar(c) count times (none when count <= 0), then PutChar('\n'), for
    // a c other than a blank, a double quote or LF (the rule of "hr"). A long
    // run is written out in pieces instead of being buffered whole.
    void PutRule(unsigned char c, int64_t count);
    // Writes the buffered line (centred under MODE_CENTER) without a line
    // end and empties the line.
    void FlushLine();
    // Converts the markers of a piece in place (it needs one writable byte
    // behind it), writes it, keeps the history; empties the line.
    void WriteLine(unsigned char* piece, size_t length);
    // Writes one line end.
    void NewLine();
    // Ends the line and makes the last two bytes written line ends (a blank
    // line behind the output).
    void EnsureBlankLine();
    // Ends the line unless the output already stands at a line start.
    void EnsureLineStart();
    // Hands the finished lines collected in the buffer to the output file;
    // the conversion loop calls it at the end of a file, and every write
    // that does not go through the buffer calls it first.
    void FlushOutput()
    {
        if (m_pLineStart != m_pOutStart)
            WriteFinishedLines();
    }
    // A source line break on a line that has begun: a soft break, held as
    // pending until the next byte is stored or the line ends (see
    // SettleBreaks); where that cannot be, a marker in the line.
    void PutSoftBreak()
    {
        if (!(m_nMode & (MODE_SCRIPT | MODE_COMMENT | MODE_CENTER)) && m_pCursor != m_pLineStart) {
            m_nMode &= ~MODE_NOSPACE;
            ++m_nPendingBreaks;
        } else {
            PutChar(MARK_LEAD);
            PutChar(MARK_SOFTBREAK);
        }
    }
    // Settles the pending soft breaks ahead of the text [next, end), which
    // holds at least the whole first character stored behind them (next ==
    // end: the line ends there): what converting their markers would make
    // of them, a blank or nothing, goes into the line at once. On a line
    // that holds markers or none of its own text they go in as markers.
    void SettleBreaks(const unsigned char* next, const unsigned char* end);
    // SettleBreaks where the mode is known (bPairs: the Shift_JIS mode),
    // with the common case of the Shift_JIS mode inline: one break on a
    // line without markers that ends in a whole character.
    template <bool bPairs>
    void SettleBreaksIn(const unsigned char* next, const unsigned char* end)
    {
        if (bPairs && m_nPendingBreaks == 1 && !m_bLineMarkers && m_pCursor != m_pLineStart) {
            const unsigned char* const base = ParityBase();
            const size_t leadRun = LeadRunBefore(base, m_pCursor);
            if (leadRun & 1) {
                SettleBreaks(next, end);
                return;
            }
            NoteCharacterStart(leadRun);
            const bool bJoins = next != end && IsLeadByte(*next) && EndsInDoubleByte(base, m_pCursor, leadRun);
            FinishSettling(1, !bJoins && m_pCursor[-1] != ' ', next == end);
            return;
        }
        SettleBreaks(next, end);
    }
    // The end of SettleBreaks for count breaks: a blank stored where they
    // leave one (bBlank), the columns of their markers kept for centring,
    // and at the line's end (bAtEnd) the line noted as ending behind them.
    void FinishSettling(uint32_t count, bool bBlank, bool bAtEnd)
    {
        m_nPendingBreaks = 0;
        if (bAtEnd)
            m_bBreaksEndLine = true;
        m_nMarkerColumns += 2 * uint64_t(count) - (bBlank ? 1 : 0);
        if (bBlank) {
            if (m_pCursor >= m_pLineLimit)
                GrowLine();
            *m_pCursor++ = ' ';
        }
    }
    // SettleBreaks where the line ends.
    void SettleBreaksAtEnd();
    // A hard space stored as the blank it becomes, on a line that has
    // begun and holds no marker, with no soft break pending. It differs
    // from a blank only for the blank right behind it in the line (behind
    // a tag that wrote nothing too), which PutChar and the text runs keep,
    // the trim at a line's end, which stops at it, and centring, which
    // counts its marker's two columns. The line must have room for one
    // byte.
    void PutHardBlank()
    {
        *m_pCursor++ = ' ';
        m_nHardBlankEnd = size_t(m_pCursor - m_pLineStart);
        ++m_nMarkerColumns;
    }
    // Stores the pending soft breaks as markers.
    void MaterializeBreaks();
    // Where the lead bytes ahead of the cursor are counted from in the
    // Shift_JIS mode: a byte of the line known to start a character, before
    // the cursor (the line's start when none is). Counting from the line's
    // start each time would make a line of lead bytes only (double-byte
    // characters whose both bytes are lead bytes, across source line
    // breaks) cost the square of its length.
    const unsigned char* ParityBase() const
    {
        return m_nParityBase < size_t(m_pCursor - m_pLineStart) ? m_pLineStart + m_nParityBase : m_pLineStart;
    }
    // Notes the character start that leadRun, the lead bytes before the
    // cursor counted from ParityBase(), shows: the cursor when the run is
    // even, the lone lead byte before it when it is odd.
    void NoteCharacterStart(size_t leadRun)
    {
        m_nParityBase = size_t(m_pCursor - m_pLineStart) - (leadRun & 1);
    }

    // Removes the spaces and soft-break markers at the end of the buffered
    // line; a blank that is the second byte of a double-byte character ends
    // the removal. Inline: most lines end in neither.
    void TrimLineEnd()
    {
        m_nPendingBreaks = 0;
        const unsigned char last = m_pCursor[-1];
        if (last == ' ' || last == MARK_SOFTBREAK)
            TrimLineEndFrom();
    }
    // TrimLineEnd where the line may end in a blank or a marker.
    void TrimLineEndFrom();

    // The line writer's state, in this order.
    uint32_t m_nMode;              // mode flags, by which PutChar filters; set by the tags, the scanner and PutChar
    int32_t m_nPageWidth;          // page width in columns: rule length and centring
    bool m_bScriptString;          // quoted text inside SCRIPT is written
    bool m_bComment;               // comments are written
    CTextFile m_output;            // the text output, opened and closed per file
    std::string* m_pCapture = nullptr;  // where the output goes instead of m_output while it is kept in
                                        // memory to be chosen from (the main-content form); null: m_output
    unsigned char* m_pLineBuffer;  // line buffer: history, line, slack; grown by the line writer
    unsigned char* m_pOutStart;    // first byte of the finished lines not yet written; they end at m_pLineStart
    unsigned char* m_pLineStart;   // first byte of the line, behind the history and the finished lines
    unsigned char m_nWrittenBefore;  // the byte written before the last one (the last is m_pLineStart[-1]);
                                     // LF LF: the output stands behind a blank line
    unsigned char* m_pLineLimit;   // end of the room; the buffer grows when the cursor reaches it. Only the
                                   // line ends written in place pass it (into the slack); the line that
                                   // begins behind them moves to the front at once (StartLineBehind)
    unsigned char* m_pCursor;      // where the line writer stores the next byte
    uint32_t m_nPendingBreaks;     // soft breaks behind the line's last byte, not yet stored (PutSoftBreak)
    uint64_t m_nMarkerColumns;     // columns the line's settled soft breaks lack against their markers
                                   // (two each), for centring; emptying the line clears it
    size_t m_nIndentBlanks;        // the line's indentation: hard spaces written as blanks at its start
                                   // (IndentLine); emptying the line clears it
    size_t m_nHardBlankEnd;        // offset in the line just behind its last hard space written as a blank
                                   // (PutHardBlank), 0: none; emptying the line clears it
    size_t m_nParityBase;          // offset in the line of a byte known to start a character (ParityBase);
                                   // emptying the line clears it, trimming keeps it within the line
    bool m_bLineMarkers;           // the line may hold a marker or a 0xFF at a character's start, or goes on
                                   // from a piece already written: its end converts it by the markers' rules
    bool m_bBreaksEndLine;         // the line ends in soft breaks settled there; its end notes no last character
    uint64_t m_nLinesEmptied = 0;  // how many times the line was emptied (ClearLineNotes): a count that
                                   // tells whether the line is still the one an earlier point of it was in
    CListStack m_lists;            // the open lists: indentation and markers; changed by the tag actions
    bool m_bLastDoubleByte;        // last character ConvertMarkers wrote was double-byte; kept across files
    bool m_bUnicode;               // the file is converted in the Unicode mode (UTF-8 text); set per file
    uint32_t m_nLastChar;          // Unicode mode: last character ConvertMarkersUtf8 wrote; kept across files
    bool m_bHtml5;                 // the file is converted in the HTML5 layout; set per file by PrepareFile
    size_t m_nLineBufferSize;      // bytes allocated at m_pLineBuffer
    COutputEncoder m_outputEncoder;  // output encoding and line ends of the present file
    bool m_bPlainOutput;           // the output needs neither conversion nor other line ends
    std::string m_strEncoded;      // scratch for encoded output text

protected:
    // Converts the markers of a piece in place by the file's mode.
    size_t ConvertLineMarkers(unsigned char* piece, size_t length);
    // Writes text through the output encoder (another encoding or LF line ends).
    void WriteEncoded(const char* text, size_t length);
    // Columns of a buffered line for centring: bytes in the Shift_JIS mode,
    // columns of characters in the Unicode mode; markers count 2.
    uint64_t LineColumns(const unsigned char* text, size_t length) const;
    // Indents a line that receives its first byte (list indentation).
    // Inline: with no list open there is no indentation.
    void StartLine()
    {
        if (m_lists.GetDepth() != 0)
            IndentLine();
    }
    // StartLine while a list is open.
    void IndentLine();
    // Makes room for at least need more bytes in the line: grows the
    // buffer, or writes the line out as a piece when no memory can be had
    // (the room is then at least two bytes).
    void GrowLine(size_t need = 2);
    // Writes bytes that hold no marker and no LF, keeping the history.
    void WritePlain(const unsigned char* text, size_t length);
    // The one way bytes leave the line writer: into m_output, or where it
    // is captured, appended to m_pCapture.
    void EmitBytes(const char* data, size_t size)
    {
        if (m_pCapture)
            m_pCapture->append(data, size);
        else
            m_output.WriteBytes(data, size);
    }
    // FlushOutput where there are lines to write.
    void WriteFinishedLines();
    // Writes the finished lines and moves the line, with the last byte
    // written ahead of it, to the front of the buffer.
    void CompactLine();
    // Writes count copies of c in pieces, keeping the history.
    void WriteRun(unsigned char c, uint64_t count);
    // Whether PutChar would store a byte other than a blank, a double quote
    // or LF in the present mode.
    bool PassesFilters() const;
    // Ends the line: FlushLine, then NewLine.
    void EndLine();
    // FlushLine and NewLine in one write, for a line of length > 0 bytes
    // while the output is plain and not centred; with bBlankLine also the
    // second NewLine of EnsureBlankLine.
    void WriteEndedLine(size_t length, bool bBlankLine);
    // FlushLine and NewLine in one write for a centred line of length > 0
    // bytes while the output is plain: its pad is written into the buffer
    // ahead of it. False, with nothing done, for a pad longer than
    // CENTRE_PAD_IN_PLACE or one the buffer has no room for.
    bool WriteCentredLine(size_t length);
    // The end of WriteEndedLine and WriteCentredLine: the next line begins
    // at next, behind the finished one, with writtenBefore as the byte
    // written before the last; the buffer moves when its room runs short.
    void StartLineBehind(unsigned char* next, unsigned char writtenBefore);
    // Forgets what the line noted of its markers, indentation and hard
    // spaces: the line is emptied.
    void ClearLineNotes()
    {
        ++m_nLinesEmptied;
        m_nMarkerColumns = 0;
        m_nIndentBlanks = 0;
        m_nHardBlankEnd = 0;
        m_nParityBase = 0;
    }
};

inline void CLineWriter::PutChar(unsigned char c)
{
    const uint32_t mode = m_nMode;
    if (mode & (MODE_SCRIPT | MODE_COMMENT)) {
        if (mode & MODE_SCRIPT) {
            if (!m_bScriptString)
                return;
            // (A pending soft break stands between the quote and the byte
            // before it.)
            if (c == '"' && (m_nPendingBreaks != 0 || m_pCursor[-1] != '\\')) {
                m_nMode ^= MODE_QUOTE;
                if (m_nMode & MODE_QUOTE)
                    EnsureLineStart();
                return;
            }
            if (!(mode & MODE_QUOTE))
                return;
        } else if (!m_bComment) {
            return;
        }
    }
    if (c == ' ' && !(mode & MODE_PRE)) {
        if (mode & MODE_NOSPACE)
            return;
        // Behind a pending soft break a blank is kept, as behind its marker.
        // A hard space written as a blank is no blank to the one behind it.
        if (m_nPendingBreaks == 0) {
            const unsigned char prev = m_pCursor[-1];
            if (prev == '\n' || (prev == ' ' && size_t(m_pCursor - m_pLineStart) != m_nHardBlankEnd))
                return;
        }
    }
    m_nMode &= ~MODE_NOSPACE;
    if (c == '\n') {
        EndLine();
        return;
    }
    if (m_nPendingBreaks != 0) {
        // The breaks are settled on the character c begins (a byte below
        // 0x80 is one; a longer UTF-8 character is not known yet). Ahead of
        // a marker they go in as markers: a marker right behind a soft
        // break's marker converts as behind no character.
        if (c != MARK_LEAD && (!m_bUnicode || c < 0x80))
            SettleBreaks(&c, &c + 1);
        else
            MaterializeBreaks();
    }
    if (m_pCursor[-1] == '\n')
        StartLine();
    if (m_pCursor >= m_pLineLimit)
        GrowLine();
    if (c == MARK_LEAD)
        m_bLineMarkers = true;
    *m_pCursor++ = c;
}
