// Engine benchmark: generates a page of about 64 MiB in memory (Shift_JIS
// paragraphs, lists, tables, scripts, comments, references, centred text, rules,
// preformatted blocks and lines of 100 KiB and more), converts it with the
// engine alone to an output on /dev/null in each layout and prints the speed,
// best of three.
//
//   EngineBench                 run the benchmark
//   EngineBench --size MIB      with a page of about MIB MiB instead of 64
//   EngineBench --page KIND     another page: mixed (the one above, the
//                               default); dense, a tag-dense page of short
//                               runs between tags (one tag in about 23 bytes,
//                               one line end in about 85: inline markup,
//                               lists, tables, references, Japanese paragraphs)
//                               in Shift_JIS; dense-utf8, the same page in
//                               UTF-8; minified and minified-utf8, those
//                               pages with every line end removed
//   EngineBench --from FILE     the page is FILE, repeated up to the size
//                               (a real page of today: scripts, styles, svg)
//   EngineBench --layout L      convert in the layout L alone: classic or
//                               html5 (both, one after the other, unless
//                               one is named)
//   EngineBench --write FILE    write the generated page to FILE and stop
//   EngineBench --stats         print the page's tag and line density and stop
//
// The page is the same bytes on every run (a fixed pseudo-random sequence),
// so figures from different builds compare.

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <iconv.h>

#include "engine/ConversionJob.h"
#include "fileio/TextFile.h"

namespace {

// A small fixed pseudo-random sequence (xorshift64).
class CRandom {
public:
    explicit CRandom(uint64_t seed) : m_nState(seed) {}
    uint32_t Next()
    {
        m_nState ^= m_nState << 13;
        m_nState ^= m_nState >> 7;
        m_nState ^= m_nState << 17;
        return static_cast<uint32_t>(m_nState >> 16);
    }
    // 0 <= result < n
    uint32_t Below(uint32_t n) { return Next() % n; }

private:
    uint64_t m_nState;
};

// Builds the page.
class CPageWriter {
public:
    explicit CPageWriter(std::string& page) : m_page(page), m_rand(0x5045'4c54'4f21ULL) {}

    void Build(size_t target)
    {
        m_page.reserve(target + (1 << 20));
        m_page += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=Shift_JIS>\n<title>";
        Japanese(20);
        m_page += "</title>\n</head>\n<body>\n";
        // A long line of 100 KiB or more every few MiB.
        size_t nextLong = 1 << 20;
        while (m_page.size() < target) {
            if (m_page.size() >= nextLong) {
                LongLine(100 * 1024 + m_rand.Below(200 * 1024));
                nextLong += (3 << 20) + m_rand.Below(4 << 20);
                continue;
            }
            uint32_t kind = m_rand.Below(100);
            if (kind < 45)
                Paragraph();
            else if (kind < 58)
                List(0);
            else if (kind < 68)
                Table();
            else if (kind < 75)
                Script();
            else if (kind < 82)
                Comment();
            else if (kind < 87)
                Pre();
            else if (kind < 92)
                Centre();
            else if (kind < 95)
                m_page += "<hr>\n";
            else
                MinifiedLine();
        }
        m_page += "</body>\n</html>\n";
    }

private:
    // One double-byte character: hiragana most of the time, else a kanji of
    // the first level, and now and then a punctuation mark.
    void Wide()
    {
        uint32_t r = m_rand.Below(100);
        if (r < 55) {
            m_page += '\x82';
            m_page += static_cast<char>(0x9F + m_rand.Below(83));  // ぁ..ん
        } else if (r < 93) {
            m_page += static_cast<char>(0x88 + m_rand.Below(8));
            uint32_t t = m_rand.Below(188);
            m_page += static_cast<char>(t < 63 ? 0x40 + t : 0x80 + (t - 63));
        } else if (r < 97) {
            m_page += "\x81\x41";  // 、
        } else {
            m_page += "\x81\x42";  // 。
        }
    }

    void Word()
    {
        static const char* const kWords[] = {"Pelto", "HTML", "text", "page", "convert", "line",
                                             "2026", "UTF-8", "Shift_JIS", "CR LF", "list"};
        m_page += kWords[m_rand.Below(sizeof kWords / sizeof kWords[0])];
    }

    void Reference()
    {
        static const char* const kReferences[] = {"&amp;", "&lt;", "&gt;", "&quot;", "&nbsp;",
                                                "&#12354;", "&#x41;", "&#65;", "&copy;", "&#160;"};
        m_page += kReferences[m_rand.Below(sizeof kReferences / sizeof kReferences[0])];
    }

