// libFuzzer target for what `pelto [options] -` runs: the first four bytes of
// an input choose the command line and how the page is built, the rest is the
// HTML. The options are parsed by the program's own command-line reader, the
// page is handed to the filter form (ConvertStandardStreams) on standard
// input, as a memory file or a pipe, and the text it writes to standard
// output is collected in a memory file and checked for what must hold for
// any input whatever; a violation traps.
//
// Byte 0:
//   bits 0-3  --page-width, from kPageWidths; the second slot of 78 of
//             them (12) also asks for --content main
//   bit 4     --comments
//   bit 5     --no-script-strings
//   bit 6     the HTML arrives through a pipe instead of a memory file
//   bit 7     a batch's job (one job, reused) also converts the page three
//             times; the second and third results must be the same bytes
//             (Reset forgets everything that matters between files)
// Byte 1:
//   bits 0-3  --encoding, from kInputEncodings
//   bits 4-5  --layout: auto (0), classic (1), html5 (2), or auto with
//             --images alt and --links refs (3; --links inline where bit 6
//             is set, which then asks for no ruby)
//   bit 6     --ruby paren
//   bit 7     --line-ends lf
// Byte 2:
//   bits 0-3  --output-encoding, from kOutputEncodings
//   bits 4-7  the length of the page's tail (below)
// Byte 3 builds the page from the rest of the input: its first
// (bits 4-7) bytes are the head, written once; its last (byte 2, bits 4-7)
// bytes the tail, written once at the end; the bytes between them are
// repeated kRepeats[bits 0-3] times, up to kBuiltPageLimit bytes in all for
// a body of at most kShortBody bytes, kLongBodyPageLimit for a longer one,
// kWidePageLimit at a page width over kWidePage. A small input so stands for
// a deep nesting or a long run of one construct, and a long one stays quick.
//
// Every page is also converted by the plain byte-by-byte loop of the tests
// (tests/engine/PlainConversion.cpp) with a fresh job and the same options;
// its text must be the same bytes as the filter's. Under --content main the
// plain loop writes the whole text by the HTML5 layout instead, and every
// line of the filter's text (in the mode's own encoding) must be one of its
// lines: the main text holds nothing that is not the page's text.
//
// What holds for any page:
// - the text of an empty page is empty;
// - the text is well formed in its encoding: the mode's own (UTF-8 in the
//   Unicode mode, Shift_JIS bytes with no line-buffer marker left), or the
//   output encoding named, which iconv reads back to UTF-8 without an error;
//   ASCII output is 7-bit;
// - lines end as --line-ends says; control bytes come only from numeric
//   references or as the second byte of a double-byte character;
// - the text is within the bound the line writer states (3 bytes for each
//   byte of the page, and for every two bytes one line of the page's width
//   and 112 bytes more), with kOutputPerInputByte in place of the 3 (a
//   character another encoding lacks becomes a reference of up to ten
//   bytes) and kOutputAllowance beside it, all counted in code units of the
//   output encoding (a UTF-16 character is two bytes, ...). An input over
//   that bound is reported with its figures. The output file cannot grow
//   beyond kOutputFileLimit (the file-size limit of the process), which
//   stops a text without bound; a page whose bound lies beyond that limit
//   (rules of a wide page, repeated) is passed over when it reaches it;
// - the most heap the filter holds while it converts the page, beyond what
//   the process held before, is at most kHeapPerInputByte times the page's
//   bytes plus kHeapAllowance (counted by the allocator's hooks).

#include <fcntl.h>
#include <iconv.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sanitizer/allocator_interface.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <unordered_set>
#include <vector>

#include "app/CommandLine.h"
#include "batch/BatchRunner.h"
#include "batch/CrawlConversion.h"
#include "batch/FilterConversion.h"
#include "batch/Options.h"
#include "encoding/EncodingLabels.h"
#include "encoding/Utf8Text.h"
#include "engine/ConversionJob.h"
#include "engine/PlainConversion.h"
#include "fileio/TextFile.h"

