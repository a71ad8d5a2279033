// The record loop of a crawl file: which records are pages, how each is
// converted and written, and the counts of the run.

#include "batch/CrawlConversion.h"

#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "batch/HttpMessage.h"
#include "batch/PageRecords.h"
#include "batch/StringTable.h"
#include "batch/WindowServices.h"
#include "encoding/AsciiText.h"
#include "fileio/WarcReader.h"
#include "platform/StopRequest.h"

namespace {

// Allocations from this size on are mapped (see ConvertWarc).
constexpr size_t LARGE_BLOCK_BYTES = size_t(4) << 20;

std::mutex s_tallyLock;
SCrawlTally s_tally;

bool IsHtmlType(const std::string& mediaType)
{
    return mediaType == "text/html" || mediaType == "application/xhtml+xml";
}

// A body without a Content-Type is a page when it begins, after blanks, as
// HTML does.
bool SniffsAsHtml(std::string_view body)
{
    size_t p = 0;
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0)
        p = 3;
    while (p < body.size() && (body[p] == ' ' || body[p] == '\t' || body[p] == '\n' || body[p] == '\r' ||
                               body[p] == '\f'))
        ++p;
    // A comment, the doctype, or one of these tags followed by a blank, '>'
    // or '/'.
    if (body.compare(p, 4, "<!--") == 0 ||
        (body.size() - p >= 14 && StrNICmp(body.data() + p, "<!doctype html", 14) == 0))
        return true;
    static const char* const TAGS[] = {"<html", "<head", "<body", "<title", "<meta", "<script", "<div",
                                       "<table", "<h1", "<p", "<a", "<br", "<style", "<iframe", "<font", "<b"};
    for (const char* tag : TAGS) {
        const size_t n = std::strlen(tag);
        if (body.size() - p > n && StrNICmp(body.data() + p, tag, n) == 0) {
            const char next = body[p + n];
            if (next == ' ' || next == '\t' || next == '\n' || next == '\r' || next == '\f' || next == '>' ||
                next == '/')
                return true;
        }
    }
    return false;
}

int SkipKindOf(const std::string& type)
{
    if (StrICmp(type.c_str(), "warcinfo") == 0)
        return SKIP_WARCINFO;
    if (StrICmp(type.c_str(), "request") == 0)
        return SKIP_REQUEST;
    if (StrICmp(type.c_str(), "metadata") == 0)
        return SKIP_METADATA;
    if (StrICmp(type.c_str(), "revisit") == 0)
        return SKIP_REVISIT;
    return SKIP_OTHER;
}

bool WriteOut(const SCrawlTarget& target, const std::string& bytes, SCrawlTally& tally)
{
    const std::string& out = target.m_bGzip ? GzipMember(bytes) : bytes;
    if (out.empty() && !bytes.empty())
        return false;
    if (!out.empty() && target.m_pOutput->WriteBytes(out.data(), out.size()) != out.size())
        return false;
    tally.m_nBytesOut += out.size();
    return !target.m_pOutput->WriteFailed();
}

std::string FileDate(time_t mtime)
{
    struct tm parts;
    gmtime_r(&mtime, &parts);
    char text[32];
    strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts);
    return text;
}

}  // namespace

const char* SkipKindWord(int kind)
{
    static const char* const WORDS[SKIP_KINDS] = {"warcinfo", "request", "metadata", "revisit",
                                                  "status",   "type",    "other"};
    return kind >= 0 && kind < SKIP_KINDS ? WORDS[kind] : "other";
}

void SCrawlTally::Add(const SCrawlTally& other)
{
    m_nRead += other.m_nRead;
    m_nConverted += other.m_nConverted;
    m_nFailed += other.m_nFailed;
    m_nBytesIn += other.m_nBytesIn;
    m_nBytesOut += other.m_nBytesOut;
    for (int i = 0; i < 8; ++i) {
        m_aSkipped[i] += other.m_aSkipped[i];
        m_aSteps[i] += other.m_aSteps[i];
    }
}

