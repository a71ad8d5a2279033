// The record framing of WARC files over a plain or gzip byte stream.

#include "fileio/WarcReader.h"

#include <isa-l/igzip_lib.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <strings.h>

#include <cstring>
#include <new>

namespace {

// Bytes read from the file at a time, and inflated at a time.
constexpr size_t READ_CHUNK = 256 * 1024;
// The longest header line, and the most header bytes, of a record.
constexpr size_t HEADER_LINE_MAX = 64 * 1024;
constexpr size_t HEADER_BYTES_MAX = 1024 * 1024;
// The bytes the inflater may have read ahead of a member's end, which it
// gives back there (its bit buffer is 64 bits).
constexpr size_t INFLATE_READ_AHEAD = 8;
// The record bytes already taken that stay in the buffer before it is
// compacted.
constexpr size_t COMPACT_AT = 1024 * 1024;

const unsigned char GZIP_MAGIC[] = {0x1F, 0x8B, 0x08};

bool IsVersionLine(const std::string& line)
{
    return line == "WARC/1.0" || line == "WARC/1.1";
}

std::string TrimBlanks(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A decimal count without sign or blanks; false for anything else or one
// too large.
bool ParseCount(const std::string& text, uint64_t& value)
{
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + uint64_t(c - '0');
    }
    return true;
}

}  // namespace

std::string SWarcRecord::Field(const char* name) const
{
    for (const auto& field : m_headers) {
        if (strcasecmp(field.first.c_str(), name) == 0)
            return field.second;
    }
    return std::string();
}

bool BeginsWithWarcVersion(const unsigned char* data, size_t size)
{
    return size >= 8 && (std::memcmp(data, "WARC/1.0", 8) == 0 || std::memcmp(data, "WARC/1.1", 8) == 0);
}

bool BeginsWithGzip(const unsigned char* data, size_t size)
{
    return size >= sizeof GZIP_MAGIC && std::memcmp(data, GZIP_MAGIC, sizeof GZIP_MAGIC) == 0;
}

bool GzipBeginsWithWarc(const unsigned char* data, size_t size)
{
    if (!BeginsWithGzip(data, size))
        return false;
    z_stream zip{};
    if (inflateInit2(&zip, 16 + MAX_WBITS) != Z_OK)
        return false;
    unsigned char out[16];
    zip.next_in = const_cast<unsigned char*>(data);
    zip.avail_in = static_cast<uInt>(size);
    zip.next_out = out;
    zip.avail_out = sizeof out;
    int rc = Z_OK;
    while (zip.avail_out > 0 && zip.avail_in > 0 && rc == Z_OK)
        rc = inflate(&zip, Z_NO_FLUSH);
    const size_t got = sizeof out - zip.avail_out;
    inflateEnd(&zip);
    return BeginsWithWarcVersion(out, got);
}

CWarcReader::CWarcReader(int fd, std::string head, uint64_t recordMax)
    : m_nFd(fd), m_nRecordMax(recordMax), m_in(std::move(head))
{
    m_nFileBytes = m_in.size();
    // Whether the file is gzip is told by its first bytes.
    while (m_in.size() < sizeof GZIP_MAGIC && ReadInput()) {
    }
    m_bGzip = BeginsWithGzip(reinterpret_cast<const unsigned char*>(m_in.data()), m_in.size());
    if (m_bGzip) {
        m_pZip.reset(new (std::nothrow) inflate_state);
        if (m_pZip)
            isal_inflate_init(m_pZip.get());
    }
}

CWarcReader::~CWarcReader() = default;

