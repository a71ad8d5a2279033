// HTTP responses out of WARC records, and the decoding of their bodies.

#include "batch/HttpMessage.h"

#include <brotli/decode.h>
#include <zlib.h>

#include <cstdint>
#include <cstring>

#include "encoding/AsciiText.h"

namespace {

// Compares against the range directly rather than through isdigit, whose result depends on the
// locale and which is undefined for a negative char, such as a byte above 0x7F where char is
// signed.
bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Strips blanks and tabs at both ends only. "  a b " has its first kept character at 2 and its
// last at 4, so 4 - 2 + 1 = 3 characters remain: "a b".
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    // Text of blanks alone stops here, so the search from the end below is sure to find a
    // character.
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

std::string Lower(std::string text)
{
    // The parameter is the function's own copy, so it can be changed in place without touching the
    // caller's string.
    StrLwr(text.data());
    return text;
}

// The line at pos up to LF (CR LF or LF), without its end; pos moves behind
// it. False when no LF is left.
bool NextLine(const std::string& text, size_t& pos, std::string& line)
{
    const size_t lf = text.find('\n', pos);
    if (lf == std::string::npos)
        return false;
    line.assign(text, pos, lf - pos);
    // One CR at most is dropped, so any further CR before it stays part of the line. A bare LF
    // leaves the empty line that ends a header, just as CR LF does.
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    pos = lf + 1;
    return true;
}

// Appends the data of each chunk to out until the chunk of size 0. A body that ends before that
// chunk is an error, even when all the data so far was whole; out then still holds the part
// already joined.
bool Dechunk(const std::string& body, std::string& out, std::string& error)
{
    size_t pos = 0;
    std::string line;
    for (;;) {
        if (!NextLine(body, pos, line)) {
            error = "a chunked body cut short";
            return false;
        }
        // A chunk extension begins at ';' and is cut off: "1a;x=1" leaves "1a", which is 1 * 16 +
        // 10 = 26 bytes. Without a ';' the find gives npos and the whole line is kept.
        const std::string size = Trim(line.substr(0, line.find(';')));
        // Fifteen hex digits are 60 bits, so the sum below cannot overflow its 64.
        if (size.empty() || size.size() > 15) {
            error = "a chunked body with a bad chunk size";
            return false;
        }
        uint64_t n = 0;
        for (char c : size) {
            const int digit = c >= '0' && c <= '9'   ? c - '0'
                              : c >= 'a' && c <= 'f' ? c - 'a' + 10
                              : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                     : -1;
            if (digit < 0) {
                error = "a chunked body with a bad chunk size";
                return false;
            }
            n = n * 16 + uint64_t(digit);
        }
        if (n == 0)
            return true;  // the trailer fields, if any, are not needed
        // NextLine leaves pos at most at the end of body, so the subtraction cannot wrap; pos + n
        // could for a huge n.
        if (n > body.size() - pos) {
            error = "a chunked body cut short";
            return false;
        }
        out.append(body, pos, size_t(n));
        pos += size_t(n);
        if (out.size() > HTTP_BODY_MAX) {
            error = "a body too large";
            return false;
        }
        // The line end behind the data belongs to the framing, not to the size. Requiring it
        // catches a size that does not fit its data before the next size line is read from the
        // wrong place.
        if (body.compare(pos, 2, "\r\n") == 0)
            pos += 2;
        else if (body.compare(pos, 1, "\n") == 0)
            pos += 1;
        else {
            error = "a chunked body with a chunk of the wrong size";
            return false;
        }
    }
}

// Inflates with the window bits given (gzip, zlib or raw deflate).
bool Inflate(const std::string& in, int windowBits, std::string& out)
{
    z_stream zip{};
    // zlib picks the format from the bits: 16 + MAX_WBITS expects a gzip header, MAX_WBITS a zlib
    // header, and a negative value raw deflate with no header at all.
    if (inflateInit2(&zip, windowBits) != Z_OK)
        return false;
    // Drops what an earlier try left, since the deflate coding calls this twice with the same
    // string.
    out.clear();
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    zip.avail_in = static_cast<uInt>(in.size());
    char buffer[64 * 1024];
    int rc = Z_OK;
    for (;;) {
        zip.next_out = reinterpret_cast<Bytef*>(buffer);
        zip.avail_out = sizeof buffer;
        rc = inflate(&zip, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - zip.avail_out);
        if (rc == Z_STREAM_END) {
            // Another gzip member may follow.
            if (windowBits > MAX_WBITS && zip.avail_in > 0 && inflateReset(&zip) == Z_OK)
                continue;
            break;
        }
        // Input used up while the buffer still has room means the stream was cut short; rc is then
        // still Z_OK, which the return below counts as failure. A full buffer may hide more
        // output, so that case goes round again.
        if (rc != Z_OK || out.size() > HTTP_BODY_MAX || (zip.avail_in == 0 && zip.avail_out != 0))
            break;
    }
    inflateEnd(&zip);
    return rc == Z_STREAM_END && out.size() <= HTTP_BODY_MAX;
}

// All the input is given at once, so the decoder asking for more input means a stream cut short,
// and only its success result counts.
bool Unbrotli(const std::string& in, std::string& out)
{
    BrotliDecoderState* state = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
    if (!state)
        return false;
    out.clear();
    size_t availIn = in.size();
    const uint8_t* nextIn = reinterpret_cast<const uint8_t*>(in.data());
    uint8_t buffer[64 * 1024];
    BrotliDecoderResult rc;
    for (;;) {
        size_t availOut = sizeof buffer;
        uint8_t* nextOut = buffer;
        rc = BrotliDecoderDecompressStream(state, &availIn, &nextIn, &availOut, &nextOut, nullptr);
        out.append(reinterpret_cast<char*>(buffer), sizeof buffer - availOut);
        // The size is tested after each buffer, so a small body that expands enormously is given
        // up at most 64 KiB past the limit.
        if (rc != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT || out.size() > HTTP_BODY_MAX)
            break;
    }
    BrotliDecoderDestroyInstance(state);
    return rc == BROTLI_DECODER_RESULT_SUCCESS && out.size() <= HTTP_BODY_MAX;
}

}  // namespace

