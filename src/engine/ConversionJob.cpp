// The converter's state record and the conversion loop: source lines are read
// in chunks, each chunk walked by the classic layout's scanner (runs of text
// at once, the bytes that need a decision one by one; the HTML5 layout's is
// in Html5Scanner.cpp), tags handed to the tag actions, references decoded,
// and every byte that may reach the output given to the line writer.

#include "engine/ConversionJob.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>
#include <new>

#include "encoding/AsciiText.h"
#include "encoding/EncodingDetect.h"
#include "engine/CharacterReferences.h"
#include "engine/ModernMarkup.h"
#include "engine/TextRuns.h"
#include "engine/kernels/ScanKernels.h"
#include "engine/kernels/TagStateKernels.h"
#include "encoding/Utf8Rules.h"
#include "platform/StopRequest.h"

CConversionJob::CConversionJob()
    : m_strEncoding("auto"),
      m_strOutputEncoding("auto"),
      m_bLfLineEnds(false),
      m_nLayout(LAYOUT_AUTO),
      m_nRuby(RUBY_BASE),
      m_bKeepHidden(false),
      m_nLinks(LINKS_NONE),
      m_nImages(IMAGES_NONE),
      m_nContent(CONTENT_ALL),
      m_bVectorScan(ScanKernelsChosen())
{
    Reset();
}

CConversionJob::~CConversionJob() = default;

void CConversionJob::Reset()
{
    ResetLine();
    m_pszRawText = nullptr;
    m_nHidden = HIDDEN_NONE;
    m_hiddenKey = TAG5_KEY_NONE;
    m_nHiddenDepth = 0;
    m_strHiddenName.clear();
    m_nHiddenImplied = -1;
    m_bHiddenSibling = false;
    m_bRubyText = false;
    m_bInCell = false;
    m_bFirstCell = true;
    m_bInTitle = false;
    m_bLinkTags = false;
    m_bLinkOpen = false;
    m_bLinkMarked = false;
    m_strLinkHref.clear();
    m_strLinkUrl.clear();
    m_nLinkLine = 0;
    m_nLinkTextAt = 0;
    m_bBaseUrl = false;
    m_strBaseUrl.clear();
    m_linkTargets.clear();
    m_linkNumbers.clear();
    m_nJoinRoom = 0;
    m_bBlockLink = false;
}

uint64_t CConversionJob::ReadChunk(std::string& chunk, uint64_t room)
{
    chunk.clear();
    if (room == 0)
        return 0;
    // Signed: a whole line may be longer than what is left of the room.
    return JoinLines(chunk, room > uint64_t(INT64_MAX) ? INT64_MAX : int64_t(room), false);
}

uint64_t CConversionJob::JoinLines(std::string& chunk, int64_t left, bool open)
{
    uint64_t sum = 0;
    for (;;) {
        const size_t start = chunk.size();
        const uint64_t n = m_input.ReadWholeLine(chunk);
        sum += n;
        if (n <= 1)
            return sum;
        // The byte behind the line is the string's terminator.
        const int state = TagStateAtEnd(chunk.c_str() + start, chunk.size() - start, m_bVectorScan);
        if (state != TAG_STATE_KEPT)
            open = state == TAG_STATE_OPEN;
        if (!open)
            return sum;
        left -= int64_t(n);
        if (left <= 0)
            return sum;
    }
}

template <bool bVector>
inline bool CConversionJob::IsChunkInPlace(const unsigned char* line, uint64_t length) const
{
    // The common chunk, a line that is not empty and does not end inside a
    // tag (or leaves no room to join another), is scanned where it lies in
    // the loaded copy, without the copy ReadChunk(m_strChunk, CHUNK_ROOM)
    // would make; every other chunk is read by ScanOtherChunk.
    return line && length != 0 &&
           (length + 1 >= CHUNK_ROOM ||
            TagStateAtEnd(reinterpret_cast<const char*>(line), size_t(length), bVector) != TAG_STATE_OPEN);
}

template <bool bVector>
__attribute__((always_inline)) inline bool CConversionJob::NextLineInPlace(const unsigned char*& line,
                                                                           const unsigned char*& end)
{
    // Between two chunks, as ScanChunks asks.
    if (StopRequested()) {
        m_bStopped = true;
        return false;
    }
    uint64_t length = 0;
    const unsigned char* next = m_input.ReadLineInPlace(length);
    if (IsChunkInPlace<bVector>(next, length)) {
        line = next;
        end = next + length;
        return true;
    }
    HoldLine(next, length);
    return false;
}