bool CWarcReader::ReadInput()
{
    if (m_bInputEnded)
        return false;
    // The last bytes taken stay: at the end of a member the inflater gives
    // back the bytes it had read ahead (at most eight), which may lie
    // before the piece it was last given.
    if (m_nInPos > INFLATE_READ_AHEAD) {
        const size_t drop = m_nInPos - INFLATE_READ_AHEAD;
        m_in.erase(0, drop);
        m_nInBase += drop;
        m_nInPos -= drop;
    }
    const size_t old = m_in.size();
    m_in.resize(old + READ_CHUNK);
    ssize_t n;
    do {
        n = ::read(m_nFd, m_in.data() + old, READ_CHUNK);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) {
        m_in.resize(old);
        m_bInputEnded = true;
        return false;
    }
    m_in.resize(old + size_t(n));
    m_nFileBytes += uint64_t(n);
    return true;
}

uint64_t CWarcReader::OffsetOf(uint64_t at) const
{
    if (!m_bGzip)
        return at;
    uint64_t offset = 0;
    for (const auto& member : m_members) {
        if (member.first > at)
            break;
        offset = member.second;
    }
    return offset;
}

void CWarcReader::SkipBrokenMember()
{
    // The member's bytes inflated so far belong to a record that cannot be
    // whole; the next member is looked for behind the fault.
    m_buf.clear();
    m_nPos = 0;
    m_bInMember = false;
    for (;;) {
        const char* from = m_in.data() + m_nInPos;
        const size_t left = m_in.size() - m_nInPos;
        const void* hit = left >= sizeof GZIP_MAGIC ? memmem(from, left, GZIP_MAGIC, sizeof GZIP_MAGIC) : nullptr;
        if (hit) {
            m_nInPos += size_t(static_cast<const char*>(hit) - from);
            return;
        }
        // Keep the bytes that could begin a magic cut by the read.
        if (left > sizeof GZIP_MAGIC)
            m_nInPos = m_in.size() - (sizeof GZIP_MAGIC - 1);
        if (!ReadInput()) {
            m_nInPos = m_in.size();
            return;
        }
    }
}

bool CWarcReader::Fill()
{
    if (m_nPos >= COMPACT_AT) {
        m_buf.erase(0, m_nPos);
        m_nPos = 0;
        // A large record's room goes once it is read (the room of the usual
        // records stays, to be filled again without a copy).
        if (m_buf.capacity() > 8 * COMPACT_AT && m_buf.capacity() > 4 * m_buf.size())
            m_buf.shrink_to_fit();
    }
    if (!m_bGzip) {
        if (m_nInPos < m_in.size()) {
            m_buf.append(m_in, m_nInPos, std::string::npos);
            m_nOut += m_in.size() - m_nInPos;
            m_nInPos = m_in.size();
            return true;
        }
        if (!ReadInput())
            return false;
        m_buf.append(m_in, m_nInPos, std::string::npos);
        m_nOut += m_in.size() - m_nInPos;
        m_nInPos = m_in.size();
        return true;
    }
    if (!m_pZip) {
        m_strFault = "gzip cannot be read (no memory)";
        m_nFaultOffset = m_nInBase + m_nInPos;
        return false;
    }
    for (;;) {
        if (!m_bInMember) {
            while (m_in.size() - m_nInPos < sizeof GZIP_MAGIC && ReadInput()) {
            }
            if (m_nInPos == m_in.size())
                return false;  // the end, between members
            if (!BeginsWithGzip(reinterpret_cast<const unsigned char*>(m_in.data()) + m_nInPos,
                                m_in.size() - m_nInPos)) {
                m_strFault = "bytes that are no gzip member between members";
                m_nFaultOffset = m_nInBase + m_nInPos;
                ++m_nInPos;
                SkipBrokenMember();
                return false;
            }
            isal_inflate_reset(m_pZip.get());
            m_pZip->crc_flag = ISAL_GZIP;  // the header read, the trailer's CRC checked
            m_bInMember = true;
            m_members.emplace_back(m_nOut, m_nInBase + m_nInPos);
        }
        if (m_nInPos == m_in.size() && !ReadInput()) {
            m_strFault = "the file ends inside a gzip member";
            m_nFaultOffset = m_members.empty() ? 0 : m_members.back().second;
            m_bInMember = false;
            m_buf.clear();
            m_nPos = 0;
            return false;
        }
        // Inflated straight behind the bytes held.
        const size_t held = m_buf.size();
        m_buf.resize(held + READ_CHUNK);
        inflate_state& zip = *m_pZip;
        zip.next_in = reinterpret_cast<uint8_t*>(m_in.data() + m_nInPos);
        zip.avail_in = static_cast<uint32_t>(m_in.size() - m_nInPos);
        zip.next_out = reinterpret_cast<uint8_t*>(m_buf.data() + held);
        zip.avail_out = static_cast<uint32_t>(READ_CHUNK);
        const int rc = isal_inflate(&zip);
        // Where the inflater stopped, read from its pointer: bytes it gives
        // back may lie before the piece it was given (see ReadInput).
        const uint8_t* const first = reinterpret_cast<const uint8_t*>(m_in.data());
        m_nInPos = zip.next_in >= first && zip.next_in <= first + m_in.size() ? size_t(zip.next_in - first)
                                                                               : m_in.size() - zip.avail_in;
        const size_t made = READ_CHUNK - zip.avail_out;
        m_buf.resize(held + made);
        if (rc < 0) {
            m_strFault = "a broken gzip member";
            m_nFaultOffset = m_members.empty() ? 0 : m_members.back().second;
            SkipBrokenMember();
            return false;
        }
        if (zip.block_state == ISAL_BLOCK_FINISH)
            m_bInMember = false;
        if (made > 0) {
            m_nOut += made;
            return true;
        }
    }
}

