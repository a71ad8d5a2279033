// JSON Lines and WET records of converted pages.

#include "batch/PageRecords.h"

#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "batch/Version.h"
#include "encoding/Utf8Text.h"
#include "fileio/Sha1.h"

namespace {

// The bytes a JSON string cannot hold as they are: the quote, the
// backslash, the control characters (and DEL, escaped as well).
inline bool NeedsEscape(unsigned char c)
{
    return c < 0x20 || c == '"' || c == '\\' || c == 0x7F;
}

// The first byte from p on that NeedsEscape, or end. Sixteen bytes at a
// time where the processor has SSE2 (every x86-64 one): a block without
// such a byte is passed over with a few comparisons; the plain loop below
// is the rule and finishes what the blocks leave.
const char* SkipPlainJsonBytes(const char* p, const char* end)
{
#ifdef __SSE2__
    const __m128i controls = _mm_set1_epi8(0x1F);
    const __m128i quote = _mm_set1_epi8('"');
    const __m128i backslash = _mm_set1_epi8('\\');
    const __m128i del = _mm_set1_epi8(0x7F);
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        // A byte of 0x1F or less has nothing left after 0x1F is taken off.
        __m128i hits = _mm_cmpeq_epi8(_mm_subs_epu8(bytes, controls), zero);
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, quote));
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, backslash));
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, del));
        const int mask = _mm_movemask_epi8(hits);
        if (mask != 0)
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        p += 16;
    }
#endif
    while (p < end && !NeedsEscape(static_cast<unsigned char>(*p)))
        ++p;
    return p;
}

}  // namespace

// The bytes of raw as a JSON string's inside (no quotes) appended to json.
void AppendEscaped(std::string& json, std::string_view raw)
{
    // Only well-formed UTF-8 goes into JSON.
    uint64_t nValid = 0, nInvalid = 0;
    CountUtf8(reinterpret_cast<const unsigned char*>(raw.data()), raw.size(), nValid, nInvalid);
    std::string repaired;
    if (nInvalid != 0)
        AppendRepairedUtf8(reinterpret_cast<const unsigned char*>(raw.data()), raw.size(), repaired);
    const std::string_view text = nInvalid != 0 ? std::string_view(repaired) : raw;
    json.reserve(json.size() + text.size() + text.size() / 16 + 2);
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end) {
        // The run of bytes that go in as they are, in one append.
        const char* run = p;
        p = SkipPlainJsonBytes(p, end);
        json.append(run, size_t(p - run));
        if (p == end)
            break;
        const unsigned char c = static_cast<unsigned char>(*p++);
        switch (c) {
        case '"':
            json += "\\\"";
            break;
        case '\\':
            json += "\\\\";
            break;
        case '\n':
            json += "\\n";
            break;
        case '\r':
            json += "\\r";
            break;
        case '\t':
            json += "\\t";
            break;
        case '\b':
            json += "\\b";
            break;
        case '\f':
            json += "\\f";
            break;
        default: {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", c);
            json += escape;
        }
        }
    }
}

void AppendJsonString(std::string& json, const std::string& text)
{
    json += '"';
    AppendEscaped(json, text);
    json += '"';
}

std::string JsonString(const std::string& text)
{
    std::string json;
    AppendJsonString(json, text);
    return json;
}

std::string JsonLine(const SPageSource& source, const SConvertedPage& page)
{
    std::string line = "{\"url\":";
    AppendJsonString(line, source.m_strUrl);
    line += ",\"warc_date\":";
    AppendJsonString(line, source.m_strDate);
    if (!source.m_strRecordId.empty()) {
        line += ",\"warc_record_id\":";
        AppendJsonString(line, source.m_strRecordId);
    }
    line += ",\"title\":";
    AppendJsonString(line, page.m_strTitle);
    line += ",\"lang\":";
    AppendJsonString(line, page.m_strLang);
    line += ",\"encoding\":";
    AppendJsonString(line, page.m_strEncoding);
    line += ",\"encoding_step\":\"";
    line += StepWord(page.m_nStep);
    line += "\",\"replaced\":" + std::to_string(page.m_nReplaced) + ",\"layout\":\"";
    line += page.m_bHtml5 ? "html5" : "classic";
    line += "\",\"text\":\"";
    AppendEscaped(line, page.TextBeforeTitle());
    AppendEscaped(line, page.TextAfterTitle());
    line += "\"}\n";
    return line;
}

std::string NewRecordId()
{
    static thread_local std::mt19937_64 s_random{std::random_device{}()};
    unsigned char bytes[16];
    for (int i = 0; i < 16; i += 8) {
        const uint64_t r = s_random();
        for (int j = 0; j < 8; ++j)
            bytes[i + j] = static_cast<unsigned char>(r >> (8 * j));
    }
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);  // the RFC 4122 variant
    char text[64];
    std::snprintf(text, sizeof text,
                  "<urn:uuid:%02x%02x%02x%02x-%02x%02x-%02x%02x-%02x%02x-%02x%02x%02x%02x%02x%02x>", bytes[0],
                  bytes[1], bytes[2], bytes[3], bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9],
                  bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
    return text;
}

std::string WarcDateNow()
{
    const time_t now = time(nullptr);
    struct tm parts;
    gmtime_r(&now, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

namespace {

std::string WarcRecord(const std::string& header, const std::string& block)
{
    return "WARC/1.0\r\n" + header + "Content-Length: " + std::to_string(block.size()) + "\r\n\r\n" + block +
           "\r\n\r\n";
}

}  // namespace

std::string WetInfoRecord(const std::string& filename)
{
    const std::string block = std::string("Software-Info: pelto/") + VERSION_NUMBER +
                              "\r\nExtracted-Date: " + WarcDateNow() + "\r\n";
    std::string header = "WARC-Type: warcinfo\r\nWARC-Date: " + WarcDateNow() + "\r\nWARC-Filename: " + filename +
                         "\r\nWARC-Record-ID: " + NewRecordId() + "\r\nContent-Type: application/warc-fields\r\n";
    return WarcRecord(header, block);
}

std::string WetConversionRecord(const SPageSource& source, const SConvertedPage& page)
{
    // The block: the title on a line of its own, where the page has one,
    // then the text, as crawls' WET files have it.
    std::string block;
    if (!page.m_strTitle.empty())
        block = page.m_strTitle + "\n";
    block += page.TextBeforeTitle();
    block += page.TextAfterTitle();
    std::string header = "WARC-Type: conversion\r\nWARC-Target-URI: " + source.m_strUrl +
                         "\r\nWARC-Date: " + source.m_strDate + "\r\nWARC-Record-ID: " + NewRecordId() + "\r\n";
    if (!source.m_strRecordId.empty())
        header += "WARC-Refers-To: " + source.m_strRecordId + "\r\n";
    header += "WARC-Block-Digest: sha1:" + Base32(Sha1Digest(block.data(), block.size())) +
              "\r\nContent-Type: text/plain\r\n";
    return WarcRecord(header, block);
}

std::string GzipMember(const std::string& data)
{
    z_stream zip{};
    std::string out;
    if (deflateInit2(&zip, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return out;
    out.resize(deflateBound(&zip, data.size()) + 32);
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zip.avail_in = static_cast<uInt>(data.size());
    zip.next_out = reinterpret_cast<Bytef*>(out.data());
    zip.avail_out = static_cast<uInt>(out.size());
    const int rc = deflate(&zip, Z_FINISH);
    out.resize(rc == Z_STREAM_END ? out.size() - zip.avail_out : 0);
    deflateEnd(&zip);
    return out;
}
