/*
 * Runs a conversion job over an HTML byte string and hands back what came out. The page goes into
 * a temporary file, the job is reset, its input and output are opened, and the conversion runs
 * between them. One path reads the output back from a second temporary file; the other sends it
 * through a pipe to a thread that counts the bytes and keeps just both ends, so huge outputs need
 * little memory.
 */
#include "EngineTestUtil.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace {

// A temporary file that is removed again when the helper ends.
struct STempFile {
    std::string m_strPath;
    STempFile()
    {
        const char* dir = std::getenv("TMPDIR");
        // An empty TMPDIR counts as unset.
        std::string pattern = std::string(dir && *dir ? dir : "/tmp") + "/pelto_engine_XXXXXX";
        int fd = mkstemp(pattern.data());
        if (fd >= 0)
            close(fd);
        // mkstemp has replaced the Xs in place, so the path is taken after the call.
        m_strPath = pattern;
    }
    ~STempFile() { unlink(m_strPath.c_str()); }
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void ApplyOptions(CConversionJob& job, const SConvertOptions& options)
{
    job.m_nPageWidth = options.m_nPageWidth;
    job.m_bScriptString = options.m_bScriptString;
    job.m_bComment = options.m_bComment;
    job.m_strEncoding = options.m_strEncoding;
    job.m_strOutputEncoding = options.m_strOutputEncoding;
    job.m_bLfLineEnds = options.m_bLfLineEnds;
    job.m_nLayout = options.m_nLayout;
    job.m_nRuby = options.m_nRuby;
    job.m_bKeepHidden = options.m_bKeepHidden;
    job.m_nLinks = options.m_nLinks;
    job.m_nImages = options.m_nImages;
    job.m_nContent = options.m_nContent;
}

}  // namespace

std::string ConvertWithJob(CConversionJob& job, const std::string& html)
{
    STempFile input;
    STempFile output;
    {
        // The inner block closes the stream, which flushes the page to disk before the job opens
        // it.
        std::ofstream out(input.m_strPath, std::ios::binary | std::ios::trunc);
        out.write(html.data(), std::streamsize(html.size()));
    }
    job.Reset();
    if (!job.m_input.Open(input.m_strPath.c_str(), TF_OPEN_INPUT))
        return "<input not opened>";
    if (!job.m_output.Open(output.m_strPath.c_str(), TF_OPEN_OUTPUT)) {
        job.m_input.Close();
        return "<output not opened>";
    }
    job.ConvertOpenFiles();
    job.m_output.Close();
    job.m_input.Close();
    if (job.m_output.WriteFailed())
        return "<write failed>";
    return ReadAll(output.m_strPath);
}

std::string ConvertHtml(const std::string& html, const SConvertOptions& options)
{
    CConversionJob job;
    ApplyOptions(job, options);
    return ConvertWithJob(job, html);
}

uint64_t ConvertCounting(const std::string& html, const SConvertOptions& options,
                         std::string* first, std::string* last)
{
    STempFile input;
    {
        std::ofstream out(input.m_strPath, std::ios::binary | std::ios::trunc);
        out.write(html.data(), std::streamsize(html.size()));
    }
    int fds[2];
    if (pipe(fds) != 0)
        return 0;
    uint64_t count = 0;
    std::string head;
    std::string tail;
    // The reader must run before the conversion starts: a pipe holds a limited amount, and a
    // writer with nobody reading would block.
    std::thread reader([&] {
        char buffer[65536];
        for (;;) {
            const ssize_t n = read(fds[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            count += uint64_t(n);
            // Reads of 40 and then 100 bytes give head 40 + 24 bytes, while tail grows to 140 and
            // drops its first 76.
            if (head.size() < 64)
                head.append(buffer, std::min<size_t>(size_t(n), 64 - head.size()));
            tail.append(buffer, size_t(n));
            if (tail.size() > 64)
                tail.erase(0, tail.size() - 64);
        }
        close(fds[0]);
    });
    {
        CConversionJob job;
        ApplyOptions(job, options);
        job.Reset();
        // The reader ends when the pipe's write end is closed, so a failed attach closes it here;
        // otherwise the join below would wait forever.
        if (!job.m_output.Attach(fds[1], TF_WRITE | TF_TEXT, "pipe"))
            close(fds[1]);
        else if (job.m_input.Open(input.m_strPath.c_str(), TF_OPEN_INPUT))
            job.ConvertOpenFiles();
        job.m_output.Close();
        job.m_input.Close();
    }
    // The thread fills count, head and tail without a lock, so they are read only after the join.
    reader.join();
    if (first)
        *first = head;
    if (last)
        *last = tail;
    return count;
}