bool CWarcReader::ReadLine(std::string& line, size_t limit)
{
    line.clear();
    size_t from = m_nPos;
    for (;;) {
        const size_t lf = m_buf.find('\n', from);
        if (lf != std::string::npos) {
            if (lf - m_nPos > limit)
                return false;
            line.assign(m_buf, m_nPos, lf - m_nPos);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            m_nPos = lf + 1;
            return true;
        }
        if (m_buf.size() - m_nPos > limit)
            return false;
        const size_t held = m_buf.size() - m_nPos;
        if (!Fill())
            return false;
        // Fill may have moved what is held to the front.
        from = m_nPos + held;
    }
}

void CWarcReader::SkipToRecordStart()
{
    for (;;) {
        if (m_buf.size() - m_nPos >= 7 && m_buf.compare(m_nPos, 7, "WARC/1.") == 0)
            return;
        const size_t hit = m_buf.find("\nWARC/1.", m_nPos);
        if (hit != std::string::npos) {
            m_nPos = hit + 1;
            return;
        }
        // Keep the bytes that could begin the line looked for.
        if (m_buf.size() - m_nPos > 8)
            m_nPos = m_buf.size() - 8;
        if (!Fill()) {
            if (m_strFault.empty())
                m_nPos = m_buf.size();
            return;
        }
    }
}

