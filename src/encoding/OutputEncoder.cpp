// The output text in the encoding and with the line ends the user chose.
// Line ends are applied to the engine's text first (LF never belongs to a
// multibyte character in either mode); a Shift_JIS text is then decoded to
// UTF-8, and UTF-8 is encoded for the target, each by the system converter
// (iconv) in large pieces. Where the converter stops, this file decides: a
// cut character waits for the next piece, an ill-formed one becomes U+FFFD,
// one the target lacks becomes a numeric character reference.

#include "encoding/OutputEncoder.h"

#include <iconv.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "encoding/ShiftJis.h"
#include "encoding/Utf8Rules.h"

namespace {

const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

// The converter writes into a buffer of this size, which is then appended
// to the output: no output string is ever resized ahead of what is written.
constexpr size_t CONVERT_CHUNK = 16 * 1024;

// The system converter goes from UTF-8 to the target through a form of its
// own. When the second step stops at a character the target lacks, it
// converts its input again from the start, up to that character: each stop
// costs as much as the input it was given, up to thousands of characters.
// So after a stop the converter is given a short slice, and twice as much
// after each slice it converts whole; a text full of missing characters
// then costs about as much as one without.
constexpr size_t SLICE_SHORTEST = 16;
constexpr size_t SLICE_LONGEST = size_t(1) << 20;

// U+FFFD in UTF-8.
const char FFFD_UTF8[] = "\xEF\xBF\xBD";
constexpr size_t FFFD_UTF8_LENGTH = 3;

// Appends text to out with each LF made CR LF.
void AppendCrLf(const char* text, size_t length, std::string& out)
{
    const char* end = text + length;
    while (text < end) {
        const char* lf = static_cast<const char*>(std::memchr(text, '\n', static_cast<size_t>(end - text)));
        if (!lf) {
            out.append(text, static_cast<size_t>(end - text));
            return;
        }
        out.append(text, static_cast<size_t>(lf - text));
        out.append("\r\n", 2);
        text = lf + 1;
    }
}

// windows-1252 as browsers read it maps the five bytes the code page leaves
// undefined to the C1 characters of the same value, and back; the system
// converter knows neither way.
constexpr bool IsWindows1252Hole(uint32_t codePoint)
{
    return codePoint == 0x81 || codePoint == 0x8D || codePoint == 0x8F || codePoint == 0x90 || codePoint == 0x9D;
}

// Targets in which the ASCII characters of a reference are their ASCII bytes
// in every state, so a reference needs no converter.
constexpr bool WritesAsciiAsIs(EEncodingKind kind)
{
    return kind == ENC_SHIFT_JIS || kind == ENC_WINDOWS_1252 || kind == ENC_ASCII || kind == ENC_EUC_JP;
}

}  // namespace

COutputEncoder::COutputEncoder()
    : m_bConvert(false),
      m_bLfLineEnds(false),
      m_bShiftJisSource(true),
      m_bAsciiReferences(false),
      m_nTargetKind(ENC_SHIFT_JIS),
      m_hDecoder(nullptr),
      m_hEncoder(nullptr)
{
}

COutputEncoder::~COutputEncoder()
{
    CloseEncoder();
    if (m_hDecoder)
        iconv_close(static_cast<iconv_t>(m_hDecoder));
}

bool COutputEncoder::Begin(bool bUnicodeSource, const SEncoding* pTarget, bool bLfLineEnds)
{
    const EEncodingKind sourceKind = bUnicodeSource ? ENC_UTF8 : ENC_SHIFT_JIS;
    m_bConvert = false;
    m_bLfLineEnds = bLfLineEnds;
    m_bShiftJisSource = !bUnicodeSource;
    m_nTargetKind = pTarget ? pTarget->m_nKind : sourceKind;
    m_bAsciiReferences = WritesAsciiAsIs(m_nTargetKind);
    m_strTail.clear();
    if (m_nTargetKind == sourceKind)
        return true;  // the text is written as it is, even bytes that are not valid in it

    if (m_bShiftJisSource) {
        if (!m_hDecoder) {
            iconv_t decoder = iconv_open("UTF-8", "CP932");
            if (decoder == NO_CONVERTER)
                return false;
            m_hDecoder = decoder;
        }
        iconv(static_cast<iconv_t>(m_hDecoder), nullptr, nullptr, nullptr, nullptr);
    }
    // Decoded Shift_JIS is already the UTF-8 to write.
    if (m_nTargetKind == ENC_UTF8)
        CloseEncoder();
    else if (!OpenEncoder(pTarget->m_strIconvName))
        return false;
    if (!m_pChunk)
        m_pChunk = std::make_unique<char[]>(CONVERT_CHUNK);
    m_bConvert = true;
    return true;
}