    // Japanese text of about n characters with some ASCII words, half-width
    // kana, references and inline tags mixed in.
    void Japanese(size_t n)
    {
        for (size_t i = 0; i < n; ++i) {
            uint32_t r = m_rand.Below(1000);
            if (r < 20) {
                m_page += ' ';
                Word();
                m_page += ' ';
            } else if (r < 26) {
                Reference();
            } else if (r < 30) {
                m_page += static_cast<char>(0xB1 + m_rand.Below(45));  // half-width kana
            } else if (r < 33) {
                m_page += "<b>";
                Wide();
                m_page += "</b>";
            } else if (r < 35) {
                m_page += "<a href=\"page.html\">";
                Wide();
                m_page += "</a>";
            } else {
                Wide();
            }
        }
    }

    // Source lines of 30 to 40 characters, as pages written by hand have.
    void Lines(size_t lines)
    {
        for (size_t i = 0; i < lines; ++i) {
            Japanese(30 + m_rand.Below(11));
            m_page += '\n';
        }
    }

    void Paragraph()
    {
        m_page += "<p>";
        Lines(1 + m_rand.Below(8));
    }

    void List(int depth)
    {
        static const char* const kOpen[] = {"<ul>\n", "<ol>\n", "<dl>\n", "<menu>\n", "<dir>\n"};
        static const char* const kClose[] = {"</ul>\n", "</ol>\n", "</dl>\n", "</menu>\n", "</dir>\n"};
        uint32_t type = m_rand.Below(depth == 0 ? 5 : 2);
        m_page += kOpen[type];
        uint32_t items = 2 + m_rand.Below(6);
        for (uint32_t i = 0; i < items; ++i) {
            if (type == 2) {
                m_page += "<dt>";
                Japanese(6 + m_rand.Below(6));
                m_page += "\n<dd>";
                Lines(1 + m_rand.Below(2));
            } else {
                m_page += "<li>";
                Lines(1 + m_rand.Below(2));
                if (depth < 2 && m_rand.Below(6) == 0)
                    List(depth + 1);
            }
        }
        m_page += kClose[type];
    }

    void Table()
    {
        m_page += "<table border=1>\n";
        uint32_t rows = 2 + m_rand.Below(8);
        uint32_t cols = 2 + m_rand.Below(4);
        for (uint32_t r = 0; r < rows; ++r) {
            m_page += "<tr>";
            for (uint32_t c = 0; c < cols; ++c) {
                m_page += "<td>";
                Japanese(2 + m_rand.Below(10));
                m_page += "</td>";
            }
            m_page += "</tr>\n";
        }
        m_page += "</table>\n";
    }

    void Script()
    {
        m_page += "<script type=\"text/javascript\">\n";
        uint32_t lines = 2 + m_rand.Below(10);
        for (uint32_t i = 0; i < lines; ++i) {
            m_page += "  var v";
            m_page += std::to_string(i);
            m_page += " = \"";
            Japanese(4 + m_rand.Below(12));
            m_page += "\\\"q\";  if (v > 3) { f(v, 'x'); }\n";
        }
        m_page += "</script>\n";
    }

    void Comment()
    {
        m_page += "<!-- ";
        Lines(1 + m_rand.Below(4));
        m_page += "-->\n";
    }

    void Pre()
    {
        m_page += "<pre>\n";
        uint32_t lines = 2 + m_rand.Below(8);
        for (uint32_t i = 0; i < lines; ++i) {
            m_page += "  ";
            Japanese(4 + m_rand.Below(10));
            m_page += "\t    col  ";
            Word();
            m_page += '\n';
        }
        m_page += "</pre>\n";
    }

    void Centre()
    {
        m_page += "<center>";
        Japanese(8 + m_rand.Below(20));
        m_page += "</center>\n";
    }

    // A paragraph of Japanese text on one source line.
    void LongLine(size_t bytes)
    {
        m_page += "<p>";
        size_t end = m_page.size() + bytes;
        while (m_page.size() < end)
            Japanese(64);
        m_page += '\n';
    }