bool CConversionJob::ScanOtherChunk(const unsigned char* line, uint64_t length)
{
    if (!line) {
        // The input cannot be read in place: the chunk is read as a copy.
        const uint64_t n = ReadChunk(m_strChunk, CHUNK_ROOM);
        // 0: the input cannot be read by lines at all.
        if (n > 1 || (n == 1 && !m_input.IsEOF())) {
            ScanChunkClassic(reinterpret_cast<const unsigned char*>(m_strChunk.c_str()), m_strChunk.size());
            return true;
        }
        return false;
    }
    if (length == 0) {
        // An empty line is a chunk of its own, but not the last line end.
        if (m_input.IsEOF())
            return false;
        ScanChunkClassic(line, 0);
        return true;
    }
    // A line that ends inside a tag is copied, to be joined with the lines
    // behind it.
    m_strChunk.assign(reinterpret_cast<const char*>(line), size_t(length));
    JoinLines(m_strChunk, int64_t(CHUNK_ROOM) - int64_t(length + 1), true);
    ScanChunkClassic(reinterpret_cast<const unsigned char*>(m_strChunk.c_str()), m_strChunk.size());
    return true;
}

void CConversionJob::ScanChunk(const unsigned char* chunk)
{
    ScanChunk(chunk, std::strlen(reinterpret_cast<const char*>(chunk)));
}

void CConversionJob::ScanChunk(const unsigned char* chunk, size_t length)
{
    if (m_bHtml5) {
        if (m_bVectorScan) {
            if (m_bUnicode)
                ScanChunkHtml5<false, true>(chunk, length);
            else
                ScanChunkHtml5<true, true>(chunk, length);
        } else {
            if (m_bUnicode)
                ScanChunkHtml5<false, false>(chunk, length);
            else
                ScanChunkHtml5<true, false>(chunk, length);
        }
        return;
    }
    ScanChunkClassic(chunk, length);
}

void CConversionJob::ScanChunkClassic(const unsigned char* chunk, size_t length)
{
    if (m_bVectorScan) {
        if (m_bUnicode)
            ScanChunkIn<false, true>(chunk, length);
        else
            ScanChunkIn<true, true>(chunk, length);
    } else {
        if (m_bUnicode)
            ScanChunkIn<false, false>(chunk, length);
        else
            ScanChunkIn<true, false>(chunk, length);
    }
}

namespace {
// The tag name from byte I of name on, packed into key as HandleTag packs
// it: the name's length, or TAG_NAME_MAX + 1 for a longer name, whose bytes
// behind that are not read. The same rule as a loop over the bytes, written
// out byte by byte so that the short names most tags have take one test a
// byte and no count.
template <int I>
inline int PackTagName(const unsigned char* name, uint64_t& key)
{
    if constexpr (I > TAG_NAME_MAX) {
        return I;
    } else {
        const char b = TAG_NAME_BYTES.m_bytes[name[I]];
        if (b == 0)
            return I;
        key |= uint64_t(static_cast<unsigned char>(b)) << (8 * I);
        return PackTagName<I + 1>(name, key);
    }
}

// Whether the '>' at p, in the tag that begins at tag, ends a comment that
// is open (mode): the two bytes before it, inside the tag, are "--". Such a
// '>' is read as text, as any "-->" in text is, so that a comment whose end
// lies in a tag (<![endif]-->) ends there.
inline bool EndsCommentInTag(const unsigned char* p, const unsigned char* tag, uint32_t mode)
{
    return (mode & MODE_COMMENT) && p - tag >= 3 && p[-1] == '-' && p[-2] == '-';
}

// Whether p begins "</script", the letters in any case. The bytes are
// compared in order and the terminator matches none, so nothing behind a
// mismatch is read.
inline bool BeginsScriptEnd(const unsigned char* p)
{
    static const char LETTERS[] = "script";
    if (p[0] != '<' || p[1] != '/')
        return false;
    for (int i = 0; i < 6; ++i) {
        if ((p[2 + i] | 0x20) != LETTERS[i])
            return false;
    }
    return true;
}

// The skip of a tag while a comment or a script is open (mode, as the tag's
// action left it), from p just behind its '<', its name included: as the
// ordinary skip, up to and
// including the first '>' that starts a character, but it stops at a '>'
// that ends the comment (EndsCommentInTag; the '>' is left to be read as
// text) and, in a script, before a '<' that begins "</script", which is then
// read as a tag of its own. Double-byte characters are stepped over as pairs,
// so a byte taken as a partner is never the '>' or '<' looked for.
template <bool bPairs>
const unsigned char* SkipTagInCommentOrScript(const unsigned char* p, const unsigned char* end,
                                              const unsigned char* tag, uint32_t mode)
{
    while (p < end) {
        const unsigned char c = *p;
        if (c == '>')
            return EndsCommentInTag(p, tag, mode) ? p : p + 1;
        if (c == '<' && (mode & MODE_SCRIPT) && BeginsScriptEnd(p))
            return p;
        p += (bPairs && IsLeadByte(c) && p + 1 < end) ? 2 : 1;
    }
    return end;
}

}  // namespace

