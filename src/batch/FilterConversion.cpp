// The filter form: one job converts standard input to standard output.

#include "batch/FilterConversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "batch/BatchRunner.h"
#include "batch/CrawlConversion.h"
#include "batch/StringTable.h"
#include "batch/UserTexts.h"
#include "batch/WindowServices.h"
#include "engine/ConversionJob.h"

namespace {

// The bytes a WARC file is known by at most: a gzip member's header and the
// start of what it inflates to.
constexpr size_t HEAD_SIZE = 512;

// Reads up to HEAD_SIZE bytes from fd into head, fewer only at its end.
// False when the read fails.
bool ReadHead(int fd, std::string& head)
{
    head.resize(HEAD_SIZE);
    size_t got = 0;
    while (got < HEAD_SIZE) {
        const ssize_t n = read(fd, head.data() + got, HEAD_SIZE - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            break;
        got += size_t(n);
    }
    head.resize(got);
    return true;
}

}  // namespace

int ConvertStandardStreams(const COptions& options)
{
    CConversionJob job;
    // The conversion options, as a batch's engine takes them; the filter
    // names no output and asks nothing.
    ApplyConversionOptions(job, options);

    // The first bytes tell a WARC file, which is read as a stream of
    // records; anything else is loaded whole, those bytes first.
    std::string head;
    const bool bRead = ReadHead(0, head);
    const bool bWarc = bRead && IsWarcHead(head);
    if (!bRead || (!bWarc && !job.m_input.Attach(0, TF_OPEN_INPUT, "-"))) {
        std::fprintf(stderr, "%s\n", UserText(IDS_CANNOT_READ_STDIN, UserLanguage()).c_str());
        return 1;
    }
    if (!job.m_output.Attach(1, TF_WRITE | TF_TEXT, "-")) {
        job.m_input.Close();
        std::fprintf(stderr, "%s\n", UserText(IDS_CANNOT_WRITE_STDOUT, UserLanguage()).c_str());
        return 1;
    }
    if (!bWarc && !head.empty()) {
        uint64_t size = 0;
        const unsigned char* rest = job.m_input.LoadedData(size);
        std::string text = head;
        text.append(reinterpret_cast<const char*>(rest), size_t(size));
        job.m_input.ReplaceLoaded(std::move(text));
    }
    job.Reset();
    bool bWhole = true;
    SCrawlTally tally;
    if (bWarc || options.m_nFormat != FORMAT_TEXT) {
        SCrawlTarget target;
        target.m_pOutput = &job.m_output;
        target.m_nFormat = options.m_nFormat;
        target.m_strOutputName = "-";
        target.m_report = [](const std::string& file, uint64_t offset, const std::string& fault) {
            std::fprintf(stderr, "%s\n",
                         FormatText(UserText(IDS_WARC_FAULT, UserLanguage()).c_str(), file.c_str(),
                                    static_cast<unsigned long long>(offset), fault.c_str())
                             .c_str());
        };
        target.m_reportMore = [](const std::string& file, uint64_t more) {
            std::fprintf(stderr, "%s\n",
                         FormatText(UserText(IDS_WARC_MORE_FAULTS, UserLanguage()).c_str(), file.c_str(),
                                    static_cast<unsigned long long>(more), FAULT_REPORTS_MAX)
                             .c_str());
        };
        CPageConverter converter;
        converter.SetOptions(options);
        if (bWarc) {
            const unsigned nThreads = options.m_nJobs == 0 ? AutomaticWorkerCount() : options.m_nJobs;
            bWhole = ConvertWarc(converter, 0, std::move(head), "-", target, tally, nThreads);
        } else {
            uint64_t size = 0;
            const unsigned char* data = job.m_input.LoadedData(size);
            std::string html(reinterpret_cast<const char*>(data), size_t(size));
            job.m_input.Close();
            bWhole = ConvertPageFile(converter, std::move(html), "-", time(nullptr), target, tally);
        }
        AddToCrawlTally(tally);
    } else {
        job.ConvertOpenFiles();
    }
    job.m_output.Close();
    job.m_input.Close();
    if (job.m_output.WriteFailed()) {
        std::fprintf(stderr, "%s\n", UserText(IDS_STDOUT_WRITE_FAILED, UserLanguage()).c_str());
        return 1;
    }
    return bWhole && tally.m_nFailed == 0 ? 0 : 1;
}