// A converter for the same name is kept from the last file and only set
// back to its initial state: a batch writes file after file the same way.
bool COutputEncoder::OpenEncoder(const std::string& strName)
{
    if (m_hEncoder && strName == m_strEncoderName) {
        iconv(static_cast<iconv_t>(m_hEncoder), nullptr, nullptr, nullptr, nullptr);
        return true;
    }
    CloseEncoder();
    // An empty name would mean the locale's encoding to iconv: not a target.
    if (strName.empty())
        return false;
    iconv_t encoder = iconv_open(strName.c_str(), "UTF-8");
    if (encoder == NO_CONVERTER)
        return false;
    m_hEncoder = encoder;
    m_strEncoderName = strName;
    return true;
}

void COutputEncoder::CloseEncoder()
{
    if (m_hEncoder)
        iconv_close(static_cast<iconv_t>(m_hEncoder));
    m_hEncoder = nullptr;
    m_strEncoderName.clear();
}

bool COutputEncoder::IsPlain() const
{
    return !m_bConvert && !m_bLfLineEnds;
}

void COutputEncoder::Encode(const char* text, size_t length, std::string& out)
{
    if (!text || length == 0)
        return;
    if (!m_bConvert) {
        if (m_bLfLineEnds)
            out.append(text, length);
        else
            AppendCrLf(text, length, out);
        return;
    }
    const char* source = text;
    size_t size = length;
    if (!m_strTail.empty() || !m_bLfLineEnds) {
        // The piece goes through a copy: behind the character the last piece
        // cut, and with its line ends made CR LF.
        m_strSource.assign(m_strTail);
        if (m_bLfLineEnds)
            m_strSource.append(text, length);
        else
            AppendCrLf(text, length, m_strSource);
        source = m_strSource.data();
        size = m_strSource.size();
    }
    const size_t used = ConvertWhole(source, size, out);
    m_strTail.assign(source + used, size - used);
}

void COutputEncoder::Finish(std::string& out)
{
    if (!m_bConvert)
        return;
    if (!m_strTail.empty()) {
        m_strTail.clear();
        WriteReplacement(out);
    }
    if (m_hEncoder)
        RunConverter(m_hEncoder, nullptr, nullptr, out);
    if (m_hDecoder)
        iconv(static_cast<iconv_t>(m_hDecoder), nullptr, nullptr, nullptr, nullptr);
}

// Converts the whole characters of text into out; returns the bytes used,
// all but a character cut at the end.
size_t COutputEncoder::ConvertWhole(const char* text, size_t length, std::string& out)
{
    if (!m_bShiftJisSource)
        return EncodeFromUtf8(text, length, out);
    if (!m_hEncoder)
        return DecodeShiftJis(text, length, out);
    m_strUtf8.clear();
    const size_t used = DecodeShiftJis(text, length, m_strUtf8);
    EncodeFromUtf8(m_strUtf8.data(), m_strUtf8.size(), out);
    return used;
}

// Decodes code page 932 into UTF-8. Where the converter refuses a byte: a
// lead byte and the byte after it are one sequence, as the engine treats
// them, unless that byte is printable ASCII (a '<'), a TAB or a line end,
// which is never swallowed; each refused sequence becomes one U+FFFD. A
// control byte behind a lead byte goes with it: alone it would reach the
// target as itself, and an ESC there would act as a shift in a stateful
// target such as ISO-2022-JP. A lead byte at the end waits for the next
// piece.
size_t COutputEncoder::DecodeShiftJis(const char* text, size_t length, std::string& utf8)
{
    const char* in = text;
    size_t left = length;
    while (left > 0) {
        if (RunConverter(m_hDecoder, &in, &left, utf8) == 0)
            break;
        const unsigned char first = static_cast<unsigned char>(in[0]);
        size_t refused = 1;
        if (IsLeadByte(first)) {
            if (left == 1)
                break;
            const unsigned char second = static_cast<unsigned char>(in[1]);
            if (second >= 0x80 || (second < 0x20 && second != '\t' && second != '\r' && second != '\n'))
                refused = 2;
        }
        utf8.append(FFFD_UTF8, FFFD_UTF8_LENGTH);
        in += refused;
        left -= refused;
    }
    return static_cast<size_t>(in - text);
}

