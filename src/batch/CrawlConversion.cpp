// The record loop of a crawl file: which records are pages, how each is
// converted and written, and the counts of the run.

#include "batch/CrawlConversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>

#include "batch/HttpMessage.h"
#include "batch/PageRecords.h"
#include "batch/StringTable.h"
#include "batch/WindowServices.h"
#include "encoding/AsciiText.h"
#include "fileio/WarcReader.h"
#include "platform/StopRequest.h"

namespace {

std::mutex s_tallyLock;
SCrawlTally s_tally;

bool IsHtmlType(const std::string& mediaType)
{
    return mediaType == "text/html" || mediaType == "application/xhtml+xml";
}

// A body without a Content-Type is a page when it begins, after blanks, as
// HTML does.
bool SniffsAsHtml(const std::string& body)
{
    size_t p = 0;
    if (body.compare(0, 3, "\xEF\xBB\xBF") == 0)
        p = 3;
    while (p < body.size() && (body[p] == ' ' || body[p] == '\t' || body[p] == '\n' || body[p] == '\r' ||
                               body[p] == '\f'))
        ++p;
    static const char* const STARTS[] = {"<!doctype html", "<html", "<head", "<body", "<title", "<!--", "<meta", "<p"};
    for (const char* start : STARTS) {
        const size_t n = std::strlen(start);
        if (body.size() - p >= n && StrNICmp(body.c_str() + p, start, n) == 0)
            return true;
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

bool WritePage(CPageConverter& converter, std::string&& html, const std::string& charset,
               const SPageSource& source, const SCrawlTarget& target, SCrawlTally& tally)
{
    SConvertedPage page;
    if (!converter.Convert(std::move(html), source.m_strUrl, charset, page, target.m_nFormat != FORMAT_TEXT)) {
        ++tally.m_nFailed;
        return false;
    }
    std::string bytes;
    if (target.m_nFormat == FORMAT_JSONL)
        bytes = JsonLine(source, page);
    else if (target.m_nFormat == FORMAT_WET)
        bytes = WetConversionRecord(source, page);
    else
        bytes = page.m_strText;
    if (!WriteOut(target, bytes, tally)) {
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

bool ConvertWarc(CPageConverter& converter, int fd, std::string head, const std::string& input,
                 const SCrawlTarget& target, SCrawlTally& tally)
{
    if (!BeginCrawlOutput(target, tally))
        return false;
    CWarcReader reader(fd, std::move(head));
    SWarcRecord record;
    uint64_t offset = 0;
    std::string message;
    auto report = [&](uint64_t at, const std::string& what) {
        ++tally.m_nFailed;
        target.m_report(input, at, what);
    };
    bool ok = true;
    for (;;) {
        if (StopRequested()) {
            ok = false;
            break;
        }
        const EWarcRead read = reader.Next(record, offset, message);
        if (read == WARC_READ_END)
            break;
        ++tally.m_nRead;
        if (read == WARC_READ_FAULT) {
            report(offset, message);
            continue;
        }
        const std::string type = record.Field("WARC-Type");
        std::string body;
        std::string charset;
        if (StrICmp(type.c_str(), "response") == 0) {
            SHttpResponse response;
            std::string error;
            if (!ParseHttpResponse(record.m_strBlock, response, error)) {
                report(record.m_nOffset, error);
                continue;
            }
            if (response.m_nStatus < 200 || response.m_nStatus > 299) {
                ++tally.m_aSkipped[SKIP_STATUS];
                continue;
            }
            const std::string contentType = response.Field("Content-Type");
            const std::string media = MediaTypeOf(contentType);
            if (media.empty() ? !SniffsAsHtml(response.m_strBody) : !IsHtmlType(media)) {
                ++tally.m_aSkipped[SKIP_TYPE];
                continue;
            }
            charset = CharsetOf(contentType);
            body = std::move(response.m_strBody);
        } else if (StrICmp(type.c_str(), "resource") == 0) {
            const std::string contentType = record.Field("Content-Type");
            if (!IsHtmlType(MediaTypeOf(contentType))) {
                ++tally.m_aSkipped[SKIP_TYPE];
                continue;
            }
            charset = CharsetOf(contentType);
            body = std::move(record.m_strBlock);
        } else {
            ++tally.m_aSkipped[SkipKindOf(type)];
            continue;
        }
        // A charset that the encodings table does not know leaves the
        // choice to the page.
        SEncoding known;
        if (!charset.empty() && !LookUpInputLabel(charset, known))
            charset.clear();
        SPageSource source;
        source.m_strUrl = record.Field("WARC-Target-URI");
        // Some writers put the address in angle brackets, as an early draft
        // of the format had it.
        if (source.m_strUrl.size() >= 2 && source.m_strUrl.front() == '<' && source.m_strUrl.back() == '>')
            source.m_strUrl = source.m_strUrl.substr(1, source.m_strUrl.size() - 2);
        source.m_strDate = record.Field("WARC-Date");
        source.m_strRecordId = record.Field("WARC-Record-ID");
        if (!WritePage(converter, std::move(body), charset, source, target, tally)) {
            if (StopRequested() || target.m_pOutput->WriteFailed()) {
                ok = false;
                break;
            }
            report(record.m_nOffset, "the page could not be converted");
            --tally.m_nFailed;  // counted once, by the report
        }
    }
    tally.m_nBytesIn += reader.FileBytes();
    return ok && !target.m_pOutput->WriteFailed();
}
