#pragma once
// CWarcReader: the records of a WARC file (plain, or gzip whose members are
// read one after another, inflated by ISA-L's igzip, which reads gzip about
// seven times as fast as zlib here), streamed from a descriptor: a record's header
// and block are held until the next one is asked for, and nothing else but
// fixed buffers. Faults of the file (bytes between records, a record cut
// short, a broken gzip member) are reported one by one, with the offset of
// the record or member where they lie, and reading goes on behind them.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// What one WARC record holds.
struct SWarcRecord {
    uint64_t m_nOffset = 0;  // where it begins in the file: its own byte, or its gzip member's first
    std::string m_strVersion;  // "WARC/1.0" or "WARC/1.1"
    std::vector<std::pair<std::string, std::string>> m_headers;  // named fields in their order, values trimmed
    std::string m_strBlock;    // the Content-Length bytes behind the header
    // The value of the named field (any case), or empty.
    std::string Field(const char* name) const;
};

// The answer of CWarcReader::Next.
enum EWarcRead {
    WARC_READ_RECORD,  // a record is in the record given
    WARC_READ_FAULT,   // a fault at the offset given (message in words); reading goes on
    WARC_READ_END,     // the file has ended
};

// Whether data begins as a WARC file does: "WARC/1.0" or "WARC/1.1", or a
// gzip member (which is then looked into by the caller).
bool BeginsWithWarcVersion(const unsigned char* data, size_t size);
bool BeginsWithGzip(const unsigned char* data, size_t size);
// Whether the first gzip member in data (at least its first bytes) inflates
// to the start of a WARC record.
bool GzipBeginsWithWarc(const unsigned char* data, size_t size);

// The largest record block held: a longer one (a Content-Length of any
// size, on a stream without end) is passed over as its bytes come, and
// reported as a fault, so that memory stays bounded whatever a file says.
constexpr uint64_t WARC_RECORD_MAX = 256u << 20;

class CWarcReader {
public:
    // Reads from fd, whose first bytes (already read from it) are in head.
    // The descriptor is not owned. Blocks longer than recordMax are passed
    // over.
    CWarcReader(int fd, std::string head, uint64_t recordMax = WARC_RECORD_MAX);
    ~CWarcReader();
    CWarcReader(const CWarcReader&) = delete;
    CWarcReader& operator=(const CWarcReader&) = delete;

    // The next record into record, or a fault (offset and message set), or
    // the end.
    EWarcRead Next(SWarcRecord& record, uint64_t& offset, std::string& message);
    // Bytes read from the file so far, and of records (inflated) so far.
    uint64_t FileBytes() const { return m_nFileBytes; }
    uint64_t RecordBytes() const { return m_nOut; }
    bool IsGzip() const { return m_bGzip; }

private:
    // Makes at least one more record byte available behind m_nPos; false at
    // the end of the file or at a fault of the gzip stream (m_strFault).
    bool Fill();
    // Reads compressed or plain bytes from the file into m_in; false at its end.
    bool ReadInput();
    // Passes over the bytes up to the next line that begins with "WARC/1."
    // at a line start (or to the end); the bytes passed over are counted.
    void SkipToRecordStart();
    // A line of at most limit bytes ending in LF, without its CR LF; false at
    // the end or when the line is longer.
    bool ReadLine(std::string& line, size_t limit);
    // The offset to report for the record byte at record offset `at`.
    uint64_t OffsetOf(uint64_t at) const;
    // After a broken gzip member: the next member's start is looked for
    // in the compressed bytes; the record bytes held are dropped.
    void SkipBrokenMember();

    int m_nFd;
    uint64_t m_nRecordMax;           // the longest block held
    bool m_bGzip = false;            // the file is gzip
    bool m_bInputEnded = false;      // the file has no more bytes
    std::string m_in;                // bytes read from the file, not yet taken by inflate (or the buffer)
    size_t m_nInPos = 0;             // the first of them not yet taken
    uint64_t m_nFileBytes = 0;       // bytes of the file read so far
    uint64_t m_nInBase = 0;          // file offset of m_in[0]
    std::unique_ptr<struct inflate_state> m_pZip;  // ISA-L's inflate state of the gzip member being read
    bool m_bInMember = false;        // a member is begun and not ended
    std::string m_strFault;          // the fault Fill met, for Next to report
    uint64_t m_nFaultOffset = 0;     // and where
    std::string m_buf;               // record bytes ready; those before m_nPos are taken
    size_t m_nPos = 0;
    uint64_t m_nOut = 0;             // record bytes made so far (the offset of the end of m_buf)
    // Record offsets at which gzip members began, with their file offsets;
    // the ones before the oldest record byte held are dropped.
    std::vector<std::pair<uint64_t, uint64_t>> m_members;
};