namespace {

// --page-width values: the common ones, the ends of the range (0 and
// 10000), and two a user may type that lie above it (10001, and the
// largest 32-bit number), which the command line must refuse.
const char* const kPageWidths[16] = {
    "78", "78", "0", "1", "2", "3", "4", "40", "78", "80", "200", "4294967295", "78", "10001", "5", "10000",
};
constexpr unsigned kPageWidthLimit = 10000;
// The slot of kPageWidths that also asks for the main text alone.
constexpr unsigned kMainTextWidthSlot = 12;

// --encoding values: detection, the encodings of the table, and some that
// only the system converter knows (stateful, four-byte, seven-bit ones).
const char* const kInputEncodings[16] = {
    "auto", "shift_jis", "utf-8", "auto", "euc-jp", "utf-16le", "utf-16be", "UTF-7",
    "UCS-4LE", "iso-8859-1", "auto", "utf-16", "ISO-2022-JP", "GB18030", "UTF-32BE", "auto",
};

// --output-encoding values: the mode's own (auto), and every kind of
// output encoding.
const char* const kOutputEncodings[16] = {
    "auto", "auto", "utf-8", "auto", "ascii", "euc-jp", "utf-16le", "utf-16be",
    "shift_jis", "iso-8859-1", "UTF-7", "UCS-4LE", "ISO-2022-JP", "auto", "utf-8", "GB18030",
};

// How many times the body of a page is repeated: 14,000 `<ul><li>x` nest
// lists deeper than any line buffer; 1,500,000 `&#` behind `<script>"` would
// make a 3 MB script string, and make one of the page limit (1 MiB, so that
// a page in a slow but linear path, a fault in every character, still
// converts within the run's time-out under the sanitizers).
constexpr size_t kRepeats[16] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 64, 1000, 14000, 20000, 50000, 100000, 1500000,
};
// The longest page built from an input, by the length of the body repeated.
constexpr size_t kShortBody = 32;
constexpr size_t kBuiltPageLimit = 1u << 20;
constexpr size_t kLongBodyPageLimit = 128u << 10;
// Pages of a width over kWidePage are built up to kWidePageLimit bytes.
constexpr unsigned long kWidePage = 200;
constexpr size_t kWidePageLimit = 8u << 10;
// The heap bound of a conversion by the filter form. The filter holds the
// whole page: its copy, the text decoded from it (up to three bytes for a
// byte), and a paragraph written on one line (a page without tags is one)
// in a line buffer that doubles as it grows, the old one held while the
// line moves: so a linear bound, not yet a fixed amount beyond the page.
constexpr uint64_t kHeapPerInputByte = 32;
constexpr uint64_t kHeapAllowance = 32u << 20;
// The largest output file; a write beyond it fails.
constexpr uint64_t kOutputFileLimit = 512u << 20;

// The output bound.
constexpr uint64_t kOutputPerInputByte = 64;
constexpr uint64_t kOutputAllowance = 64 << 10;
constexpr uint64_t kLineAllowance = 112;  // beyond the page width, per line: indentation and a marker

constexpr unsigned OPT_COMMENTS = 0x10;
constexpr unsigned OPT_NO_SCRIPT_STRINGS = 0x20;
constexpr unsigned OPT_PIPE = 0x40;
constexpr unsigned OPT_REPEAT = 0x80;

constexpr unsigned ENC_RUBY_PAREN = 0x40;
constexpr unsigned ENC_LINE_ENDS_LF = 0x80;

// The heap the process holds, and the most it held since the last
// StartHeapWatch, counted by the allocator's hooks.
std::atomic<int64_t> g_nHeapLive{0};
std::atomic<int64_t> g_nHeapPeak{0};

void CountMalloc(const volatile void*, size_t size)
{
    const int64_t live = g_nHeapLive.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
    int64_t peak = g_nHeapPeak.load();
    while (live > peak && !g_nHeapPeak.compare_exchange_weak(peak, live)) {
    }
}

void CountFree(const volatile void* ptr)
{
    if (ptr)
        g_nHeapLive.fetch_sub(static_cast<int64_t>(__sanitizer_get_allocated_size(ptr)));
}

// The heap held when a conversion starts.
int64_t StartHeapWatch()
{
    const int64_t live = g_nHeapLive.load();
    g_nHeapPeak.store(live);
    return live;
}