template <bool bPairs, bool bVector>
void CConversionJob::ScanChunkIn(const unsigned char* chunk, size_t length)
{
    const SScanClasses& classes = ScanClasses<bPairs>();
    // A new chunk, perhaps in the memory of the last one: no quote is known.
    m_pQuoteEnd = nullptr;
    // The source line break ahead of this chunk.
    if (!(m_nMode & MODE_PRE) && m_pCursor[-1] != '\n')
        PutSoftBreak();
    const unsigned char* p = chunk;
    const unsigned char* end = chunk + length;
    // Up to the terminator, one byte or one run of bytes at a time; the
    // terminator is a control byte, so only that branch looks for it.
    for (;;) {
        unsigned char c = *p;
        if (classes.m_classes[c] != SCAN_SPECIAL) {
            // A run of text at once: stored, or passed over where it is dropped.
            const unsigned char* next = p;
            if (!(m_nMode & (MODE_SCRIPT | MODE_COMMENT | MODE_NOSPACE)) && m_pCursor[-1] != '\n') {
                next = StoreTextRun<bPairs, bVector>(p, end);
            } else if (m_nMode & (MODE_SCRIPT | MODE_COMMENT)) {
                // In a script or a comment: dropped, or kept by the filter.
                if (DropsText())
                    next = SkipDroppedText<bPairs, bVector>(p, end);
                else if (!(m_nMode & MODE_NOSPACE) && m_pCursor[-1] != '\n')
                    next = StoreKeptRun<bPairs, bVector>(p, end);
            }
            // The byte the run stopped at is decided at once, as the loop's
            // next round would: a special byte, or one that the run left to
            // PutChar (a lead byte whose pair lies behind the run's limit, a
            // byte stored the ordinary way), which the branches below give
            // to PutChar as that round would.
            p = next;
            c = *p;
        }
        if (c < 0x20) {
            if (c == 0) {
                // The terminator ends the chunk. A line read in place goes
                // on into the next such line without leaving the loop: what
                // the chunk's end and the next chunk's start would do.
                if (!m_bLinesInPlace)
                    break;
                if (m_nMode & MODE_PRE)
                    PutChar('\n');
                if (!NextLineInPlace<bVector>(chunk, end))
                    return;
                p = chunk;
                if (!(m_nMode & MODE_PRE) && m_pCursor[-1] != '\n')
                    PutSoftBreak();
                continue;
            }
            if (c == '\t')
                PutChar((m_nMode & MODE_PRE) ? '\t' : ' ');
            ++p;
        } else if (c == '<') {
            if (p[1] == '!' && p[2] == '-' && p[3] == '-') {
                m_nMode |= MODE_COMMENT;
                PutChar('<');
                ++p;
                continue;
            }
            // The name, lower-cased as ReadTagName copies it, packed as
            // HandleTag packs it: a name longer than TAG_NAME_MAX has no
            // action, so no more of it is read. The name's bytes are
            // single-byte characters other than '>', so the skip can go on
            // behind them.
            uint64_t key = 0;
            const unsigned char* const tag = p;
            const int length = PackTagName<0>(p + 1, key);
            p += 1 + length;
            if (length <= TAG_NAME_MAX)
                HandleTagKey(key);
            // Skip the tag up to and including its '>', stepping over
            // double-byte characters as pairs; a lead byte just before the
            // terminator stops at the terminator. The first '>' that starts
            // a character ends the tag: one right behind an odd run of lead
            // bytes is the second byte of a pair. A character starts behind
            // the name, whose bytes are single-byte characters.
            if (*p == '>' && p[-1] != '-' && length <= TAG_NAME_MAX) {
                // The most common tag: a short name that ends at its '>'
                // (too short to hold "</script", and not ending in "--").
                ++p;
                continue;
            }
            if (m_nMode & (MODE_COMMENT | MODE_SCRIPT)) {
                p = SkipTagInCommentOrScript<bPairs>(tag + 1, end, tag, m_nMode);
                continue;
            }
            if (*p == '>') {
                ++p;
                continue;
            }
            const unsigned char* base = p;
            while (*p != '>' && p < end) {
                const void* hit = std::memchr(p, '>', size_t(end - p));
                if (!hit) {
                    p = end;
                    break;
                }
                p = static_cast<const unsigned char*>(hit);
                // LeadRun's parity, walked only behind a lead byte.
                if (!(bPairs && p > base && IsLeadByte(p[-1]) && (LeadRun<bPairs>(base, p) & 1)))
                    break;
                base = ++p;
            }
            if (*p == '>')
                ++p;
        } else if (c == '>') {
            PutChar('>');
            if (p - chunk >= 2 && p[-1] == '-' && p[-2] == '-')
                m_nMode = 0;
            ++p;
        } else if (c == '&') {
            p = DecodeReference(p + 1);
        } else if (bPairs && IsLeadByte(c)) {
            p = PutPair(p);
        } else {
            PutChar(c);
            ++p;
        }
    }
    if (m_nMode & MODE_PRE)
        PutChar('\n');
}

