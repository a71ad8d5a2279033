#pragma once
// Converting a crawl: the pages of a WARC file (or one HTML page) into the
// output formats, record after record, with the counts of a run.

#include <cstdint>
#include <functional>
#include <string>

#include "batch/CrawlPage.h"
#include "batch/Options.h"
#include "batch/PageRecords.h"
#include "batch/UserTexts.h"
#include "fileio/TextFile.h"

// The counts of records of a run (all its inputs), for its summary.
struct SCrawlTally {
    uint64_t m_nRead = 0;       // records read
    uint64_t m_nConverted = 0;  // pages written
    uint64_t m_nFailed = 0;     // records or faults of the file that could not be converted
    uint64_t m_nBytesIn = 0;    // bytes of the input files
    uint64_t m_nBytesOut = 0;   // bytes written
    uint64_t m_aSkipped[8] = {};  // records skipped, by ESkipKind
    uint64_t m_aSteps[8] = {};  // pages by detection step (EDetectStep)
    void Add(const SCrawlTally& other);
};

// The kinds a skipped record is counted under.
enum ESkipKind {
    SKIP_WARCINFO,  // warcinfo
    SKIP_REQUEST,   // request
    SKIP_METADATA,  // metadata
    SKIP_REVISIT,   // revisit
    SKIP_STATUS,    // a response whose status is not 2xx
    SKIP_TYPE,      // a response or resource that is no HTML
    SKIP_OTHER,     // any other record type
    SKIP_KINDS,
};
const char* SkipKindWord(int kind);

// The tally of the whole process so far, and adding to it.
SCrawlTally CrawlTally();
void AddToCrawlTally(const SCrawlTally& tally);

// The summary line of a tally in `language` (IDS_CRAWL_SUMMARY).
std::string CrawlSummaryLine(const SCrawlTally& tally, ELanguage language);

// Whether the file open at fd (a regular file, read from offset 0 with
// pread) begins as a WARC file does, plain or gzip.
bool IsWarcFile(int fd);
// Whether the bytes read first from a stream show a WARC file.
bool IsWarcHead(const std::string& head);

// The faults of one input named one by one; the rest are counted in one
// message at its end.
constexpr unsigned FAULT_REPORTS_MAX = 100;

// What a conversion of one input writes to and reports through.
struct SCrawlTarget {
    CTextFile* m_pOutput = nullptr;  // open for writing
    int m_nFormat = FORMAT_TEXT;
    bool m_bGzip = false;            // wet: each record a gzip member of its own
    std::string m_strOutputName;     // the output's file name, for the warcinfo record
    // Tells of a fault of the input: its name, the byte offset of the
    // record (or gzip member), the fault in words.
    std::function<void(const std::string&, uint64_t, const std::string&)> m_report;
    // Tells, at the end of an input, how many more faults it had than
    // FAULT_REPORTS_MAX, which m_report named: its name, the count.
    std::function<void(const std::string&, uint64_t)> m_reportMore;
};

// Converts the WARC file read from fd (head: bytes already read from it)
// named input; counts into tally. With nThreads above 1, that many workers
// (each with a converter of converter's options) convert the pages while
// the next records are read; the outputs keep the file's order. False when
// the output could not be written or a stop came.
bool ConvertWarc(CPageConverter& converter, int fd, std::string head, const std::string& input,
                 const SCrawlTarget& target, SCrawlTally& tally, unsigned nThreads = 1);

// The bytes a converted page's record writes in the target's format (before
// any gzip).
std::string RecordBytes(const SPageSource& source, const SConvertedPage& page, const SCrawlTarget& target);

// Converts one page (the body of a record or a file) and writes its record
// in the target's format. False when the output could not be written or a
// stop came (the page counts as failed unless it was written).
bool WritePage(CPageConverter& converter, std::string&& html, const std::string& charset,
               const SPageSource& source, const SCrawlTarget& target, SCrawlTally& tally);

// Converts the one HTML page html (the file input, changed at mtime) into
// the crawl formats; counts into tally.
bool ConvertPageFile(CPageConverter& converter, std::string&& html, const std::string& input,
                     time_t mtime, const SCrawlTarget& target, SCrawlTally& tally);

// Opens a WET output: the warcinfo record. False when the write failed.
bool BeginCrawlOutput(const SCrawlTarget& target, SCrawlTally& tally);