[[noreturn]] void Fail(const char* what)
{
    fprintf(stderr, "pelto_fuzz: %s\n", what);
    __builtin_trap();
}

[[noreturn]] void SystemFailure(const char* what)
{
    perror(what);
    abort();
}

int MakeMemFile(const char* name)
{
    int fd = memfd_create(name, MFD_CLOEXEC);
    if (fd < 0)
        SystemFailure("memfd_create");
    return fd;
}

// Memory files and the process's own standard streams, kept for the whole
// run; each conversion empties the memory files first.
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

int SavedStream(int stream)
{
    static const int saved[2] = {fcntl(0, F_DUPFD_CLOEXEC, 3), fcntl(1, F_DUPFD_CLOEXEC, 3)};
    if (saved[stream] < 0)
        SystemFailure("saving a standard stream");
    return saved[stream];
}

// Writes everything; false when the reader went away (EPIPE).
bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EPIPE)
            return false;
        if (n <= 0)
            SystemFailure("write");
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

void EmptyFile(int fd)
{
    if (ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0)
        SystemFailure("emptying a memory file");
}

uint64_t OutputSize()
{
    struct stat st;
    if (fstat(OutputFile(), &st) != 0)
        SystemFailure("fstat");
    return static_cast<uint64_t>(st.st_size);
}

// Thrown when a text reached the output file's limit though the page's
// bound lies beyond it: nothing is known to be wrong, and the input is
// passed over.
struct SOutputLimitWithinBound {};

// The output bound of the page being converted (CheckOutputSize says how
// it is counted), set before each conversion.
uint64_t g_nOutputBound = 0;

// After a failed write: a text that reached the file-size limit is reported
// with its page's size, unless its bound allows that much.
void CheckOutputFileLimit(const std::string& html)
{
    if (OutputSize() < kOutputFileLimit)
        return;
    if (g_nOutputBound >= kOutputFileLimit)
        throw SOutputLimitWithinBound{};
    char what[160];
    snprintf(what, sizeof what, "the text reached the output file's limit of %llu bytes for a page of %zu bytes",
             static_cast<unsigned long long>(kOutputFileLimit), html.size());
    Fail(what);
}

// Checks the most heap the filter held beyond what the process held before.
void CheckHeapGrowth(int64_t growth, const std::string& html)
{
    const uint64_t bound = kHeapPerInputByte * html.size() + kHeapAllowance;
    if (growth <= static_cast<int64_t>(bound))
        return;
    char what[200];
    snprintf(what, sizeof what, "the conversion held %lld bytes of heap for a page of %zu bytes (bound %llu bytes)",
             static_cast<long long>(growth), html.size(), static_cast<unsigned long long>(bound));
    Fail(what);
}

std::string ReadOutput()
{
    const int out = OutputFile();
    struct stat st;
    if (fstat(out, &st) != 0)
        SystemFailure("fstat");
    std::string text(static_cast<size_t>(st.st_size), '\0');
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = pread(out, text.data() + done, text.size() - done, static_cast<off_t>(done));
        if (n <= 0)
            SystemFailure("pread");
        done += static_cast<size_t>(n);
    }
    return text;
}

// The page on a descriptor from which it can be read to its end, as a
// memory file or the read end of a pipe that `writer` fills; the caller
// joins the writer after closing the read end.
int OpenHtml(const std::string& html, bool pipeInput, std::thread& writer)
{
    if (pipeInput) {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0)
            SystemFailure("pipe2");
        const int writeEnd = fds[1];
        writer = std::thread([writeEnd, &html] {
            WriteAll(writeEnd, reinterpret_cast<const uint8_t*>(html.data()), html.size());
            close(writeEnd);
        });
        return fds[0];
    }
    const int fd = InputFile();
    EmptyFile(fd);
    WriteAll(fd, reinterpret_cast<const uint8_t*>(html.data()), html.size());
    if (lseek(fd, 0, SEEK_SET) != 0)
        SystemFailure("lseek");
    const int copy = dup(fd);
    if (copy < 0)
        SystemFailure("dup");
    return copy;
}