namespace {

// The hard space marker as packed bytes.
constexpr uint64_t PACKED_HARDSPACE = MARK_LEAD | (uint64_t(MARK_HARDSPACE) << 8);

// Whether packed bytes hold a 0xFF (a marker's first byte): whether their
// complement holds a zero byte.
constexpr bool HasMarkerByte(uint64_t bytes)
{
    const uint64_t v = ~bytes;
    return ((v - 0x0101010101010101ull) & ~v & 0x8080808080808080ull) != 0;
}

// The one of the five names of the Shift_JIS mode that text starts with, in
// any case: its length, or 0 when none; bytes receives what it stands for.
// Each name is compared in the order of its letters: a byte is a given
// lower-case letter in either case exactly when setting its 0x20 bit gives
// the letter (StrNICmp's rule for these names), and no other byte matches,
// the terminator among them, so no byte behind a mismatch is read.
inline size_t MatchReferenceName(const unsigned char* text, SReferenceBytes& bytes)
{
    const auto is = [text](size_t i, char letter) { return (text[i] | 0x20) == letter; };
    switch (text[0] | 0x20) {
    case 'l':
        if (!is(1, 't'))
            return 0;
        bytes = {'<', 1};
        return 2;
    case 'g':
        if (!is(1, 't'))
            return 0;
        bytes = {'>', 1};
        return 2;
    case 'a':
        if (!is(1, 'm') || !is(2, 'p'))
            return 0;
        bytes = {'&', 1};
        return 3;
    case 'q':
        if (!is(1, 'u') || !is(2, 'o') || !is(3, 't'))
            return 0;
        bytes = {'"', 1};
        return 4;
    case 'n':
        if (!is(1, 'b') || !is(2, 's') || !is(3, 'p'))
            return 0;
        bytes = {PACKED_HARDSPACE, 2};
        return 4;
    default:
        return 0;
    }
}

constexpr uint32_t CODE_POINT_LIMIT = 0x10FFFF;
constexpr uint32_t CODE_POINT_OVER = CODE_POINT_LIMIT + 1;  // stands for any larger value

// The value of each byte as a hexadecimal digit, DIGIT_NONE for a byte that
// is none.
constexpr unsigned char DIGIT_NONE = 0xFF;
struct SDigitValues {
    unsigned char m_values[256];
    constexpr SDigitValues() : m_values()
    {
        for (int c = 0; c < 256; ++c)
            m_values[c] = DIGIT_NONE;
        for (int c = '0'; c <= '9'; ++c)
            m_values[c] = static_cast<unsigned char>(c - '0');
        for (int c = 'a'; c <= 'f'; ++c) {
            m_values[c] = static_cast<unsigned char>(c - 'a' + 10);
            m_values[c - 'a' + 'A'] = static_cast<unsigned char>(c - 'a' + 10);
        }
    }
};

constexpr SDigitValues DIGIT_VALUES;

// The value of c as a digit of the base (10 or 16); a value of the base or
// more when c is no such digit.
template <uint32_t BASE>
unsigned DigitValue(unsigned char c)
{
    if constexpr (BASE == 10)
        return unsigned(c) - '0';  // a byte below '0' wraps around to a large value
    else
        return DIGIT_VALUES.m_values[c];
}

// Reads the run of digits of the base at p into value, CODE_POINT_OVER for
// any value above the limit; returns the first byte behind the run.
template <uint32_t BASE>
const unsigned char* ReadDigits(const unsigned char* p, uint32_t& value)
{
    uint32_t v = 0;
    for (uint32_t d; (d = DigitValue<BASE>(*p)) < BASE; ++p) {
        // Once above the limit the value stays CODE_POINT_OVER: that times
        // 16 plus a digit still fits.
        v = std::min(v * BASE + d, CODE_POINT_OVER);
    }
    value = v;
    return p;
}

// Adds n bytes behind those of bytes.
void AddBytes(const unsigned char* source, size_t n, SReferenceBytes& bytes)
{
    for (size_t i = 0; i < n; ++i)
        bytes.m_nBytes |= uint64_t(source[i]) << (8 * (bytes.m_nLength + i));
    bytes.m_nLength += n;
}

// Stores the REFERENCE_BYTES_MAX bytes of a packed value at dest, first byte
// first.
void StorePacked(unsigned char* dest, uint64_t packed)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(dest, &packed, sizeof packed);
    } else {
        for (size_t i = 0; i < REFERENCE_BYTES_MAX; ++i)
            dest[i] = static_cast<unsigned char>(packed >> (8 * i));
    }
}