EWarcRead CWarcReader::Next(SWarcRecord& record, uint64_t& offset, std::string& message)
{
    auto fault = [&](uint64_t at, std::string text) {
        offset = at;
        message = std::move(text);
        return WARC_READ_FAULT;
    };
    if (!m_strFault.empty()) {
        const uint64_t at = m_nFaultOffset;
        std::string text = std::move(m_strFault);
        m_strFault.clear();
        SkipToRecordStart();
        return fault(at, text);
    }
    // Empty lines between records are passed over.
    std::string line;
    uint64_t start = 0;
    for (;;) {
        start = m_nOut - m_buf.size() + m_nPos;
        while (m_members.size() >= 2 && m_members[1].first <= start)
            m_members.erase(m_members.begin());
        if (m_nPos == m_buf.size() && !Fill()) {
            if (!m_strFault.empty())
                return Next(record, offset, message);
            return WARC_READ_END;
        }
        if (!ReadLine(line, HEADER_LINE_MAX)) {
            if (!m_strFault.empty())
                return Next(record, offset, message);
            const uint64_t at = OffsetOf(start);
            m_nPos = m_buf.size();
            SkipToRecordStart();
            return fault(at, "bytes that are no WARC record, to the end of the file");
        }
        if (!line.empty())
            break;
    }
    if (!IsVersionLine(line)) {
        SkipToRecordStart();
        return fault(OffsetOf(start), "bytes that are no WARC record between records");
    }
    record = SWarcRecord();
    record.m_nOffset = OffsetOf(start);
    record.m_strVersion = line;
    size_t headerBytes = 0;
    for (;;) {
        if (!ReadLine(line, HEADER_LINE_MAX)) {
            if (!m_strFault.empty())
                return Next(record, offset, message);
            SkipToRecordStart();
            return fault(record.m_nOffset, "a record cut short in its header");
        }
        headerBytes += line.size() + 2;
        if (headerBytes > HEADER_BYTES_MAX) {
            SkipToRecordStart();
            return fault(record.m_nOffset, "a record header too long");
        }
        if (line.empty())
            break;
        if ((line[0] == ' ' || line[0] == '\t') && !record.m_headers.empty()) {
            record.m_headers.back().second += ' ' + TrimBlanks(line);
            continue;
        }
        const size_t colon = line.find(':');
        if (colon == std::string::npos || colon == 0) {
            SkipToRecordStart();
            return fault(record.m_nOffset, "a record header line without a field name");
        }
        record.m_headers.emplace_back(line.substr(0, colon), TrimBlanks(line.substr(colon + 1)));
    }
    uint64_t length = 0;
    if (!ParseCount(record.Field("Content-Length"), length)) {
        SkipToRecordStart();
        return fault(record.m_nOffset, "a record without a valid Content-Length");
    }
    if (length > m_nRecordMax) {
        // Too long to be held: its bytes are passed over as they come, and
        // the next record is looked for behind them.
        uint64_t left = length;
        while (left > 0) {
            if (m_nPos == m_buf.size() && !Fill()) {
                if (!m_strFault.empty())
                    return Next(record, offset, message);
                return fault(record.m_nOffset, "a record cut short: its Content-Length runs past the end of the file");
            }
            const size_t take = size_t(std::min<uint64_t>(left, m_buf.size() - m_nPos));
            m_nPos += take;
            left -= take;
        }
        SkipToRecordStart();
        return fault(record.m_nOffset, "a record of " + std::to_string(length) + " bytes, more than the " +
                                           std::to_string(m_nRecordMax >> 20) + " MiB a record may have");
    }
    // The block, then the two line ends that close the record.
    while (m_buf.size() - m_nPos < length + 4) {
        if (!Fill()) {
            if (!m_strFault.empty())
                return Next(record, offset, message);
            // What is left cannot be a whole record; a record behind it
            // is looked for there.
            const size_t next = m_buf.find("\nWARC/1.", m_nPos);
            m_nPos = next == std::string::npos ? m_buf.size() : next + 1;
            return fault(record.m_nOffset, next == std::string::npos
                                               ? "a record cut short: its Content-Length runs past the end of the file"
                                               : "a record whose Content-Length runs past the next record");
        }
    }
    if (m_buf.compare(m_nPos + size_t(length), 4, "\r\n\r\n") != 0) {
        // The length is wrong: a record that begins inside the block is
        // read from there.
        const size_t next = m_buf.find("\nWARC/1.", m_nPos);
        if (next != std::string::npos && next < m_nPos + size_t(length) + 4) {
            m_nPos = next + 1;
            return fault(record.m_nOffset, "a record whose Content-Length runs past the next record");
        }
        m_nPos += size_t(length);
        SkipToRecordStart();
        return fault(record.m_nOffset, "a record that does not end where its Content-Length says");
    }
    record.m_strBlock.assign(m_buf, m_nPos, size_t(length));
    m_nPos += size_t(length) + 4;
    return WARC_READ_RECORD;
}