// Whether the filter form reads the page as a WARC file: by the first 512
// bytes it reads of standard input.
bool ReadAsWarc(const std::string& html)
{
    return IsWarcHead(html.substr(0, 512));
}

// Runs the filter form on the page, with standard input and output moved
// onto the page and the output memory file for the call.
std::string ConvertAsFilter(const COptions& options, const std::string& html, bool pipeInput)
{
    const int savedIn = SavedStream(0);
    const int savedOut = SavedStream(1);
    EmptyFile(OutputFile());
    std::thread writer;
    const int in = OpenHtml(html, pipeInput, writer);
    if (dup2(in, 0) != 0 || dup2(OutputFile(), 1) != 1)
        SystemFailure("dup2");
    close(in);
    const int64_t heapBefore = StartHeapWatch();
    const int status = ConvertStandardStreams(options);
    const int64_t heapGrowth = g_nHeapPeak.load() - heapBefore;
    // The filter closed both; the process's own streams come back before the
    // next descriptor is made, and the pipe's writer sees its reader gone.
    if (dup2(savedIn, 0) != 0 || dup2(savedOut, 1) != 1)
        SystemFailure("dup2");
    if (writer.joinable())
        writer.join();
    // A WARC file's record that cannot be converted is named on standard
    // error and makes the status 1; the other records are converted.
    if (status != 0 && !(status == 1 && ReadAsWarc(html))) {
        CheckOutputFileLimit(html);
        Fail("the filter form failed on a memory file");
    }
    CheckHeapGrowth(heapGrowth, html);
    return ReadOutput();
}

// Converts the page with a job as a batch's worker holds it: the options
// applied, the files attached, Reset, then the engine's loop or the plain one.
std::string ConvertWithJob(CConversionJob& job, const std::string& html, bool pipeInput, bool bPlain)
{
    EmptyFile(OutputFile());
    std::thread writer;
    const int in = OpenHtml(html, pipeInput, writer);
    const int out = dup(OutputFile());
    if (out < 0)
        SystemFailure("dup");
    const bool bAttached = job.m_input.Attach(in, TF_OPEN_INPUT, "-") != 0;
    if (writer.joinable())
        writer.join();
    if (!bAttached)
        Fail("the HTML could not be attached for reading");
    if (!job.m_output.Attach(out, TF_WRITE | TF_TEXT, "-"))
        Fail("the memory file could not be attached for writing");
    job.Reset();
    if (bPlain)
        ConvertOpenFilesPlain(job);
    else
        job.ConvertOpenFiles();
    job.m_output.Close();
    job.m_input.Close();
    if (job.m_output.WriteFailed()) {
        CheckOutputFileLimit(html);
        Fail("a write to the memory file was reported as failed");
    }
    return ReadOutput();
}

bool IsLead(unsigned char c)
{
    return (c >= 0x80 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFE);
}

// The text of an output encoding read back into UTF-8 by iconv; false when
// it holds a sequence the encoding does not have, or ends inside one.
// Windows-1252 is written as browsers read it, its five holes as the C1
// characters of their numbers, which iconv's table lacks: they are read as
// '?'.
bool DecodeOutput(const SEncoding& encoding, const std::string& written, std::string& utf8)
{
    std::string text = written;
    if (encoding.m_nKind == ENC_WINDOWS_1252) {
        for (char& c : text) {
            const unsigned char b = static_cast<unsigned char>(c);
            if (b == 0x81 || b == 0x8D || b == 0x8F || b == 0x90 || b == 0x9D)
                c = '?';
        }
    }
    iconv_t converter = iconv_open("UTF-8", encoding.m_strIconvName.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        SystemFailure("iconv_open");
    utf8.clear();
    char* in = text.data();
    size_t inLeft = text.size();
    bool bGood = true;
    char buffer[4096];
    while (bGood) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t r = iconv(converter, inLeft > 0 ? &in : nullptr, &inLeft, &out, &outLeft);
        utf8.append(buffer, static_cast<size_t>(out - buffer));
        if (r != static_cast<size_t>(-1)) {
            if (inLeft == 0)
                break;
        } else if (errno != E2BIG) {
            bGood = false;
        }
    }
    iconv_close(converter);
    return bGood;
}