    // Markup written without line breaks, as generated pages often are.
    void MinifiedLine()
    {
        uint32_t blocks = 20 + m_rand.Below(100);
        for (uint32_t i = 0; i < blocks; ++i) {
            switch (m_rand.Below(4)) {
            case 0:
                m_page += "<div class=\"c\"><p>";
                Japanese(10 + m_rand.Below(30));
                m_page += "</p></div>";
                break;
            case 1:
                m_page += "<ul><li>";
                Japanese(5 + m_rand.Below(10));
                m_page += "<li>";
                Japanese(5 + m_rand.Below(10));
                m_page += "</ul>";
                break;
            case 2:
                m_page += "<span>";
                Word();
                m_page += "</span><br>";
                break;
            default:
                m_page += "<table><tr><td>";
                Japanese(3);
                m_page += "</td><td>";
                Word();
                m_page += "</td></tr></table>";
                break;
            }
        }
        m_page += '\n';
    }


public:
    // The tag-dense page: documentation as generated by tools, one short run
    // of text between tags, source lines of about 85 bytes.
    void BuildDense(size_t target)
    {
        m_page.reserve(target + (1 << 20));
        m_page += "<!DOCTYPE html>\n<html>\n<head>\n<meta charset=Shift_JIS>\n<title>";
        Japanese(12);
        m_page += "</title>\n</head>\n<body>\n";
        while (m_page.size() < target) {
            uint32_t kind = m_rand.Below(100);
            if (kind < 50)
                DenseParagraph();
            else if (kind < 68)
                DenseList();
            else if (kind < 84)
                DenseTable();
            else if (kind < 90)
                m_page += "<h2 class=\"title\"><a name=\"s1\">" + Run(8) + "</a></h2>\n";
            else if (kind < 95)
                m_page += "<pre class=\"code\">" + Run(6) + "\n  <b>int</b> n = 0;\n</pre>\n";
            else
                m_page += "<!-- " + Run(6) + " -->\n<hr>\n";
        }
        m_page += "</body>\n</html>\n";
    }

private:
    // A short run of text: Japanese most of the time, else ASCII words, now
    // and then a reference; about n characters.
    std::string Run(size_t n)
    {
        std::string saved;
        saved.swap(m_page);
        for (size_t i = 0; i < n; ++i) {
            uint32_t r = m_rand.Below(100);
            if (r < 62) {
                AssignedWide();
            } else if (r < 86) {
                Word();
                if (m_rand.Below(2))
                    m_page += ' ';
            } else if (r < 90) {
                Reference();
            } else if (r < 94) {
                m_page += static_cast<char>(0xB1 + m_rand.Below(45));
            } else {
                m_page += ' ';
            }
        }
        saved.swap(m_page);
        return saved;
    }

    // A double-byte character that code page 932 assigns (so that the page
    // converts to UTF-8 whole): hiragana, a kanji of the first level, or
    // punctuation.
    void AssignedWide()
    {
        uint32_t r = m_rand.Below(100);
        if (r < 55) {
            m_page += '\x82';
            m_page += static_cast<char>(0x9F + m_rand.Below(83));
        } else if (r < 94) {
            m_page += static_cast<char>(0x89 + m_rand.Below(8));
            uint32_t t = m_rand.Below(188);
            m_page += static_cast<char>(t < 63 ? 0x40 + t : 0x80 + (t - 63));
        } else {
            m_page += "\x81\x42";
        }
    }

    // One inline element with a short run of text in it.
    void Inline()
    {
        static const char* const kOpen[] = {"<b>", "<a href=\"ref.html#x\">", "<code>", "<span class=\"k\">", "<em>", "<i>"};
        static const char* const kClose[] = {"</b>", "</a>", "</code>", "</span>", "</em>", "</i>"};
        uint32_t k = m_rand.Below(6);
        m_page += kOpen[k];
        m_page += Run(2 + m_rand.Below(6));
        m_page += kClose[k];
    }

    // Source lines of about 85 bytes with a tag every 23 bytes or so.
    void DenseLines(size_t lines)
    {
        for (size_t i = 0; i < lines; ++i) {
            const size_t end = m_page.size() + 62 + m_rand.Below(30);
            while (m_page.size() < end) {
                m_page += Run(7 + m_rand.Below(10));
                Inline();
            }
            m_page += '\n';
        }
    }

    void DenseParagraph()
    {
        m_page += "<p>";
        DenseLines(2 + m_rand.Below(5));
    }

    void DenseList()
    {
        const bool ordered = m_rand.Below(2) != 0;
        m_page += ordered ? "<ol>\n" : "<ul>\n";
        for (uint32_t i = 0, n = 2 + m_rand.Below(6); i < n; ++i) {
            m_page += "<li>";
            m_page += Run(8 + m_rand.Below(10));
            Inline();
            m_page += Run(6 + m_rand.Below(10));
            m_page += '\n';
        }
        m_page += ordered ? "</ol>\n" : "</ul>\n";
    }

