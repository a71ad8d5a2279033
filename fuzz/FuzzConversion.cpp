// libFuzzer target for the whole conversion: the first byte of an input
// chooses the options, the rest is the HTML. The HTML is handed to the engine
// through CTextFile (a memory file or a pipe, as standard input would be), the
// text is collected in a memory file and checked for what must hold for any
// input whatever; a violation traps.
//
// The option byte:
//   bits 0-3  page width, from kPageWidths
//   bit 4     comments are written
//   bit 5     script strings are dropped
//   bit 6     the HTML arrives through a pipe instead of a memory file
//   bit 7     the job converts the page three times; the second and third
//             results must be the same bytes (Reset forgets everything that
//             matters between files)
//
// The second byte chooses the encodings and the layout:
//   bits 0-1  the input: detected (0 and 3), Shift_JIS (1) or UTF-8 (2)
//   bit 2     the output is written in UTF-8 whatever the mode
//   bit 3     the page is converted in the HTML5 layout (else the classic one)
//   bit 4     ruby annotations are written in parentheses (HTML5 layout)
//   bits 5-6  links: their text alone (0 and 3), with the target inline (1)
//             or numbered (2) (HTML5 layout)
//   bit 7     images' alt text is written (HTML5 layout)
// Text in UTF-8 (the Unicode mode's own output, or any output written in
// UTF-8) must be valid UTF-8.
//
// Every page is also converted by the plain byte-by-byte loop of the tests
// (tests/engine/PlainConversion.cpp) with a fresh job and the same options;
// its text must be the same bytes as the engine's.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "engine/ConversionJob.h"
#include "encoding/Utf8Text.h"
#include "fileio/TextFile.h"
#include "engine/PlainConversion.h"

namespace {

// Widths a user can set, the odd ones included: 0 and negative (a number
// above 2^31 typed into the dialog) write no rule and no pad; 100000 makes
// rules and pads far longer than any line buffer.
constexpr int32_t kPageWidths[16] = {
    78, 78, 0, 1, 2, 3, 4, 40, 78, 80, 200, -1, 78, INT32_MIN, 5, 100000,
};

// Longest page converted with a huge width.
constexpr size_t kHugeWidthPageLimit = 512;

constexpr unsigned OPT_COMMENTS = 0x10;
constexpr unsigned OPT_NO_SCRIPT_STRINGS = 0x20;
constexpr unsigned OPT_PIPE = 0x40;
constexpr unsigned OPT_REPEAT = 0x80;

const char* const kInputEncodings[4] = {"auto", "shift_jis", "utf-8", "auto"};
constexpr unsigned ENC_OUTPUT_UTF8 = 0x04;
constexpr unsigned ENC_LAYOUT_HTML5 = 0x08;
constexpr unsigned ENC_RUBY_PAREN = 0x10;
constexpr int kLinks[4] = {LINKS_NONE, LINKS_INLINE, LINKS_REFS, LINKS_NONE};
constexpr unsigned ENC_IMAGES_ALT = 0x80;

// Output file flags of the filter form (standard output).
constexpr uint32_t kOutputFlags = TF_WRITE | TF_TEXT;

[[noreturn]] void Fail(const char* what)
{
    fprintf(stderr, "pelto_fuzz: %s\n", what);
    __builtin_trap();
}

int MakeMemFile(const char* name)
{
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0) {
        perror("memfd_create");
        abort();
    }
    return fd;
}

// Memory files kept for the whole run; each conversion empties them first.
int InputFile()
{
    static int fd = MakeMemFile("pelto-fuzz-in");
    return fd;
}

int OutputFile()
{
    static int fd = MakeMemFile("pelto-fuzz-out");
    return fd;
}

void WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            perror("write");
            abort();
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
}

// A descriptor from which the HTML can be read to its end. The caller hands
// it to CTextFile, which closes it.
int OpenHtml(const uint8_t* html, size_t size, bool pipeInput)
{
    if (pipeInput) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) {
            perror("pipe2");
            abort();
        }
        // The fuzzer's inputs are far below a pipe's capacity, so writing
        // everything before the reader starts does not block.
        if (size > 0)
            WriteAll(fds[1], html, size);
        close(fds[1]);
        return fds[0];
    }
    int fd = InputFile();
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) {
        perror("input memfd");
        abort();
    }
    if (size > 0)
        WriteAll(fd, html, size);
    if (lseek(fd, 0, SEEK_SET) != 0) {
        perror("lseek");
        abort();
    }
    return dup(fd);
}

// Converts the HTML with the job's options into text. When repeat is set,
// the same job converts the page three times and the last result is
// returned after comparing it with the second.
std::string Convert(CConversionJob& job, const uint8_t* html, size_t size, bool pipeInput, bool bPlain = false)
{
    int out = OutputFile();
    if (ftruncate(out, 0) != 0 || lseek(out, 0, SEEK_SET) != 0) {
        perror("output memfd");
        abort();
    }
    int outDup = dup(out);
    int in = OpenHtml(html, size, pipeInput);
    if (in < 0 || outDup < 0) {
        perror("dup");
        abort();
    }
    if (!job.m_input.Attach(in, TF_OPEN_INPUT, "-"))
        Fail("the HTML could not be attached for reading");
    if (!job.m_output.Attach(outDup, kOutputFlags, "-"))
        Fail("the memory file could not be attached for writing");

    job.Reset();
    if (bPlain)
        ConvertOpenFilesPlain(job);
    else
        job.ConvertOpenFiles();
    job.m_output.Close();
    job.m_input.Close();
    if (job.m_output.WriteFailed())
        Fail("a write to the memory file was reported as failed");

    struct stat st;
    if (fstat(out, &st) != 0) {
        perror("fstat");
        abort();
    }
    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = pread(out, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n <= 0) {
            perror("pread");
            abort();
        }
        done += static_cast<size_t>(n);
    }
    return text;
}

