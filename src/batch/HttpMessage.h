#pragma once
// The HTTP response a WARC response record holds: status line, header
// fields (folded lines joined, names in any case), and the body with its
// transfer coding (chunked) and content coding (gzip, x-gzip, deflate, br)
// undone.

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct SHttpResponse {
    int m_nStatus = 0;  // the status code
    std::vector<std::pair<std::string, std::string>> m_headers;  // fields in their order, values trimmed
    std::string m_strBody;  // the payload, decoded, from m_nBodyStart on (before it: the message's head)
    size_t m_nBodyStart = 0;
    std::string_view Body() const { return std::string_view(m_strBody).substr(m_nBodyStart); }
    // The value of the named field (any case), or empty; several fields of
    // that name are joined with ", ".
    std::string Field(const char* name) const;
};

// The largest body a response may decode to; a larger one is refused
// rather than held.
constexpr size_t HTTP_BODY_MAX = size_t(256) * 1024 * 1024;

// Parses the message in block into response. False with a message in
// words when block is no HTTP response or its body cannot be decoded.
bool ParseHttpResponse(const std::string& block, SHttpResponse& response, std::string& error);
// The same, taking the block's bytes: a body without codings is the block
// itself, its payload from m_nBodyStart on, not a copy.
bool ParseHttpResponse(std::string&& block, SHttpResponse& response, std::string& error);

// The media type of a Content-Type value in lower case ("text/html"), and
// its charset parameter as written (without quotes), or empty.
std::string MediaTypeOf(const std::string& contentType);
std::string CharsetOf(const std::string& contentType);