    void DenseTable()
    {
        m_page += "<table class=\"t\">\n";
        for (uint32_t r = 0, rows = 2 + m_rand.Below(6); r < rows; ++r) {
            m_page += "<tr>";
            for (uint32_t c = 0, cols = 2 + m_rand.Below(2); c < cols; ++c) {
                m_page += "<td>";
                m_page += Run(4 + m_rand.Below(10));
                m_page += "</td>";
            }
            m_page += "</tr>\n";
        }
        m_page += "</table>\n";
    }

    std::string& m_page;
    CRandom m_rand;
};

bool WriteFile(const char* path, const std::string& data)
{
    FILE* f = fopen(path, "wb");
    if (!f) {
        perror(path);
        return false;
    }
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    ok = (fclose(f) == 0) && ok;
    if (!ok)
        perror(path);
    return ok;
}

bool ReadFile(const char* path, std::string& data)
{
    FILE* f = fopen(path, "rb");
    if (!f) {
        perror(path);
        return false;
    }
    char buffer[65536];
    size_t n;
    while ((n = fread(buffer, 1, sizeof buffer, f)) > 0)
        data.append(buffer, n);
    const bool ok = !ferror(f);
    fclose(f);
    return ok;
}

double Seconds(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double>(d).count();
}

// Converts the page held in the memory file pageFd to outFd with a fresh job.
// Returns false when a file could not be attached or a write failed.
bool ConvertOnce(int pageFd, int outFd, const std::string& encoding, int layout, double& loadSeconds,
                 double& convertSeconds)
{
    auto job = std::make_unique<CConversionJob>();
    job->m_strEncoding = encoding;
    job->m_nLayout = layout;
    int in = dup(pageFd);
    int out = dup(outFd);
    if (in < 0 || out < 0 || lseek(in, 0, SEEK_SET) != 0) {
        perror("dup");
        return false;
    }
    auto t0 = std::chrono::steady_clock::now();
    if (!job->m_input.Attach(in, TF_OPEN_INPUT, "page")) {
        fprintf(stderr, "EngineBench: the page could not be loaded\n");
        close(out);
        return false;
    }
    auto t1 = std::chrono::steady_clock::now();
    if (!job->m_output.Attach(out, TF_WRITE | TF_TEXT, "output")) {
        fprintf(stderr, "EngineBench: the output could not be attached\n");
        return false;
    }
    job->Reset();
    job->ConvertOpenFiles();
    job->m_output.Close();
    auto t2 = std::chrono::steady_clock::now();
    job->m_input.Close();
    loadSeconds = Seconds(t1 - t0);
    convertSeconds = Seconds(t2 - t1);
    if (job->m_output.WriteFailed()) {
        fprintf(stderr, "EngineBench: a write failed\n");
        return false;
    }
    return true;
}

// The page converted from code page 932 to UTF-8, its declaration with it.
bool ToUtf8(std::string& page)
{
    const std::string from = "<meta charset=Shift_JIS>";
    const size_t at = page.find(from);
    if (at != std::string::npos)
        page.replace(at, from.size(), "<meta charset=UTF-8>");
    iconv_t cd = iconv_open("UTF-8", "CP932");
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        perror("iconv_open");
        return false;
    }
    std::string out(page.size() * 3 / 2 + 16, '\0');
    char* in = page.data();
    size_t inLeft = page.size();
    char* o = out.data();
    size_t oLeft = out.size();
    const bool ok = iconv(cd, &in, &inLeft, &o, &oLeft) != size_t(-1) && inLeft == 0;
    iconv_close(cd);
    if (!ok) {
        fprintf(stderr, "EngineBench: the page does not convert to UTF-8\n");
        return false;
    }
    out.resize(out.size() - oLeft);
    page.swap(out);
    return true;
}

// Bytes per tag and per line end of a page.
void PrintStats(const std::string& page)
{
    size_t tags = 0, lines = 0;
    for (char c : page) {
        tags += c == '<';
        lines += c == '\n';
    }
    printf("page: %zu bytes, one tag in %.1f bytes, one line end in %.1f bytes\n", page.size(),
           tags ? double(page.size()) / double(tags) : 0.0, lines ? double(page.size()) / double(lines) : 0.0);
}