// How many bytes one code unit of the encoding takes at most, for the
// output bound: four for UCS-4 and UTF-32, two for UTF-16, five for UTF-7
// (a character shifted into base64 on its own), one for the others.
uint64_t BytesPerUnit(const std::string& iconvName)
{
    std::string name;
    for (char c : iconvName)
        name += static_cast<char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    if (name.rfind("UCS-4", 0) == 0 || name.rfind("UTF-32", 0) == 0)
        return 4;
    if (name.rfind("UTF-16", 0) == 0)
        return 2;
    if (name == "UTF-7")
        return 5;
    return 1;
}

// Checks what holds for the text of any page with any options; text is
// UTF-8 when bUtf8, else the Shift_JIS mode's own bytes.
void CheckText(const std::string& text, const std::string& html, bool bUtf8, bool bLfLineEnds)
{
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    const auto* h = reinterpret_cast<const unsigned char*>(html.data());
    const size_t size = html.size();

    if (size == 0 && n != 0)
        Fail("an empty page gave text");

    // Control bytes other than TAB reach the text only from numeric
    // references (&#13; is a CR, &#1; a control byte) and as the second byte
    // of a double-byte character, which may be any byte but a line end or
    // zero. A CR that does not end a line can only come from a reference.
    // A reference is '&' then '#' with zero bytes between them (UTF-16 and
    // UCS-4 pages). In UTF-7 a reference may be hidden in base64, so a page
    // with a '+' has no bound on its control bytes.
    size_t references = 0;
    bool leadBytes = false;
    bool unbounded = false;
    for (size_t i = 0; i < size; ++i) {
        if (h[i] == '&') {
            size_t j = i + 1;
            while (j < size && h[j] == 0)
                ++j;
            if (j < size && h[j] == '#')
                ++references;
        }
        if (h[i] >= 0x80 && (h[i] <= 0x9F || h[i] >= 0xE0))
            leadBytes = true;
        if (h[i] == '+')
            unbounded = true;
    }

    size_t looseCr = 0;
    for (size_t i = 0; i < n; ++i) {
        unsigned char c = p[i];
        if (c == 0)
            Fail("a zero byte reached the text");
        if (c == '\n') {
            if (!bLfLineEnds && (i == 0 || p[i - 1] != '\r'))
                Fail("a line feed without a carriage return before it");
        } else if (c == '\r') {
            if (bLfLineEnds || i + 1 >= n || p[i + 1] != '\n')
                ++looseCr;
        } else if (c < 0x20 && c != '\t' && references == 0 && !leadBytes && !unbounded) {
            Fail("a control byte reached the text from a page without references or double-byte text");
        }
    }
    if (looseCr > references && !unbounded)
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

// Checks the size of the text against the bound, in bytes.
uint64_t OutputBound(const std::string& html, unsigned width, uint64_t bytesPerUnit, bool bLinks)
{
    // Every output line that holds anything takes two bytes of the page at least.
    const uint64_t lines = 1 + html.size() / 2;
    // A link's target written out is resolved against the page's base, which
    // is at most URL_BASE_MAX bytes; a link takes eight bytes of the page at
    // least (<a href>).
    const uint64_t links = bLinks ? (1 + html.size() / 8) * (URL_BASE_MAX + 16) : 0;
    return bytesPerUnit *
           (kOutputPerInputByte * html.size() + kOutputAllowance + lines * (width + kLineAllowance) + links);
}

void CheckOutputSize(const std::string& text, const std::string& html, unsigned width)
{
    if (text.size() <= g_nOutputBound)
        return;
    char what[256];
    snprintf(what, sizeof what, "the text is %zu bytes for a page of %zu bytes at width %u (bound %llu bytes)",
             text.size(), html.size(), width, static_cast<unsigned long long>(g_nOutputBound));
    Fail(what);
}

// The page the input's rest stands for: a head and a tail written once, the
// body between them repeated.
std::string BuildPage(unsigned shape, unsigned tailLength, const uint8_t* data, size_t size, size_t limit)
{
    const size_t head = std::min<size_t>(shape >> 4, size);
    const size_t tail = std::min<size_t>(tailLength, size - head);
    const size_t body = size - head - tail;
    size_t repeats = kRepeats[shape & 0x0F];
    if (body == 0)
        repeats = 0;
    else
        repeats = std::min(repeats,
                           std::max<size_t>(1, (std::min(limit, body <= kShortBody ? kBuiltPageLimit : kLongBodyPageLimit) - std::min(limit, head + tail)) / body));
    const char* const bytes = reinterpret_cast<const char*>(data);
    std::string page(bytes, head);
    page.reserve(head + body * repeats + tail);
    for (size_t i = 0; i < repeats; ++i)
        page.append(bytes + head, body);
    page.append(bytes + head + body, tail);
    return page;
}

}  // namespace

