// The filter form: standard input converted to standard output, and a write
// failure reported.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "batch/FilterConversion.h"

namespace {

// Runs the filter form in a child process with the given standard input;
// returns its exit status, its standard output and its standard error.
int RunFilter(const std::string& input, const COptions& options, std::string& out,
              std::string& err)
{
    char inPath[] = "/tmp/pelto_filter_in_XXXXXX";
    char outPath[] = "/tmp/pelto_filter_out_XXXXXX";
    char errPath[] = "/tmp/pelto_filter_err_XXXXXX";
    const int inFd = mkstemp(inPath);
    const int outFd = mkstemp(outPath);
    const int errFd = mkstemp(errPath);
    if (inFd < 0 || outFd < 0 || errFd < 0)
        return -1;
    if (write(inFd, input.data(), input.size()) != ssize_t(input.size()))
        return -1;
    lseek(inFd, 0, SEEK_SET);
    const pid_t pid = fork();
    if (pid == 0) {
        dup2(inFd, 0);
        dup2(outFd, 1);
        dup2(errFd, 2);
        _exit(ConvertStandardStreams(options));
    }
    int status = -1;
    waitpid(pid, &status, 0);
    const auto slurp = [](const char* path) {
        std::string text;
        const int fd = open(path, O_RDONLY);
        char buffer[4096];
        for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;)
            text.append(buffer, size_t(n));
        if (fd >= 0)
            close(fd);
        return text;
    };
    out = slurp(outPath);
    err = slurp(errPath);
    close(inFd);
    close(outFd);
    close(errFd);
    unlink(inPath);
    unlink(outPath);
    unlink(errPath);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

TEST(FilterForm, ConvertsStandardInputWithTheOptions)
{
    COptions options;
    options.m_nPageWidth = 4;
    options.m_bComment = true;
    std::string out, err;
    EXPECT_EQ(RunFilter("<p>a<!--c--><hr>", options, out, err), 0);
    EXPECT_EQ(out, "a<!--c-->\r\n----\r\n");
    EXPECT_EQ(err, "");

    options = COptions();
    options.m_bScriptString = false;
    EXPECT_EQ(RunFilter("x<script>\"s\"</script>", options, out, err), 0);
    EXPECT_EQ(out, "x\r\n");
}

// The filter's job takes the options a batch's jobs take, the layout and
// ruby choice among them; an all-ASCII page under the HTML5 doctype comes
// out in the Unicode mode whatever the layout.
TEST(FilterForm, TakesTheOptionsOfABatch)
{
    for (int nLayout : {LAYOUT_AUTO, LAYOUT_CLASSIC, LAYOUT_HTML5}) {
        COptions options;
        options.m_nLayout = nLayout;
        std::string out, err;
        EXPECT_EQ(RunFilter("<!DOCTYPE html><p>&eacute;&#x2014;", options, out, err), 0) << nLayout;
        EXPECT_EQ(out, "\xC3\xA9\xE2\x80\x94\r\n") << nLayout;
        EXPECT_EQ(err, "");
    }
    COptions options;
    options.m_bLfLineEnds = true;
    options.m_strOutputEncoding = "utf-8";
    std::string out, err;
    EXPECT_EQ(RunFilter("<p>&#x2014;<br>a", options, out, err), 0);
    EXPECT_EQ(out, "\xE2\x80\x95\na\n");
}

TEST(FilterForm, WriteFailureIsReported)
{
    const pid_t pid = fork();
    if (pid == 0) {
        const int in = open("/dev/null", O_RDONLY);
        const int full = open("/dev/full", O_WRONLY);
        const int null = open("/dev/null", O_WRONLY);
        if (in < 0 || full < 0 || null < 0)
            _exit(99);
        dup2(in, 0);
        dup2(full, 1);
        dup2(null, 2);
        // An empty input writes nothing; a page with text must fail.
        _exit(ConvertStandardStreams(COptions()) == 0 ? 10 : 20);
    }
    int status = -1;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 10);

    std::string out, err;
    COptions options;
    // Output to /dev/full through a child whose standard output is that device.
    const pid_t pid2 = fork();
    if (pid2 == 0) {
        char inPath[] = "/tmp/pelto_filter_full_XXXXXX";
        const int in = mkstemp(inPath);
        if (in < 0 || write(in, "text", 4) != 4)
            _exit(99);
        lseek(in, 0, SEEK_SET);
        unlink(inPath);
        const int full = open("/dev/full", O_WRONLY);
        const int null = open("/dev/null", O_WRONLY);
        dup2(in, 0);
        dup2(full, 1);
        dup2(null, 2);
        _exit(ConvertStandardStreams(options));
    }
    waitpid(pid2, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
}