SCrawlTally CrawlTally()
{
    std::lock_guard<std::mutex> hold(s_tallyLock);
    return s_tally;
}

void AddToCrawlTally(const SCrawlTally& tally)
{
    std::lock_guard<std::mutex> hold(s_tallyLock);
    s_tally.Add(tally);
}

std::string CrawlSummaryLine(const SCrawlTally& tally, ELanguage language)
{
    std::string skipped;
    uint64_t nSkipped = 0;
    for (int kind = 0; kind < SKIP_KINDS; ++kind) {
        if (tally.m_aSkipped[kind] == 0)
            continue;
        nSkipped += tally.m_aSkipped[kind];
        skipped += (skipped.empty() ? "" : ", ") + std::string(SkipKindWord(kind)) + " " +
                   std::to_string(tally.m_aSkipped[kind]);
    }
    std::string steps;
    for (int step = DETECT_STEP_NAMED; step <= DETECT_STEP_FALLBACK; ++step) {
        if (tally.m_aSteps[step] == 0)
            continue;
        steps += (steps.empty() ? "" : ", ") + std::string(StepWord(static_cast<EDetectStep>(step))) + " " +
                 std::to_string(tally.m_aSteps[step]);
    }
    return FormatText(UserText(IDS_CRAWL_SUMMARY, language).c_str(),
                      static_cast<unsigned long long>(tally.m_nRead),
                      static_cast<unsigned long long>(tally.m_nConverted), static_cast<unsigned long long>(nSkipped),
                      skipped.empty() ? "-" : skipped.c_str(), static_cast<unsigned long long>(tally.m_nFailed),
                      static_cast<unsigned long long>(tally.m_nBytesIn),
                      static_cast<unsigned long long>(tally.m_nBytesOut), steps.empty() ? "-" : steps.c_str());
}

bool IsWarcHead(const std::string& head)
{
    const auto* data = reinterpret_cast<const unsigned char*>(head.data());
    return BeginsWithWarcVersion(data, head.size()) || GzipBeginsWithWarc(data, head.size());
}

bool IsWarcFile(int fd)
{
    std::string head(4096, '\0');
    const ssize_t n = pread(fd, head.data(), head.size(), 0);
    if (n <= 0)
        return false;
    head.resize(size_t(n));
    return IsWarcHead(head);
}

bool BeginCrawlOutput(const SCrawlTarget& target, SCrawlTally& tally)
{
    if (target.m_nFormat != FORMAT_WET)
        return true;
    return WriteOut(target, WetInfoRecord(target.m_strOutputName), tally);
}

std::string RecordBytes(const SPageSource& source, const SConvertedPage& page, const SCrawlTarget& target)
{
    if (target.m_nFormat == FORMAT_JSONL)
        return JsonLine(source, page);
    if (target.m_nFormat == FORMAT_WET)
        return WetConversionRecord(source, page);
    return page.m_strText;  // (the text format keeps its title line: none is looked for)
}

bool WritePage(CPageConverter& converter, std::string&& html, const std::string& charset,
               const SPageSource& source, const SCrawlTarget& target, SCrawlTally& tally)
{
    SConvertedPage page;
    if (!converter.Convert(std::move(html), source.m_strUrl, charset, page, target.m_nFormat != FORMAT_TEXT)) {
        ++tally.m_nFailed;
        return false;
    }
    if (!WriteOut(target, RecordBytes(source, page, target), tally)) {
        ++tally.m_nFailed;
        return false;
    }
    ++tally.m_nConverted;
    ++tally.m_aSteps[page.m_nStep & 7];
    return true;
}

bool ConvertPageFile(CPageConverter& converter, std::string&& html, const std::string& input,
                     time_t mtime, const SCrawlTarget& target, SCrawlTally& tally)
{
    tally.m_nBytesIn += html.size();
    ++tally.m_nRead;
    SPageSource source;
    source.m_strUrl = input;
    source.m_strDate = FileDate(mtime);
    return BeginCrawlOutput(target, tally) && WritePage(converter, std::move(html), "", source, target, tally);
}