// Every line of a main text is a line of the whole text.
void CheckLinesOfWholeText(const std::string& text, const std::string& whole)
{
    std::unordered_set<std::string_view> lines;
    for (size_t at = 0; at < whole.size();) {
        const size_t lf = whole.find('\n', at);
        const size_t end = lf == std::string::npos ? whole.size() : lf;
        lines.insert(std::string_view(whole).substr(at, end - at));
        at = end + 1;
    }
    for (size_t at = 0; at < text.size();) {
        const size_t lf = text.find('\n', at);
        const size_t end = lf == std::string::npos ? text.size() : lf;
        const std::string_view line = std::string_view(text).substr(at, end - at);
        if (!line.empty() && line != "\r" && !lines.count(line))
            Fail("a line of the main text is no line of the page's whole text");
        at = end + 1;
    }
}

// Converts the page by the filter form, by the plain loop and, for
// OPT_REPEAT, by a reused job, and checks their texts.
void CheckConversions(const COptions& filterOptions, const std::string& html, bool pipeInput, unsigned options,
                      bool bTarget, const SEncoding& target, bool bLf, unsigned width)
{
    const std::string text = ConvertAsFilter(filterOptions, html, pipeInput);
    // A page that begins as a WARC file does is read as one: its records'
    // texts are no conversion of the page as HTML, so only their size is
    // held to the page's bound.
    if (ReadAsWarc(html)) {
        CheckOutputSize(text, html, width);
        return;
    }

    // The plain loop, with a job of the same options; it also tells the mode.
    auto newJob = [&] {
        auto job = std::make_unique<CConversionJob>();
        ApplyConversionOptions(*job, filterOptions);
        return job;
    };
    auto plainJob = newJob();
    const bool bMainText = filterOptions.m_nContent == CONTENT_MAIN;
    if (bMainText) {
        plainJob->m_nContent = CONTENT_ALL;
        plainJob->m_nLayout = LAYOUT_HTML5;
    }
    const std::string plain = ConvertWithJob(*plainJob, html, pipeInput, true);
    if (!bMainText && plain != text)
        Fail("the filter's text and the plain byte-by-byte loop's differ");
    if (bMainText && !bTarget)
        CheckLinesOfWholeText(text, plain);

    CheckOutputSize(text, html, width);
    // A target of the mode's own kind is written as it is, like no target.
    const bool bUnicode = plainJob->m_bUnicode;
    if (!bTarget || target.m_nKind == (bUnicode ? ENC_UTF8 : ENC_SHIFT_JIS)) {
        CheckText(text, html, bUnicode, bLf);
    } else {
        std::string utf8;
        if (!DecodeOutput(target, text, utf8))
            Fail("the text is not well formed in its output encoding");
        if (target.m_nKind == ENC_ASCII &&
            std::any_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
            Fail("ASCII text holds a byte above 0x7F");
        CheckText(utf8, html, true, bLf);
    }

    if (options & OPT_REPEAT) {
        // The first conversion may end with a double-byte character, which
        // the job carries into the next file on purpose; from the second
        // conversion on, that carry is the same every time.
        auto job = newJob();
        ConvertWithJob(*job, html, pipeInput, false);
        const std::string second = ConvertWithJob(*job, html, pipeInput, false);
        const std::string third = ConvertWithJob(*job, html, pipeInput, false);
        if (second != third)
            Fail("the same page converted twice after Reset gave different text");
    }
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // A pipe's writer may outlive its reader; that must not end the run.
    signal(SIGPIPE, SIG_IGN);
    // A text without bound ends at the file-size limit as a failed write.
    struct rlimit limit;
    if (getrlimit(RLIMIT_FSIZE, &limit) != 0)
        SystemFailure("getrlimit");
    if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kOutputFileLimit) {
        limit.rlim_cur = kOutputFileLimit;
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
            SystemFailure("setrlimit");
    }
    SavedStream(0);
    if (__sanitizer_install_malloc_and_free_hooks(CountMalloc, CountFree) == 0)
        SystemFailure("installing the allocator's hooks");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    // The fuzzer's own handler of SIGXFSZ, set after LLVMFuzzerInitialize,
    // would end the run at the file-size limit; the failed write is checked.
    static const bool bXfszIgnored = signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
    if (!bXfszIgnored)
        SystemFailure("signal");
    const unsigned options = data[0];
    const unsigned encodings = data[1];
    const unsigned output = data[2];
    const char* const widthText = kPageWidths[options & 0x0F];
    // A wide page turns every rule of a repeated body into a line of up to
    // 10000 bytes: its pages are built shorter, so that each run stays quick
    // under the sanitizers and still crosses every piece of the line buffer.
    const bool bWide = strtoul(widthText, nullptr, 10) > kWidePage;
    const std::string html = BuildPage(data[3], data[2] >> 4, data + 4, size - 4, bWide ? kWidePageLimit : SIZE_MAX);
    const bool pipeInput = (options & OPT_PIPE) != 0;

    const char* const inputEncoding = kInputEncodings[encodings & 0x0F];
    const char* const outputEncoding = kOutputEncodings[output & 0x0F];
    const unsigned layout = (encodings >> 4) & 0x03;
    const bool bLf = (encodings & ENC_LINE_ENDS_LF) != 0;
    std::vector<std::string> args = {"pelto", "--page-width", widthText};
    if (options & OPT_COMMENTS)
        args.push_back("--comments");
    if (options & OPT_NO_SCRIPT_STRINGS)
        args.push_back("--no-script-strings");
    args.push_back("--encoding=" + std::string(inputEncoding));
    args.push_back("--output-encoding=" + std::string(outputEncoding));
    args.push_back(layout == 1 ? "--layout=classic" : layout == 2 ? "--layout=html5" : "--layout=auto");
    if (layout == 3) {
        args.push_back("--images=alt");
        args.push_back((encodings & ENC_RUBY_PAREN) ? "--links=inline" : "--links=refs");
    } else {
        args.push_back((encodings & ENC_RUBY_PAREN) ? "--ruby=paren" : "--ruby=base");
    }
    args.push_back(bLf ? "--line-ends=lf" : "--line-ends=crlf");
    if ((options & 0x0F) == kMainTextWidthSlot)
        args.push_back("--content=main");
    args.push_back("-");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);

    CCommandLine line;
    std::string error;
    const unsigned width = static_cast<unsigned>(strtoul(widthText, nullptr, 10));
    const bool bParsed = ParseCommandLine(static_cast<int>(args.size()), argv.data(), line, error);
    if (width > kPageWidthLimit) {
        if (bParsed)
            Fail("a page width above 10000 was taken from the command line");
        return 0;
    }
    if (!bParsed || !line.m_bFilter) {
        fprintf(stderr, "pelto_fuzz: %s\n", error.c_str());
        Fail("the command line was refused");
    }
    COptions filterOptions;
    line.m_overrides.Apply(filterOptions);

    SEncoding target;
    const bool bTarget = strcmp(outputEncoding, "auto") != 0;
    if (bTarget && !LookUpOutputLabel(outputEncoding, target))
        Fail("an output encoding the command line took cannot be looked up");
    g_nOutputBound = OutputBound(html, width, bTarget ? BytesPerUnit(target.m_strIconvName) : 1, layout == 3);
    try {
        CheckConversions(filterOptions, html, pipeInput, options, bTarget, target, bLf, width);
    } catch (const SOutputLimitWithinBound&) {
        // A text as long as the limit, which its page's bound allows.
    }
    return 0;
}