// Fields that repeat are joined in the order they came: "gzip" and then "br" give "gzip, br",
// which keeps the order in which the codings were applied.
std::string SHttpResponse::Field(const char* name) const
{
    std::string value;
    for (const auto& field : m_headers) {
        if (StrICmp(field.first.c_str(), name) == 0) {
            if (!value.empty())
                value += ", ";
            value += field.second;
        }
    }
    return value;
}

std::string MediaTypeOf(const std::string& contentType)
{
    return Lower(Trim(contentType.substr(0, contentType.find(';'))));
}

// Walks the parameters behind each ';', so the media type itself is never looked at. The first
// charset wins: text/html; Charset="UTF-8" gives UTF-8, with the name compared in lower case and
// the value kept as written.
std::string CharsetOf(const std::string& contentType)
{
    size_t pos = contentType.find(';');
    while (pos != std::string::npos) {
        const size_t next = contentType.find(';', pos + 1);
        const std::string param = Trim(contentType.substr(pos + 1, next == std::string::npos ? std::string::npos
                                                                                              : next - pos - 1));
        const size_t equals = param.find('=');
        if (equals != std::string::npos && Lower(Trim(param.substr(0, equals))) == "charset") {
            std::string value = Trim(param.substr(equals + 1));
            // The length test keeps a lone quote character from matching itself as both ends,
            // which would make size - 2 wrap.
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
        pos = next;
    }
    return std::string();
}

bool ParseHttpResponse(const std::string& block, SHttpResponse& response, std::string& error)
{
    // The temporary copy selects the overload that takes an rvalue, leaving the caller's block as
    // it was.
    return ParseHttpResponse(std::string(block), response, error);
}

// Clears response first, so nothing of an earlier message stays. After a failure it may hold the
// status and some fields, but no body. The caller must not rely on block afterwards, as its bytes
// may have moved into the response.
bool ParseHttpResponse(std::string&& block, SHttpResponse& response, std::string& error)
{
    response = SHttpResponse();
    size_t pos = 0;
    std::string line;
    // The status line: "HTTP/1.1 200 OK".
    if (!NextLine(block, pos, line) || line.compare(0, 5, "HTTP/") != 0) {
        error = "a response record that holds no HTTP response";
        return false;
    }
    const size_t space = line.find(' ');
    // The reason phrase may be missing: in "HTTP/1.1 200" the space is at 8 and the size is 12,
    // just enough for the three digits.
    if (space == std::string::npos || line.size() < space + 4 || !IsDigit(line[space + 1]) ||
        !IsDigit(line[space + 2]) || !IsDigit(line[space + 3])) {
        error = "an HTTP response with a bad status line";
        return false;
    }
    response.m_nStatus = (line[space + 1] - '0') * 100 + (line[space + 2] - '0') * 10 + (line[space + 3] - '0');
    for (;;) {
        if (!NextLine(block, pos, line)) {
            error = "an HTTP response cut short in its header";
            return false;
        }
        if (line.empty())
            break;
        // Tested before the colon is looked for, because a continuation may hold one: "X: a"
        // followed by a line "\tb:c" gives X the value "a b:c".
        if ((line[0] == ' ' || line[0] == '\t') && !response.m_headers.empty()) {
            response.m_headers.back().second += ' ' + Trim(line);
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            error = "an HTTP response with a header line without a field name";
            return false;
        }
        response.m_headers.emplace_back(Trim(line.substr(0, colon)), Trim(line.substr(colon + 1)));
    }
    std::string body;
    const bool bChunked = Lower(response.Field("Transfer-Encoding")).find("chunked") != std::string::npos;
    std::string codings = Lower(response.Field("Content-Encoding"));
    if (!bChunked && Trim(codings).empty()) {
        // The payload as it lies behind the head.
        if (block.size() - pos > HTTP_BODY_MAX) {
            error = "a body too large";
            return false;
        }
        // The head stays in front of the payload and pos marks where the payload begins, which
        // saves copying a body of up to 256 MiB.
        response.m_strBody = std::move(block);
        response.m_nBodyStart = pos;
        return true;
    }
    body = block.substr(pos);
    // The chunks wrap the already encoded body, so they have to go before any content coding is
    // undone.
    if (bChunked) {
        std::string plain;
        if (!Dechunk(body, plain, error))
            return false;
        body.swap(plain);
    }
    // Content codings are undone last one first.
    while (!Trim(codings).empty()) {
        const size_t comma = codings.rfind(',');
        const std::string coding = Trim(comma == std::string::npos ? codings : codings.substr(comma + 1));
        // The list is shortened before the coding is applied, so the continue for identity or an
        // empty entry still moves on and the loop ends.
        codings = comma == std::string::npos ? std::string() : codings.substr(0, comma);
        std::string decoded;
        bool ok = true;
        if (coding == "gzip" || coding == "x-gzip")
            ok = Inflate(body, 16 + MAX_WBITS, decoded);
        else if (coding == "deflate")
            ok = Inflate(body, MAX_WBITS, decoded) || Inflate(body, -MAX_WBITS, decoded);
        else if (coding == "br")
            ok = Unbrotli(body, decoded);
        else if (coding == "identity" || coding.empty())
            continue;
        else {
            error = "an HTTP body in the unknown content coding \"" + coding + "\"";
            return false;
        }
        if (!ok) {
            // Both kinds of failure return false, so the size reached tells them apart. The shift
            // by 20 turns bytes into MiB: 256 for the limit.
            error = decoded.size() > HTTP_BODY_MAX
                        ? "an HTTP body that its " + coding + " coding makes larger than " +
                              std::to_string(HTTP_BODY_MAX >> 20) + " MiB"
                        : "an HTTP body whose " + coding + " coding is broken";
            return false;
        }
        body.swap(decoded);
    }
    // Needed for a body marked only "identity" and not chunked, which has passed none of the size
    // checks above.
    if (body.size() > HTTP_BODY_MAX) {
        error = "an HTTP body larger than " + std::to_string(HTTP_BODY_MAX >> 20) + " MiB";
        return false;
    }
    // m_nBodyStart is still 0 from the reset, so Body() gives the whole string.
    response.m_strBody = std::move(body);
    return true;
}