namespace {

// What one record of a WARC file comes to, made by ProcessRecord (on a
// worker where there are several) and applied in the file's order.
struct SRecordResult {
    enum EKind { PAGE, SKIPPED, FAULT } m_nKind = SKIPPED;
    int m_nSkip = SKIP_OTHER;        // SKIPPED: the kind it is counted under
    uint64_t m_nOffset = 0;          // FAULT: the record's offset
    std::string m_strFault;          // FAULT: the fault in words
    std::string m_strBytes;          // PAGE: the bytes its record writes (a gzip member for WET .gz)
    EDetectStep m_nStep = DETECT_STEP_FALLBACK;  // PAGE: the step that chose its encoding
};

SRecordResult Fault(uint64_t offset, std::string what)
{
    SRecordResult result;
    result.m_nKind = SRecordResult::FAULT;
    result.m_nOffset = offset;
    result.m_strFault = std::move(what);
    return result;
}

SRecordResult Skipped(int kind)
{
    SRecordResult result;
    result.m_nSkip = kind;
    return result;
}

// The page a record holds, if any, converted into its output bytes.
SRecordResult ProcessRecord(SWarcRecord& record, CPageConverter& converter, const SCrawlTarget& target)
{
    const std::string type = record.Field("WARC-Type");
    std::string body;
    size_t bodyStart = 0;  // where the page begins in body
    std::string charset;
    if (StrICmp(type.c_str(), "response") == 0) {
        SHttpResponse response;
        std::string error;
        if (!ParseHttpResponse(std::move(record.m_strBlock), response, error))
            return Fault(record.m_nOffset, error);
        if (response.m_nStatus < 200 || response.m_nStatus > 299)
            return Skipped(SKIP_STATUS);
        const std::string contentType = response.Field("Content-Type");
        const std::string media = MediaTypeOf(contentType);
        if (media.empty() ? !SniffsAsHtml(response.Body()) : !IsHtmlType(media))
            return Skipped(SKIP_TYPE);
        charset = CharsetOf(contentType);
        body = std::move(response.m_strBody);
        bodyStart = response.m_nBodyStart;
    } else if (StrICmp(type.c_str(), "resource") == 0) {
        const std::string contentType = record.Field("Content-Type");
        if (!IsHtmlType(MediaTypeOf(contentType)))
            return Skipped(SKIP_TYPE);
        charset = CharsetOf(contentType);
        body = std::move(record.m_strBlock);
    } else {
        return Skipped(SkipKindOf(type));
    }
    // A charset that the encodings table does not know leaves the choice to
    // the page.
    SEncoding known;
    if (!charset.empty() && !LookUpInputLabel(charset, known))
        charset.clear();
    SPageSource source;
    source.m_strUrl = record.Field("WARC-Target-URI");
    // Some writers put the address in angle brackets, as an early draft of
    // the format had it.
    if (source.m_strUrl.size() >= 2 && source.m_strUrl.front() == '<' && source.m_strUrl.back() == '>')
        source.m_strUrl = source.m_strUrl.substr(1, source.m_strUrl.size() - 2);
    source.m_strDate = record.Field("WARC-Date");
    source.m_strRecordId = record.Field("WARC-Record-ID");
    SConvertedPage page;
    if (!converter.Convert(std::move(body), source.m_strUrl, charset, page, target.m_nFormat != FORMAT_TEXT,
                           bodyStart))
        return Fault(record.m_nOffset, "the page could not be converted");
    SRecordResult result;
    result.m_nKind = SRecordResult::PAGE;
    result.m_nStep = page.m_nStep;
    result.m_strBytes = RecordBytes(source, page, target);
    std::string().swap(page.m_strText);
    if (target.m_bGzip) {
        result.m_strBytes = GzipMember(result.m_strBytes);
        if (result.m_strBytes.empty())
            return Fault(record.m_nOffset, "the page could not be compressed");
    }
    return result;
}

// The records of a file converted on nThreads workers while the next ones
// are read: at most RECORDS_IN_FLIGHT_PER_THREAD records a worker are read
// ahead, and the results are handed back in the file's order.
class CRecordPool {
public:
    CRecordPool(unsigned nThreads, const COptions& options, const SCrawlTarget& target) : m_target(target)
    {
        m_nLimit = size_t(nThreads) * RECORDS_IN_FLIGHT_PER_THREAD;
        for (unsigned i = 0; i < nThreads; ++i) {
            m_converters.push_back(std::make_unique<CPageConverter>());
            m_converters.back()->SetOptions(options);
        }
        for (unsigned i = 0; i < nThreads; ++i)
            m_threads.emplace_back([this, i] { Work(*m_converters[i]); });
    }
    ~CRecordPool()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_bEnd = true;
        }
        m_workSignal.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    // Whether a record of `bytes` may be queued now: fewer than the limit
    // are read and not handed back, and their blocks leave room for it (a
    // record of any size may go when none is out).
    bool HasRoom(size_t bytes)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_nNext == m_nFirst ||
               (m_nNext - m_nFirst < m_nLimit && m_nBytes + bytes <= BYTES_IN_FLIGHT_MAX);
    }
    // Queues the record (the caller has made sure there is room), or a
    // result made already, a fault of the file.
    void Put(SWarcRecord&& record)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_nBytes += record.m_strBlock.size();
        m_sizes.emplace(m_nNext, record.m_strBlock.size());
        m_queue.push_back({m_nNext++, std::move(record)});
        m_workSignal.notify_one();
    }
    void PutResult(SRecordResult&& result)
    {
        std::lock_guard<std::mutex> hold(m_lock);
        m_done.emplace(m_nNext++, std::move(result));
    }
    // The next result in the file's order: false when none is queued. With
    // bWait it waits for one that is being made.
    bool Take(SRecordResult& result, bool bWait)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        if (m_nFirst == m_nNext)
            return false;
        if (bWait)
            m_doneSignal.wait(hold, [this] { return m_done.count(m_nFirst) != 0; });
        auto it = m_done.find(m_nFirst);
        if (it == m_done.end())
            return false;
        result = std::move(it->second);
        m_done.erase(it);
        auto size = m_sizes.find(m_nFirst);
        if (size != m_sizes.end()) {
            m_nBytes -= size->second;
            m_sizes.erase(size);
        }
        ++m_nFirst;
        return true;
    }