bool IsLead(unsigned char c)
{
    return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFE);
}

// Checks what holds for the text of any page with any options.
void CheckText(const std::string& text, const uint8_t* html, size_t size, bool bUtf8)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();

    if (size == 0 && n != 0)
        Fail("an empty page gave text");

    // Control bytes other than TAB reach the text only from numeric
    // references (&#13; is a CR, &#1; a control byte) and as the second byte
    // of a double-byte character, which may be any byte but a line end or
    // zero. A CR that does not end a line can only come from a reference.
    size_t references = 0;
    bool leadBytes = false;
    for (size_t i = 0; i < size; ++i) {
        if (html[i] == '&' && i + 1 < size && html[i + 1] == '#')
            ++references;
        if (html[i] >= 0x80 && (html[i] <= 0x9F || html[i] >= 0xE0))
            leadBytes = true;
    }

    size_t looseCr = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = p[i];
        if (c == 0)
            Fail("a zero byte reached the text");
        if (c == '\n') {
            if (i == 0 || p[i - 1] != '\r')
                Fail("a line feed without a carriage return before it");
        } else if (c == '\r') {
            if (i + 1 >= n || p[i + 1] != '\n')
                ++looseCr;
        } else if (c < 0x20 && c != '\t' && references == 0 && !leadBytes) {
            Fail("a control byte reached the text from a page without references or double-byte text");
        }
    }
    if (looseCr > references)
        Fail("a carriage return that does not end a line");

    // UTF-8 text is valid throughout: ill-formed input became U+FFFD, no
    // character was split, and no marker (0xFF) survived.
    if (bUtf8) {
        uint64_t valid = 0;
        uint64_t invalid = 0;
        CountUtf8(p, n, valid, invalid);
        if (invalid != 0)
            Fail("UTF-8 text holds an ill-formed sequence");
        return;
    }

    // Line-buffer markers never reach the text: walk each line character by
    // character as the marker conversion does, and no character may start
    // with 0xFF 0xA0 or 0xFF 0xA1.
    size_t lineStart = 0;
    for (size_t i = 0; i <= n; ++i) {
        if (i < n && p[i] != '\n')
            continue;
        size_t end = (i > lineStart && p[i - 1] == '\r') ? i - 1 : i;
        size_t j = lineStart;
        while (j < end) {
            unsigned char c = p[j];
            if (c == 0xFF) {
                if (j + 1 < end && (p[j + 1] == 0xA0 || p[j + 1] == 0xA1))
                    Fail("a line-buffer marker reached the text");
                j += 1;
            } else if (IsLead(c)) {
                j += 2;
            } else {
                j += 1;
            }
        }
        lineStart = i + 1;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const unsigned options = data[0];
    const unsigned encodings = data[1];
    const uint8_t* html = data + 2;
    size_t htmlSize = size - 2;
    // The huge width turns every rule into 100 KB of text; a short page is
    // enough to cross every piece boundary, and keeps the run fast.
    if (kPageWidths[options & 0x0F] > 65536 && htmlSize > kHugeWidthPageLimit)
        htmlSize = kHugeWidthPageLimit;
    const bool pipeInput = (options & OPT_PIPE) != 0;

    const bool bUtf8Output = (encodings & ENC_OUTPUT_UTF8) != 0;
    auto newJob = [&] {
        auto job = std::make_unique<CConversionJob>();
        job->m_nPageWidth = kPageWidths[options & 0x0F];
        job->m_bComment = (options & OPT_COMMENTS) != 0;
        job->m_bScriptString = (options & OPT_NO_SCRIPT_STRINGS) == 0;
        job->m_strEncoding = kInputEncodings[encodings & 0x03];
        if (bUtf8Output)
            job->m_strOutputEncoding = "utf-8";
        job->m_nLayout = (encodings & ENC_LAYOUT_HTML5) ? LAYOUT_HTML5 : LAYOUT_CLASSIC;
        job->m_nRuby = (encodings & ENC_RUBY_PAREN) ? RUBY_PAREN : RUBY_BASE;
        job->m_nLinks = kLinks[(encodings >> 5) & 0x03];
        job->m_nImages = (encodings & ENC_IMAGES_ALT) ? IMAGES_ALT : IMAGES_NONE;
        return job;
    };
    auto job = newJob();

    std::string text = Convert(*job, html, htmlSize, pipeInput);
    CheckText(text, html, htmlSize, bUtf8Output || job->m_bUnicode);
    auto plainJob = newJob();
    if (Convert(*plainJob, html, htmlSize, pipeInput, true) != text)
        Fail("the engine's loop and the plain byte-by-byte loop gave different text");

    if (options & OPT_REPEAT) {
        // The first conversion may end with a double-byte character, which
        // the job carries into the next file on purpose; from the second
        // conversion on, that carry is the same every time.
        std::string second = Convert(*job, html, htmlSize, pipeInput);
        std::string third = Convert(*job, html, htmlSize, pipeInput);
        if (second != third)
            Fail("the same page converted twice after Reset gave different text");
    }
    return 0;
}