// The UTF8_MAX_BYTES bytes at source packed, first byte lowest.
uint32_t LoadPackedUtf8(const unsigned char* source)
{
    uint32_t packed = 0;
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(&packed, source, UTF8_MAX_BYTES);
    } else {
        for (size_t i = 0; i < UTF8_MAX_BYTES; ++i)
            packed |= uint32_t(source[i]) << (8 * i);
    }
    return packed;
}

// Adds the bytes of a code point of the Unicode mode: U+00A0 as the hard
// space marker, anything else as its UTF-8 bytes (ASCII as itself). The
// bytes EncodeUtf8 leaves unwritten stay zero.
void AddCodePoint(uint32_t c, SReferenceBytes& bytes)
{
    if (c == 0xA0) {
        bytes.m_nBytes |= PACKED_HARDSPACE << (8 * bytes.m_nLength);
        bytes.m_nLength += 2;
        return;
    }
    unsigned char utf8[UTF8_MAX_BYTES] = {};
    const size_t n = EncodeUtf8(c, utf8);
    bytes.m_nBytes |= uint64_t(LoadPackedUtf8(utf8)) << (8 * bytes.m_nLength);
    bytes.m_nLength += n;
}

}  // namespace

inline const unsigned char* CConversionJob::ReadReferenceIn(const unsigned char* text, SReferenceBytes& bytes)
{
    bytes = {};
    // The Unicode mode knows every name of HTML, longest first, exactly as
    // it is listed (case and ';' included); scanning goes on behind it. No
    // name starts with '#', the mark of a numeric reference.
    if (m_bUnicode && text[0] != '#') {
        uint32_t codePoints[2];
        int count = 0;
        if (const size_t n = FindNamedReference(text, codePoints, count)) {
            for (int i = 0; i < count; ++i)
                AddCodePoint(codePoints[i], bytes);
            return text + n;
        }
    }
    // The five names of the Shift_JIS mode, without regard to case.
    if (const size_t n = MatchReferenceName(text, bytes)) {
        text += n;
        return text + (*text == ';');
    }

    // A numeric reference: "#" and decimal digits, or "#x" (or "#X") and hex
    // digits. A byte whose 0x20 bit set gives 'x' is 'x' or 'X'.
    if (text[0] != '#')
        return nullptr;
    const bool bHex = (text[1] | 0x20) == 'x';
    const unsigned char* const digits = text + (bHex ? 2 : 1);
    uint32_t value = 0;
    const unsigned char* p = bHex ? ReadDigits<16>(digits, value) : ReadDigits<10>(digits, value);
    if (p == digits)
        return nullptr;
    if (value == 0xA0) {
        bytes = {PACKED_HARDSPACE, 2};
    } else if (value >= 1 && value <= 0x7F) {
        bytes = {value, 1};
    } else if (value < 0xA1 || value > CODE_POINT_LIMIT) {
        return nullptr;
    } else if (m_bUnicode) {
        if (value >= 0xD800 && value <= 0xDFFF)
            return nullptr;
        AddCodePoint(value, bytes);
    } else {
        // A character that Shift_JIS lacks stays as written.
        unsigned char encoded[CHARSET_MAX_BYTES];
        const size_t n = m_encoder.Encode(value, encoded);
        if (n == 0)
            return nullptr;
        AddBytes(encoded, n, bytes);
    }
    return p + (*p == ';');
}

