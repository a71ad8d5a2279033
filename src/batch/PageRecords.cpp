// JSON Lines and WET records of converted pages.

#include "batch/PageRecords.h"

#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <fstream>
#include <random>

#include "batch/Version.h"
#include "encoding/Utf8Text.h"
#include "fileio/Sha1.h"

std::string JsonString(const std::string& raw)
{
    // Only well-formed UTF-8 goes into JSON.
    uint64_t nValid = 0, nInvalid = 0;
    CountUtf8(reinterpret_cast<const unsigned char*>(raw.data()), raw.size(), nValid, nInvalid);
    std::string repaired;
    if (nInvalid != 0)
        AppendRepairedUtf8(reinterpret_cast<const unsigned char*>(raw.data()), raw.size(), repaired);
    const std::string& text = nInvalid != 0 ? repaired : raw;
    std::string json;
    json.reserve(text.size() + 2);
    json += '"';
    for (unsigned char c : text) {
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
        default:
            if (c < 0x20 || c == 0x7F) {
                char escape[8];
                std::snprintf(escape, sizeof escape, "\\u%04x", c);
                json += escape;
            } else {
                json += static_cast<char>(c);
            }
        }
    }
    json += '"';
    return json;
}

std::string JsonLine(const SPageSource& source, const SConvertedPage& page)
{
    std::string line = "{\"url\":" + JsonString(source.m_strUrl) + ",\"warc_date\":" + JsonString(source.m_strDate);
    if (!source.m_strRecordId.empty())
        line += ",\"warc_record_id\":" + JsonString(source.m_strRecordId);
    line += ",\"title\":" + JsonString(page.m_strTitle) + ",\"lang\":" + JsonString(page.m_strLang) +
            ",\"encoding\":" + JsonString(page.m_strEncoding) + ",\"encoding_step\":" +
            JsonString(StepWord(page.m_nStep)) + ",\"replaced\":" + std::to_string(page.m_nReplaced) +
            ",\"layout\":" + JsonString(page.m_bHtml5 ? "html5" : "classic") + ",\"text\":" +
            JsonString(page.m_strText) + "}\n";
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
    std::string block = page.m_strTitle.empty() ? page.m_strText : page.m_strTitle + "\n" + page.m_strText;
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
