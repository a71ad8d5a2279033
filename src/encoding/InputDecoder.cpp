// Decoding a page to UTF-8 through iconv. The input is handed to the
// converter in slices and its output is taken in pieces of a fixed size, so
// a page of any size needs no more than the decoded text itself. A sequence
// that a slice cuts is no fault: the next slice starts with it, and only
// one cut by the real end of the input is reported.

#include "encoding/InputDecoder.h"

#include <errno.h>
#include <iconv.h>

#include <algorithm>
#include <memory>

#include "encoding/Utf8Rules.h"
#include "encoding/Utf8Text.h"

namespace {

const iconv_t DECODER_NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

// Bytes of converter output taken at a time.
constexpr size_t DECODER_PIECE = 64 * 1024;

// The system converter goes from the page's encoding to UTF-8 through a
// form of its own. When the second step stops at a fault, the first one
// converts its input again from the start, up to that fault, and what it
// had converted beyond the fault is thrown away: each fault costs as much
// as the input the converter was given, up to thousands of characters. So
// after a fault the converter is given a short slice, and twice as much
// after each slice it converts whole; a page full of faults then costs
// about as much as one without.
constexpr size_t DECODER_SLICE_SHORTEST = 4;
constexpr size_t DECODER_SLICE_LONGEST = size_t(1) << 20;

// The bytes of one code unit of the encoding: what a refused sequence is
// replaced by one U+FFFD per.
size_t CodeUnitBytes(EEncodingKind kind)
{
    return kind == ENC_UTF16LE || kind == ENC_UTF16BE ? 2 : 1;
}

// The five bytes iconv's windows-1252 table leaves undefined. Browsers read
// them as the C1 controls of the same value, so they are not errors.
bool IsWindows1252Hole(unsigned char c)
{
    return c == 0x81 || c == 0x8D || c == 0x8F || c == 0x90 || c == 0x9D;
}

// Appends the UTF-8 bytes of a code point.
void AppendCodePoint(uint32_t c, std::string& out)
{
    unsigned char bytes[UTF8_MAX_BYTES];
    out.append(reinterpret_cast<const char*>(bytes), EncodeUtf8(c, bytes));
}

// Appends a piece of converter output. Some converters give values above
// U+10FFFF in UTF-8's form; such a piece is repaired, and each U+FFFD put in
// counts as a fault. The converter never cuts a character between pieces.
void AppendChecked(const unsigned char* piece, size_t size, std::string& out, uint64_t& faults)
{
    uint64_t valid = 0;
    uint64_t invalid = 0;
    CountUtf8(piece, size, valid, invalid);
    if (invalid == 0) {
        out.append(reinterpret_cast<const char*>(piece), size);
    } else {
        AppendRepairedUtf8(piece, size, out);
        faults += invalid;
    }
}

// Owns an open converter.
struct SConverter {
    iconv_t m_hConverter;  // from iconv_open; closed with the record
    explicit SConverter(iconv_t converter) : m_hConverter(converter) {}
    ~SConverter() { iconv_close(m_hConverter); }
    SConverter(const SConverter&) = delete;
    SConverter& operator=(const SConverter&) = delete;
};

}  // namespace

bool DecodeToUtf8(const unsigned char* data, size_t size, const SEncoding& encoding, std::string& out,
                  uint64_t* errors)
{
    const iconv_t opened = iconv_open("UTF-8", encoding.m_strIconvName.c_str());
    if (opened == DECODER_NO_CONVERTER)
        return false;
    SConverter converter(opened);
    const size_t unit = CodeUnitBytes(encoding.m_nKind);
    const bool bHoles = encoding.m_nKind == ENC_WINDOWS_1252;
    const std::unique_ptr<char[]> piece(new char[DECODER_PIECE]);

    out.reserve(out.size() + size);
    // iconv's interface is not const-correct; it only reads the input.
    char* in = const_cast<char*>(reinterpret_cast<const char*>(data));
    const char* const end = in + size;
    size_t slice = DECODER_SLICE_LONGEST;
    uint64_t refused = 0;
    bool bFlushed = false;
    while (!bFlushed) {
        char* outPos = piece.get();
        size_t outLeft = DECODER_PIECE;
        size_t result;
        size_t sliceLeft = 0;
        if (in < end) {
            sliceLeft = std::min(size_t(end - in), slice);
            result = iconv(converter.m_hConverter, &in, &sliceLeft, &outPos, &outLeft);
        } else {
            // The end: a converter that holds a character back (to combine
            // it with the next one) gives it now.
            result = iconv(converter.m_hConverter, nullptr, nullptr, &outPos, &outLeft);
            bFlushed = result != static_cast<size_t>(-1) || errno != E2BIG;
        }
        const int error = result == static_cast<size_t>(-1) ? errno : 0;
        AppendChecked(reinterpret_cast<const unsigned char*>(piece.get()), size_t(outPos - piece.get()), out,
                      refused);
        // The slice converted whole, the output piece full, or a sequence
        // cut by the end of the slice alone (EINVAL is only ever reported
        // for the bytes at the end of what the converter was given): the
        // next slice, twice as long, goes on where this one stopped.
        if (error == 0 || error == E2BIG || in == end || (error == EINVAL && in + sliceLeft < end)) {
            if (error != E2BIG)
                slice = slice < DECODER_SLICE_LONGEST / 2 ? slice * 2 : DECODER_SLICE_LONGEST;
            continue;
        }
        // EILSEQ, or EINVAL at the real end of the input (an incomplete
        // sequence): the code unit at the fault becomes U+FFFD and decoding
        // goes on after it. Any other error is taken the same way, so the
        // loop always moves on.
        const unsigned char c = static_cast<unsigned char>(*in);
        if (bHoles && IsWindows1252Hole(c)) {
            AppendCodePoint(c, out);
        } else {
            AppendCodePoint(UNICODE_REPLACEMENT, out);
            ++refused;
        }
        in += std::min(unit, size_t(end - in));
        slice = DECODER_SLICE_SHORTEST;
    }
    if (errors)
        *errors = refused;
    return true;
}
