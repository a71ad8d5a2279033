#pragma once
// The records a converted page becomes in the crawl formats: a line of
// JSON, or a WET conversion record (with the warcinfo record that opens a
// WET file).

#include <string>

#include "batch/CrawlPage.h"

// Where a page came from.
struct SPageSource {
    std::string m_strUrl;       // the record's WARC-Target-URI, or the file's path
    std::string m_strDate;      // the record's WARC-Date; for a file, its time of change
    std::string m_strRecordId;  // the record's WARC-Record-ID; empty for a file
};

// text as a JSON string, quotes included (RFC 8259): '"', '\\' and every
// control character escaped; bytes that are not UTF-8 become U+FFFD.
std::string JsonString(const std::string& text);
// The same, appended to json.
void AppendJsonString(std::string& json, const std::string& text);

// The page's JSON Lines record, its LF included.
std::string JsonLine(const SPageSource& source, const SConvertedPage& page);

// A new record id, "<urn:uuid:...>" (a random UUID).
std::string NewRecordId();
// The time now as WARC-Date writes it: "2027-01-05T01:02:03Z".
std::string WarcDateNow();

// The warcinfo record that opens a WET file made from `filename`.
std::string WetInfoRecord(const std::string& filename);
// The page's conversion record.
std::string WetConversionRecord(const SPageSource& source, const SConvertedPage& page);

// data as one gzip member.
std::string GzipMember(const std::string& data);