// Encodes UTF-8 for the target. The converter stops at a character it
// cannot take; what that is, the bytes say: a character the target lacks
// (a reference), an ill-formed sequence (U+FFFD) or a cut character at the
// end (left for the next piece).
size_t COutputEncoder::EncodeFromUtf8(const char* text, size_t length, std::string& out)
{
    const char* in = text;
    const char* const end = text + length;
    size_t slice = SLICE_LONGEST;
    while (in < end) {
        size_t left = static_cast<size_t>(end - in) < slice ? static_cast<size_t>(end - in) : slice;
        const int error = RunConverter(m_hEncoder, &in, &left, out);
        // Converted whole, or only a character cut by the end of the slice.
        if (error == 0 || (error == EINVAL && in + left < end)) {
            slice = slice < SLICE_LONGEST / 2 ? slice * 2 : SLICE_LONGEST;
            continue;
        }
        const SUtf8Step step = ReadUtf8(reinterpret_cast<const unsigned char*>(in), static_cast<size_t>(end - in));
        if (step.m_nStep == UTF8_CUT)
            break;
        if (step.m_nStep == UTF8_CHAR)
            WriteMissing(step.m_nCodePoint, out);
        else
            WriteReplacement(out);
        in += step.m_nLength;
        slice = SLICE_SHORTEST;
    }
    return static_cast<size_t>(in - text);
}

// A character the target lacks: "&#N;" in the target, or in windows-1252
// one of the five bytes it leaves to the C1 characters.
void COutputEncoder::WriteMissing(uint32_t codePoint, std::string& out)
{
    if (m_nTargetKind == ENC_WINDOWS_1252 && IsWindows1252Hole(codePoint)) {
        out.push_back(static_cast<char>(codePoint));
        return;
    }
    char reference[16] = {'&', '#'};
    char* const digitsEnd = std::to_chars(reference + 2, reference + sizeof reference - 1, codePoint).ptr;
    *digitsEnd = ';';
    size_t left = static_cast<size_t>(digitsEnd + 1 - reference);
    if (m_bAsciiReferences) {
        out.append(reference, left);
        return;
    }
    const char* in = reference;
    // A target without these ASCII characters still gets the reference, as
    // its ASCII bytes.
    if (RunConverter(m_hEncoder, &in, &left, out) != 0)
        out.append(in, left);
}

// U+FFFD in the target, or its reference where the target lacks it.
void COutputEncoder::WriteReplacement(std::string& out)
{
    if (m_hEncoder)
        EncodeFromUtf8(FFFD_UTF8, FFFD_UTF8_LENGTH, out);
    else
        out.append(FFFD_UTF8, FFFD_UTF8_LENGTH);
}

// Runs a converter over (*ppIn)[0, *pInLeft), appending what it writes to
// out; *ppIn and *pInLeft then stand where it stopped. With ppIn null it
// writes the return to its initial state. Returns 0 when it converted
// everything, otherwise the reason it stopped (EILSEQ, EINVAL).
int COutputEncoder::RunConverter(void* hConverter, const char** ppIn, size_t* pInLeft, std::string& out)
{
    iconv_t converter = static_cast<iconv_t>(hConverter);
    char* source = ppIn ? const_cast<char*>(*ppIn) : nullptr;
    for (;;) {
        char* dest = m_pChunk.get();
        size_t room = CONVERT_CHUNK;
        const size_t result = ppIn ? iconv(converter, &source, pInLeft, &dest, &room)
                                   : iconv(converter, nullptr, nullptr, &dest, &room);
        const int error = result == static_cast<size_t>(-1) ? errno : 0;
        out.append(m_pChunk.get(), static_cast<size_t>(dest - m_pChunk.get()));
        if (error != E2BIG) {
            if (ppIn)
                *ppIn = source;
            return error;
        }
    }
}