private:
    static constexpr size_t RECORDS_IN_FLIGHT_PER_THREAD = 4;
    // The bytes of the records read and not handed back, at most (beyond
    // a single record): memory stays within the largest record and this.
    static constexpr size_t BYTES_IN_FLIGHT_MAX = size_t(16) * 1024 * 1024;

    void Work(CPageConverter& converter)
    {
        for (;;) {
            std::pair<uint64_t, SWarcRecord> item;
            {
                std::unique_lock<std::mutex> hold(m_lock);
                m_workSignal.wait(hold, [this] { return m_bEnd || !m_queue.empty(); });
                if (m_queue.empty())
                    return;
                item = std::move(m_queue.front());
                m_queue.pop_front();
            }
            SRecordResult result = ProcessRecord(item.second, converter, m_target);
            std::lock_guard<std::mutex> hold(m_lock);
            m_done.emplace(item.first, std::move(result));
            m_doneSignal.notify_all();
        }
    }

    const SCrawlTarget& m_target;
    std::vector<std::unique_ptr<CPageConverter>> m_converters;  // one a worker
    std::vector<std::thread> m_threads;
    std::mutex m_lock;
    std::condition_variable m_workSignal;   // a record is queued, or the end
    std::condition_variable m_doneSignal;   // a result is made
    std::deque<std::pair<uint64_t, SWarcRecord>> m_queue;  // records to convert, with their numbers
    std::map<uint64_t, SRecordResult> m_done;  // results made, by number
    std::map<uint64_t, size_t> m_sizes;     // the block sizes of the records queued, by number
    size_t m_nBytes = 0;                    // their sum
    uint64_t m_nNext = 0;                   // the number the next record gets
    uint64_t m_nFirst = 0;                  // the number of the next result to hand back
    size_t m_nLimit = 1;                    // records read and not handed back, at most
    bool m_bEnd = false;                    // the workers are to end once the queue is empty
};

}  // namespace