const unsigned char* CConversionJob::ReadReference(const unsigned char* text, SReferenceBytes& bytes)
{
    return ReadReferenceIn(text, bytes);
}

const unsigned char* CConversionJob::DecodeReference(const unsigned char* text)
{
    SReferenceBytes bytes;
    const unsigned char* next = ReadReferenceIn(text, bytes);
    // PutChar for each byte of the reference. A blank or LF is only ever
    // the one byte of a reference (of the names, "NewLine;" alone gives
    // one), so when the first byte is neither, no byte is, and outside
    // scripts and comments, on a line that has begun, PutChar would end
    // MODE_NOSPACE and store each as it is. They go into the line as one
    // block of REFERENCE_BYTES_MAX bytes, of which the cursor takes the
    // reference's own.
    const unsigned char first = bytes.At(0);
    if (next && !(m_nMode & (MODE_SCRIPT | MODE_COMMENT)) && m_pCursor[-1] != '\n' && first != ' ' &&
        first != '\n') {
        if (m_nPendingBreaks != 0) {
            // As PutChar settles them, on the reference's first character.
            unsigned char text[REFERENCE_BYTES_MAX];
            StorePacked(text, bytes.m_nBytes);
            if (first == MARK_LEAD)
                MaterializeBreaks();
            else
                SettleBreaks(text, text + bytes.m_nLength);
        }
        if (size_t(m_pLineLimit - m_pCursor) >= REFERENCE_BYTES_MAX) {
            m_nMode &= ~MODE_NOSPACE;
            if (bytes.m_nBytes == PACKED_HARDSPACE && !m_bLineMarkers) {
                // A hard space on a line without markers (soft breaks
                // pending ahead of it went in as markers just above):
                // written as the blank it becomes.
                PutHardBlank();
                return next;
            }
            if (HasMarkerByte(bytes.m_nBytes))
                m_bLineMarkers = true;
            StorePacked(m_pCursor, bytes.m_nBytes);
            m_pCursor += bytes.m_nLength;
            return next;
        }
    }
    return DecodeReferenceAside(text, next, bytes);
}

const unsigned char* CConversionJob::DecodeReferenceAside(const unsigned char* text, const unsigned char* next,
                                                       const SReferenceBytes& bytes)
{
    if (!next) {
        // No reference: the '&' is text, and so is what follows it.
        PutChar('&');
        return text;
    }
    for (size_t i = 0; i < bytes.m_nLength; ++i)
        PutChar(bytes.At(i));
    return next;
}

const unsigned char* ReadTagName(const unsigned char* source, char* name, int size)
{
    // Lower-cased as it is copied, as StrLwr would afterwards.
    int copied = 0;
    for (char c; copied < size - 1 && (c = TAG_NAME_BYTES.m_bytes[*source]) != 0; ++source)
        name[copied++] = c;
    if (size > 0)
        name[copied] = '\0';
    return source;
}

namespace {

// "auto" (or nothing) leaves the choice to the program.
bool IsAutomatic(const std::string& name)
{
    return name.empty() || StrICmp(name.c_str(), "auto") == 0;
}

}  // namespace

