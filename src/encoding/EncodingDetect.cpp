// Per-file choice of the mode and the text: a byte-order mark, then a
// declaration, then an all-ASCII page with the HTML5 doctype, then the
// content decide, unless the user named an encoding.

#include "encoding/EncodingDetect.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "encoding/EncodingPrescan.h"
#include "encoding/Html5Doctype.h"
#include "encoding/InputDecoder.h"
#include "encoding/Utf8Text.h"

namespace {

// Ill-formed sequences the content test allows: one per this many
// well-formed ones.
constexpr uint64_t DETECT_VALID_PER_INVALID = 100;

// The bytes the content test counts between two looks at whether the page
// can still pass.
constexpr size_t DETECT_BLOCK = 64 * 1024;

const unsigned char BOM_UTF8[] = {0xEF, 0xBB, 0xBF};
const unsigned char BOM_UTF16LE[] = {0xFF, 0xFE};
const unsigned char BOM_UTF16BE[] = {0xFE, 0xFF};

SEncoding MakeEncoding(EEncodingKind kind, const char* pszIconvName)
{
    SEncoding encoding;
    encoding.m_nKind = kind;
    encoding.m_strIconvName = pszIconvName;
    return encoding;
}

// The encodings detection itself arrives at.
const SEncoding& Utf8Encoding()
{
    static const SEncoding encoding = MakeEncoding(ENC_UTF8, "UTF-8");
    return encoding;
}

const SEncoding& EucJpEncoding()
{
    static const SEncoding encoding = MakeEncoding(ENC_EUC_JP, "EUC-JP-MS");
    return encoding;
}

// UTF-16 is always decoded in the byte order its kind says, whatever name
// a label gave it.
SEncoding Utf16Encoding(EEncodingKind kind)
{
    return MakeEncoding(kind, kind == ENC_UTF16LE ? "UTF-16LE" : "UTF-16BE");
}

bool IsUtf16(EEncodingKind kind)
{
    return kind == ENC_UTF16LE || kind == ENC_UTF16BE;
}

template <size_t N>
bool StartsWith(const unsigned char* data, size_t size, const unsigned char (&prefix)[N])
{
    return size >= N && std::memcmp(data, prefix, N) == 0;
}

// The well-formed and ill-formed UTF-8 sequences of the start of a file,
// counted once and asked for by more than one step. The counts hold for the
// first m_nCounted bytes alone; a step that needs the whole file's counts
// counts on to the end.
struct SUtf8Counts {
    size_t m_nCounted = 0;    // the bytes counted, from the start; always a unit boundary
    uint64_t m_nValid = 0;    // well-formed sequences of 2 to 4 bytes in them
    uint64_t m_nInvalid = 0;  // ill-formed subsequences in them
};

// Counts on from counts.m_nCounted up to end, a unit boundary.
void CountOn(const unsigned char* data, size_t end, SUtf8Counts& counts)
{
    uint64_t nValid = 0;
    uint64_t nInvalid = 0;
    CountUtf8(data + counts.m_nCounted, end - counts.m_nCounted, nValid, nInvalid);
    counts.m_nValid += nValid;
    counts.m_nInvalid += nInvalid;
    counts.m_nCounted = end;
}

// At most one ill-formed sequence per DETECT_VALID_PER_INVALID well-formed ones.
bool FewEnoughInvalid(const SUtf8Counts& counts)
{
    return counts.m_nInvalid * DETECT_VALID_PER_INVALID <= counts.m_nValid;
}

// The content test over the whole file: at least one well-formed multibyte
// sequence and few enough ill-formed ones. It counts a block at a time and
// stops as soon as the rest of the file cannot make the page pass: the rest
// adds any number of ill-formed sequences but at most one well-formed one
// per two bytes. The answer is the one the whole count gives; when it is
// yes, counting went to the end and counts hold for the whole file.
bool PassesContentTest(const unsigned char* data, size_t size, SUtf8Counts& counts)
{
    while (counts.m_nCounted < size) {
        const size_t end = size - counts.m_nCounted <= DETECT_BLOCK
                               ? size
                               : Utf8UnitBoundary(data, size, counts.m_nCounted + DETECT_BLOCK);
        CountOn(data, end, counts);
        const uint64_t nLeft = size - counts.m_nCounted;
        if (counts.m_nInvalid * DETECT_VALID_PER_INVALID > counts.m_nValid + nLeft / 2)
            return false;
    }
    return counts.m_nValid >= 1 && FewEnoughInvalid(counts);
}

// Whether every byte of data lies below 0x80. Looks at blocks of bytes at a
// time, so that a long page costs little more than reading it.
bool IsAllAscii(const unsigned char* data, size_t size)
{
    constexpr size_t BLOCK = 4096;
    for (size_t start = 0; start < size; start += BLOCK) {
        const size_t end = std::min(size, start + BLOCK);
        unsigned char bits = 0;
        for (size_t i = start; i < end; ++i)
            bits |= data[i];
        if (bits & 0x80)
            return false;
    }
    return true;
}

// The Shift_JIS mode on the original bytes.
void UseOriginal(const SEncoding& source, SPreparedInput& prepared)
{
    prepared = SPreparedInput();
    prepared.m_source = source;
}

// The Unicode mode on data (after skip bytes) read as UTF-8: the original
// bytes when they are well-formed (nInvalid 0), otherwise a repaired copy.
void UseUtf8(const unsigned char* data, size_t size, size_t skip, uint64_t nInvalid, const SEncoding& source,
             SPreparedInput& prepared)
{
    prepared = SPreparedInput();
    prepared.m_bUnicode = true;
    prepared.m_source = source;
    prepared.m_nReplaced = nInvalid;
    if (nInvalid == 0) {
        prepared.m_nSkip = skip;
    } else {
        prepared.m_bReplaced = true;
        AppendRepairedUtf8(data + skip, size - skip, prepared.m_strText);
    }
}

// The Unicode mode on decoded text.
void UseDecoded(std::string& text, const SEncoding& source, SPreparedInput& prepared)
{
    prepared = SPreparedInput();
    prepared.m_bUnicode = true;
    prepared.m_bReplaced = true;
    prepared.m_strText.swap(text);
    prepared.m_source = source;
}

// Decodes data (after skip bytes) as source into the Unicode mode; false
// when no converter opens or, with bStrict, when any code unit is refused.
bool TryDecoded(const unsigned char* data, size_t size, size_t skip, const SEncoding& source, bool bStrict,
                SPreparedInput& prepared)
{
    std::string text;
    uint64_t errors = 0;
    if (!DecodeToUtf8(data + skip, size - skip, source, text, &errors) || (bStrict && errors != 0))
        return false;
    UseDecoded(text, source, prepared);
    prepared.m_nReplaced = errors;
    return true;
}

// Whether the encoding reads the ASCII of declarations as the same ASCII.
// A declaration found in ASCII bytes cannot name an encoding that reads them
// otherwise (EBCDIC, UCS-2, UTF-7 and the like decode such a page to
// nonsense, often without a single error), so such a declaration is ignored.
bool ReadsAsciiAsAscii(const SEncoding& encoding)
{
    static const char probe[] =
        "<?xml version=\"1.0\" encoding='x+y-z'?>\r\n"
        "<meta http-equiv=Content-Type content=\"text/html; charset=\" />";
    const size_t size = sizeof probe - 1;
    std::string decoded;
    uint64_t errors = 0;
    return DecodeToUtf8(reinterpret_cast<const unsigned char*>(probe), size, encoding, decoded, &errors) &&
           errors == 0 && decoded.size() == size && std::memcmp(decoded.data(), probe, size) == 0;
}

// Walks data as EUC-JP: true when every byte 0x80 or above belongs to a
// well-formed sequence; bKana tells whether a two-byte character was kana.
bool HasEucJpStructure(const unsigned char* data, size_t size, bool& bKana)
{
    auto isRow = [](unsigned char c) { return c >= 0xA1 && c <= 0xFE; };
    bKana = false;
    size_t i = 0;
    while (i < size) {
        const unsigned char c = data[i];
        if (c < 0x80) {
            ++i;
        } else if (isRow(c)) {
            // A JIS X 0208 character: two bytes A1-FE.
            if (i + 1 >= size || !isRow(data[i + 1]))
                return false;
            if ((c == 0xA4 || c == 0xA5) && data[i + 1] <= 0xF6)
                bKana = true;
            i += 2;
        } else if (c == 0x8E) {
            // A half-width katakana: 8E A1-DF.
            if (i + 1 >= size || data[i + 1] < 0xA1 || data[i + 1] > 0xDF)
                return false;
            i += 2;
        } else if (c == 0x8F) {
            // A JIS X 0212 character: 8F and two bytes A1-FE.
            if (i + 2 >= size || !isRow(data[i + 1]) || !isRow(data[i + 2]))
                return false;
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// The steps without a byte-order mark: a declaration, then the content.
void DetectWithoutMark(const unsigned char* data, size_t size, SPreparedInput& prepared)
{
    SUtf8Counts counts;
    SEncoding declared;
    bool bDeclared = PrescanMetaDeclaration(data, std::min(size, PRESCAN_LIMIT), declared);
    if (!bDeclared && size >= 5 && std::memcmp(data, "<?xml", 5) == 0)
        bDeclared = ReadXmlDeclaration(data, size, declared);

    if (bDeclared) {
        if (declared.m_nKind == ENC_SHIFT_JIS) {
            UseOriginal(declared, prepared);
            prepared.m_nStep = DETECT_STEP_DECLARATION;
            return;
        }
        if (declared.m_nKind == ENC_UTF8 || IsUtf16(declared.m_nKind)) {
            // A page that declares UTF-16 is read as UTF-8, as browsers do:
            // its declaration could only be read because it is not UTF-16.
            // Counted to the end: the repair below needs the faults of the whole file.
            CountOn(data, size, counts);
            if (FewEnoughInvalid(counts)) {
                UseUtf8(data, size, 0, counts.m_nInvalid, Utf8Encoding(), prepared);
                prepared.m_nStep = DETECT_STEP_DECLARATION;
                return;
            }
        } else {
            bool bKana;
            const bool bReadable = declared.m_nKind == ENC_EUC_JP ? HasEucJpStructure(data, size, bKana)
                                   : declared.m_nKind == ENC_OTHER ? ReadsAsciiAsAscii(declared)
                                                                    : true;
            if (bReadable && TryDecoded(data, size, 0, declared, true, prepared)) {
                prepared.m_nStep = DETECT_STEP_DECLARATION;
                return;
            }
        }
    }

    // A page written for today's browsers is UTF-8 by rule: ASCII alone under
    // the HTML5 doctype is read in the Unicode mode, so that its references
    // give the characters they name.
    if (BeginsWithHtml5Doctype(data, size) && IsAllAscii(data, size)) {
        UseUtf8(data, size, 0, 0, Utf8Encoding(), prepared);
        prepared.m_nStep = DETECT_STEP_ASCII_HTML5;
        return;
    }

    // The content: UTF-8 when it has well-formed multibyte sequences and few
    // faults; any other page of ASCII alone stays in the Shift_JIS mode.
    if (PassesContentTest(data, size, counts)) {
        UseUtf8(data, size, 0, counts.m_nInvalid, Utf8Encoding(), prepared);
        prepared.m_nStep = DETECT_STEP_UTF8;
        return;
    }
    if (LooksLikeEucJp(data, size) && TryDecoded(data, size, 0, EucJpEncoding(), true, prepared)) {
        prepared.m_nStep = DETECT_STEP_EUC_JP;
        return;
    }
    UseOriginal(SEncoding(), prepared);
    prepared.m_nStep = DETECT_STEP_FALLBACK;
}

// The encoding the user named, without detection.
void PrepareForced(const unsigned char* data, size_t size, const SEncoding& forced, SPreparedInput& prepared)
{
    if (forced.m_nKind == ENC_SHIFT_JIS) {
        UseOriginal(forced, prepared);
        return;
    }
    if (forced.m_nKind == ENC_UTF8) {
        const size_t skip = StartsWith(data, size, BOM_UTF8) ? sizeof BOM_UTF8 : 0;
        uint64_t nValid, nInvalid;
        CountUtf8(data + skip, size - skip, nValid, nInvalid);
        UseUtf8(data, size, skip, nInvalid, forced, prepared);
        return;
    }
    if (IsUtf16(forced.m_nKind)) {
        // A byte-order mark overrides the byte order of the label.
        EEncodingKind kind = forced.m_nKind;
        size_t skip = 0;
        if (StartsWith(data, size, BOM_UTF16LE)) {
            kind = ENC_UTF16LE;
            skip = sizeof BOM_UTF16LE;
        } else if (StartsWith(data, size, BOM_UTF16BE)) {
            kind = ENC_UTF16BE;
            skip = sizeof BOM_UTF16BE;
        }
        if (!TryDecoded(data, size, skip, Utf16Encoding(kind), false, prepared))
            UseOriginal(SEncoding(), prepared);
        return;
    }
    if (!TryDecoded(data, size, 0, forced, false, prepared))
        UseOriginal(SEncoding(), prepared);
}

}  // namespace

void PrepareInput(const unsigned char* data, size_t size, const SEncoding* pForced, SPreparedInput& prepared,
                  const SEncoding* pTransport)
{
    if (pForced) {
        PrepareForced(data, size, *pForced, prepared);
        prepared.m_nStep = DETECT_STEP_NAMED;
        return;
    }
    if (StartsWith(data, size, BOM_UTF8)) {
        uint64_t nValid, nInvalid;
        CountUtf8(data + sizeof BOM_UTF8, size - sizeof BOM_UTF8, nValid, nInvalid);
        UseUtf8(data, size, sizeof BOM_UTF8, nInvalid, Utf8Encoding(), prepared);
        prepared.m_nStep = DETECT_STEP_MARK;
        return;
    }
    const bool bLittle = StartsWith(data, size, BOM_UTF16LE);
    if (bLittle || StartsWith(data, size, BOM_UTF16BE)) {
        const SEncoding source = Utf16Encoding(bLittle ? ENC_UTF16LE : ENC_UTF16BE);
        if (!TryDecoded(data, size, sizeof BOM_UTF16LE, source, false, prepared))
            UseOriginal(SEncoding(), prepared);
        prepared.m_nStep = DETECT_STEP_MARK;
        return;
    }
    if (pTransport) {
        PrepareForced(data, size, *pTransport, prepared);
        prepared.m_nStep = DETECT_STEP_TRANSPORT;
        return;
    }
    DetectWithoutMark(data, size, prepared);
}

const char* DetectStepName(EDetectStep step)
{
    switch (step) {
    case DETECT_STEP_NAMED:
        return "named encoding";
    case DETECT_STEP_MARK:
        return "byte-order mark";
    case DETECT_STEP_TRANSPORT:
        return "transport charset";
    case DETECT_STEP_DECLARATION:
        return "declaration";
    case DETECT_STEP_ASCII_HTML5:
        return "ASCII under the HTML5 doctype";
    case DETECT_STEP_UTF8:
        return "UTF-8 content";
    case DETECT_STEP_EUC_JP:
        return "EUC-JP content";
    case DETECT_STEP_FALLBACK:
        break;
    }
    return "no match";
}

bool LooksLikeEucJp(const unsigned char* data, size_t size)
{
    bool bKana;
    return HasEucJpStructure(data, size, bKana) && bKana;
}