bool ConvertWarc(CPageConverter& converter, int fd, std::string head, const std::string& input,
                 const SCrawlTarget& target, SCrawlTally& tally, unsigned nThreads)
{
    // The copies of a large record (its block, body, text and JSON) are
    // mapped and given back when freed, so that the workers' heaps do not
    // keep the room of the largest records each of them has seen.
    static std::once_flag s_mapLarge;
    // Fixing the threshold also fixes how much free room a heap keeps
    // before it is given back, which is set so that the pages' smaller
    // copies do not grow and shrink the heaps at every record.
    std::call_once(s_mapLarge, [] {
        mallopt(M_MMAP_THRESHOLD, int(LARGE_BLOCK_BYTES));
        mallopt(M_TRIM_THRESHOLD, int(4 * LARGE_BLOCK_BYTES));
    });
    if (!BeginCrawlOutput(target, tally))
        return false;
    CWarcReader reader(fd, std::move(head));
    uint64_t nFaults = 0;
    // A result in the file's order: counted, reported, written. False when
    // the output cannot be written.
    auto apply = [&](SRecordResult& result) {
        switch (result.m_nKind) {
        case SRecordResult::SKIPPED:
            ++tally.m_aSkipped[result.m_nSkip];
            return true;
        case SRecordResult::FAULT:
            ++tally.m_nFailed;
            if (++nFaults <= FAULT_REPORTS_MAX)
                target.m_report(input, result.m_nOffset, result.m_strFault);
            return true;
        case SRecordResult::PAGE:
            break;
        }
        if (!result.m_strBytes.empty() &&
            target.m_pOutput->WriteBytes(result.m_strBytes.data(), result.m_strBytes.size()) !=
                result.m_strBytes.size())
            return false;
        tally.m_nBytesOut += result.m_strBytes.size();
        ++tally.m_nConverted;
        ++tally.m_aSteps[result.m_nStep & 7];
        return !target.m_pOutput->WriteFailed();
    };
    std::unique_ptr<CRecordPool> pool;
    if (nThreads > 1)
        pool = std::make_unique<CRecordPool>(nThreads, converter.Options(), target);
    SWarcRecord record;
    uint64_t offset = 0;
    std::string message;
    bool ok = true;
    SRecordResult result;
    for (;;) {
        if (StopRequested()) {
            ok = false;
            break;
        }
        const EWarcRead read = reader.Next(record, offset, message);
        if (read == WARC_READ_END)
            break;
        ++tally.m_nRead;
        if (!pool) {
            // The last record's bytes go before the next one is made.
            result = SRecordResult();
            result = read == WARC_READ_FAULT ? Fault(offset, message) : ProcessRecord(record, converter, target);
            if (StopRequested()) {
                ok = false;
                break;
            }
            if (!apply(result)) {
                ok = false;
                break;
            }
            continue;
        }
        // The results made so far go out before the next record is queued;
        // while there is no room for it, the oldest is waited for.
        const size_t size = read == WARC_READ_FAULT ? 0 : record.m_strBlock.size();
        for (bool bWait = false;; bWait = true) {
            while (pool->Take(result, bWait)) {
                bWait = false;
                if (!apply(result)) {
                    ok = false;
                    break;
                }
            }
            if (!ok || pool->HasRoom(size))
                break;
        }
        if (!ok)
            break;
        result = SRecordResult();
        if (read == WARC_READ_FAULT)
            pool->PutResult(Fault(offset, message));
        else
            pool->Put(std::move(record));
    }
    while (ok && pool && pool->Take(result, true)) {
        if (StopRequested() || !apply(result))
            ok = false;
    }
    pool.reset();
    if (nFaults > FAULT_REPORTS_MAX && target.m_reportMore)
        target.m_reportMore(input, nFaults - FAULT_REPORTS_MAX);
    tally.m_nBytesIn += reader.FileBytes();
    return ok && !StopRequested() && !target.m_pOutput->WriteFailed();
}