void CConversionJob::PrepareFile()
{
    SEncoding forced;
    const bool bForced = !IsAutomatic(m_strEncoding) && LookUpInputLabel(m_strEncoding, forced);
    uint64_t size = 0;
    const unsigned char* data = m_input.LoadedData(size);
    SEncoding transport;
    const bool bTransport = !m_strTransportEncoding.empty() && LookUpInputLabel(m_strTransportEncoding, transport);
    SPreparedInput prepared;
    PrepareInput(data, size_t(size), bForced ? &forced : nullptr, prepared, bTransport ? &transport : nullptr);
    m_nDetectStep = prepared.m_nStep;
    m_readEncoding = prepared.m_source;
    m_nReplaced = prepared.m_nReplaced;
    m_bUnicode = prepared.m_bUnicode;
    if (prepared.m_bReplaced)
        m_input.ReplaceLoaded(std::move(prepared.m_strText));
    else if (prepared.m_nSkip > 0)
        m_input.SkipLoaded(prepared.m_nSkip);
    m_lists.m_pszBullet = m_bUnicode ? UTF8_BULLET : SJIS_BULLET;
    // The layout: as asked for, or by the page's doctype and else by any
    // modern markup in it, read as the mode reads the page (the decoded
    // UTF-8 text, or the Shift_JIS bytes). The text and its size are taken
    // anew, in that order: the mark passed over or the decoding changed
    // both, and a page of a mark alone has none.
    if (m_nLayout == LAYOUT_AUTO) {
        uint64_t textSize = 0;
        const unsigned char* text = m_input.LoadedData(textSize);
        m_bHtml5 = BeginsWithHtml5Doctype(text, size_t(textSize)) || HoldsModernMarkup(text, size_t(textSize));
    } else {
        m_bHtml5 = m_nLayout == LAYOUT_HTML5;
    }
    // The main text is chosen by the HTML5 layout's blocks alone.
    m_bMainText = m_nContent == CONTENT_MAIN;
    if (m_bMainText)
        m_bHtml5 = true;
    // Links and images are the HTML5 layout's alone.
    m_bLinkTags = m_bHtml5 && (m_nLinks != LINKS_NONE || m_nImages == IMAGES_ALT);

    SEncoding target;
    const bool bTarget = !IsAutomatic(m_strOutputEncoding) && LookUpOutputLabel(m_strOutputEncoding, target);
    m_outputEncoder.Begin(m_bUnicode, bTarget ? &target : nullptr, m_bLfLineEnds);
    m_bPlainOutput = m_outputEncoder.IsPlain();
    m_pCapture = nullptr;
    if (m_bMainText) {
        // The text is kept in the mode's own encoding with CR LF line ends
        // until the choice is made; WriteMainText encodes what is kept.
        m_blocks.Clear();
        m_strCaptured.clear();
        m_pCapture = &m_strCaptured;
        m_outputEncoder.Begin(m_bUnicode, nullptr, false);
        m_bPlainOutput = true;
    }
}

template <bool bVector>
void CConversionJob::ScanChunks()
{
    // The HTML5 layout reads its chunks its own way (its scanner joins the
    // lines where a tag is open at a line's end), in the file's mode.
    if (m_bHtml5) {
        if (m_bUnicode)
            ScanChunksHtml5<false, bVector>();
        else
            ScanChunksHtml5<true, bVector>();
        return;
    }
    // A line read in place is scanned with the lines in place behind it
    // (NextLineInPlace): the scanner stops at the first other line, which it
    // leaves held, or at a stop request.
    m_bLineHeld = false;
    for (;;) {
        uint64_t length = 0;
        const unsigned char* line = TakeNextLine(length);
        if (IsChunkInPlace<bVector>(line, length)) {
            m_bLinesInPlace = true;
            if (m_bUnicode)
                ScanChunkIn<false, bVector>(line, size_t(length));
            else
                ScanChunkIn<true, bVector>(line, size_t(length));
            m_bLinesInPlace = false;
            if (m_bStopped)
                break;
            if (m_bLineHeld)
                continue;
        } else if (!ScanOtherChunk(line, length)) {
            break;
        }
        if (StopRequested()) {
            m_bStopped = true;
            break;
        }
    }
}

void CConversionJob::ConvertOpenFiles()
{
    PrepareFile();
    m_bStopped = false;
    if (m_bVectorScan)
        ScanChunks<true>();
    else
        ScanChunks<false>();
    // End the last line. Unlike EnsureLineStart this ignores the mode
    // filters: text buffered before an unclosed script or comment at the end
    // of the file was accepted when it was stored and must not be lost.
    if (m_bHtml5)
        EndHtml5File();
    if (m_pCursor[-1] != '\n')
        EndLine();
    FlushOutput();
    if (m_bMainText)
        WriteMainText();
    if (!m_bPlainOutput) {
        // What the encoder still holds: a cut character, a shift state.
        m_strEncoded.clear();
        m_outputEncoder.Finish(m_strEncoded);
        EmitBytes(m_strEncoded.data(), m_strEncoded.size());
    }
}