int Usage()
{
    fprintf(stderr, "usage: EngineBench [--size MIB] [--page mixed|dense|dense-utf8|minified|minified-utf8 | --from FILE]\n"
                    "                   [--encoding NAME] [--layout classic|html5] [--write FILE | --stats]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    size_t mib = 64;
    const char* writePath = nullptr;
    std::string kind = "mixed";
    std::string encoding = "auto";
    bool stats = false;
    const char* fromPath = nullptr;
    int layout = LAYOUT_AUTO;  // both layouts, unless one is named
    for (int i = 1; i < argc; ++i) {
        if (strcmp(argv[i], "--write") == 0 && i + 1 < argc) {
            writePath = argv[++i];
        } else if (strcmp(argv[i], "--page") == 0 && i + 1 < argc) {
            kind = argv[++i];
        } else if (strcmp(argv[i], "--encoding") == 0 && i + 1 < argc) {
            encoding = argv[++i];
        } else if (strcmp(argv[i], "--from") == 0 && i + 1 < argc) {
            fromPath = argv[++i];
        } else if (strcmp(argv[i], "--layout") == 0 && i + 1 < argc) {
            const char* name = argv[++i];
            if (strcmp(name, "classic") == 0)
                layout = LAYOUT_CLASSIC;
            else if (strcmp(name, "html5") == 0)
                layout = LAYOUT_HTML5;
            else
                return Usage();
        } else if (strcmp(argv[i], "--stats") == 0) {
            stats = true;
        } else if (strcmp(argv[i], "--size") == 0 && i + 1 < argc) {
            char* end = nullptr;
            unsigned long v = strtoul(argv[++i], &end, 10);
            if (!end || *end || v == 0 || v > 65536)
                return Usage();
            mib = v;
        } else {
            return Usage();
        }
    }

    std::string page;
    if (fromPath) {
        // The file's bytes, repeated: each copy is a whole page again.
        std::string one;
        if (!ReadFile(fromPath, one) || one.empty()) {
            fprintf(stderr, "EngineBench: %s cannot be read\n", fromPath);
            return 1;
        }
        page.reserve((mib << 20) + one.size());
        while (page.size() < (mib << 20))
            page += one;
    } else if (kind == "mixed") {
        CPageWriter(page).Build(mib << 20);
    } else if (kind == "dense" || kind == "dense-utf8" || kind == "minified" || kind == "minified-utf8") {
        CPageWriter(page).BuildDense(mib << 20);
        if (kind.ends_with("utf8") && !ToUtf8(page))
            return 1;
        if (kind.starts_with("minified"))
            page.erase(std::remove(page.begin(), page.end(), '\n'), page.end());
    } else {
        return Usage();
    }
    if (stats) {
        PrintStats(page);
        return 0;
    }
    if (writePath)
        return WriteFile(writePath, page) ? 0 : 1;

    int pageFd = memfd_create("pelto-bench-page", MFD_CLOEXEC);
    int sizeFd = memfd_create("pelto-bench-output", MFD_CLOEXEC);
    int nullFd = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (pageFd < 0 || sizeFd < 0 || nullFd < 0) {
        perror("EngineBench");
        return 1;
    }
    for (size_t done = 0; done < page.size();) {
        ssize_t n = write(pageFd, page.data() + done, page.size() - done);
        if (n <= 0) {
            perror("EngineBench: writing the page");
            return 1;
        }
        done += static_cast<size_t>(n);
    }

    // Each layout asked for (both unless one is named): one untimed run into
    // memory for the size of the text, then the best of three.
    const std::vector<int> layouts = layout == LAYOUT_AUTO ? std::vector<int>{LAYOUT_CLASSIC, LAYOUT_HTML5}
                                                           : std::vector<int>{layout};
    const double mb = static_cast<double>(page.size()) / 1e6;
    printf("page: %zu bytes (%.1f MiB)\n", page.size(), static_cast<double>(page.size()) / (1 << 20));
    double firstConvert = 0;
    for (int each : layouts) {
        double load = 0, convert = 0;
        if (ftruncate(sizeFd, 0) != 0 || lseek(sizeFd, 0, SEEK_SET) != 0 ||
            !ConvertOnce(pageFd, sizeFd, encoding, each, load, convert))
            return 1;
        off_t textSize = lseek(sizeFd, 0, SEEK_END);
        double bestConvert = 1e30, bestLoad = 1e30;
        for (int run = 0; run < 3; ++run) {
            if (!ConvertOnce(pageFd, nullFd, encoding, each, load, convert))
                return 1;
            bestConvert = std::min(bestConvert, convert);
            bestLoad = std::min(bestLoad, load);
        }
        const char* name = each == LAYOUT_HTML5 ? "html5" : "classic";
        printf("%s layout: text %lld bytes; engine %.0f MB/s converting to /dev/null (best of 3: %.3f s)", name,
               static_cast<long long>(textSize), mb / bestConvert, bestConvert);
        if (firstConvert > 0)
            printf(", %.2f of the classic layout's speed", firstConvert / bestConvert);
        printf("\n");
        if (firstConvert == 0)
            firstConvert = bestConvert;
        printf("load: %.3f s to attach the page (best of 3)\n", bestLoad);
    }
    return 0;
}
