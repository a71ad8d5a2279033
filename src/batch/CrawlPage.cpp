// A page converted into memory, and what is read off it for page records.

#include "batch/CrawlPage.h"

#include "batch/BatchRunner.h"
#include "encoding/AsciiText.h"
#include "encoding/EncodingLabels.h"

namespace {

bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Finds the title line (the frame "<title:...>" on a line of its own, the
// first one) in page's text: its place, and its text into the title. The
// text stays as it is (a copy without the line would cost a pass over it);
// its readers leave the line out.
void FindTitleLine(SConvertedPage& page)
{
    // A "<title:" in the middle of a line is page text, so the search moves on one byte and tries
    // again. Only one at offset 0 or right after a line feed counts. With no match the offsets
    // stay 0 and 0, so TextBeforeTitle is empty and TextAfterTitle is the whole text.
    const std::string& text = page.m_strText;
    size_t at = 0;
    for (;;) {
        at = text.find("<title:", at);
        if (at == std::string::npos)
            return;
        if (at == 0 || text[at - 1] == '\n')
            break;
        ++at;
    }
    // The '>' must be the last character of its line, so a '>' inside the title does not end it:
    // "<title:a>b>" before a line feed gives "a>b".
    const size_t end = text.find(">\n", at);
    if (end == std::string::npos)
        return;
    // 7 is the length of "<title:". For "<title:Hi>" and a line feed at offset 0, end is 9, the
    // title is the 2 bytes from 7, and the line ends at 11, past its line feed.
    page.m_strTitle = text.substr(at + 7, end - at - 7);
    page.m_nTitleLineAt = at;
    page.m_nTitleLineEnd = end + 2;
}

}  // namespace

const char* StepWord(EDetectStep step)
{
    switch (step) {
    case DETECT_STEP_NAMED:
        return "forced";
    case DETECT_STEP_MARK:
        return "bom";
    case DETECT_STEP_TRANSPORT:
        return "http";
    case DETECT_STEP_DECLARATION:
        return "declaration";
    case DETECT_STEP_ASCII_HTML5:
        return "html5-ascii";
    case DETECT_STEP_UTF8:
        return "utf-8";
    case DETECT_STEP_EUC_JP:
        return "euc-jp";
    // Leaves the switch to share the final return with any value that has no case.
    case DETECT_STEP_FALLBACK:
        break;
    }
    return "shift_jis-default";
}

std::string HtmlLang(std::string_view html)
{
    size_t at = 0;
    for (;;) {
        at = html.find('<', at);
        // Six bytes are '<', the four letters and one delimiter, so html[at + 5] below stays in
        // range.
        if (at == std::string::npos || html.size() - at < 6)
            return std::string();
        // The delimiter check keeps longer names such as "<htmlx>" from matching.
        if (StrNICmp(html.data() + at + 1, "html", 4) == 0 && (IsSpace(html[at + 5]) || html[at + 5] == '>' ||
                                                                 html[at + 5] == '/'))
            break;
        ++at;
    }
    // The attributes up to the tag's '>'.
    size_t p = at + 5;
    while (p < html.size() && html[p] != '>') {
        while (p < html.size() && (IsSpace(html[p]) || html[p] == '/'))
            ++p;
        const size_t nameStart = p;
        while (p < html.size() && !IsSpace(html[p]) && html[p] != '=' && html[p] != '>' && html[p] != '/')
            ++p;
        const std::string_view name = html.substr(nameStart, p - nameStart);
        while (p < html.size() && IsSpace(html[p]))
            ++p;
        std::string value;
        if (p < html.size() && html[p] == '=') {
            ++p;
            while (p < html.size() && IsSpace(html[p]))
                ++p;
            if (p < html.size() && (html[p] == '"' || html[p] == '\'')) {
                const char quote = html[p++];
                const size_t close = html.find(quote, p);
                // Without a closing quote the value has no known end, so the language counts as
                // absent.
                if (close == std::string::npos)
                    return std::string();
                value = std::string(html.substr(p, close - p));
                p = close + 1;
            } else {
                const size_t valueStart = p;
                // A '/' does not end an unquoted value: lang=en/> gives "en/".
                while (p < html.size() && !IsSpace(html[p]) && html[p] != '>')
                    ++p;
                value = std::string(html.substr(valueStart, p - valueStart));
            }
        }
        if (name.size() == 4 && StrNICmp(name.data(), "lang", 4) == 0)
            return value;
        if (name.empty() && p < html.size() && html[p] != '>')
            ++p;
    }
    return std::string();
}

CPageConverter::CPageConverter() = default;

CPageConverter::~CPageConverter() = default;

void CPageConverter::SetOptions(const COptions& options)
{
    m_options = options;
    ApplyConversionOptions(m_job, options);
}

// Borrows the one job for a single page: some of its settings are overridden, the page is run
// through it, and the settings are put back whether or not that worked. On false, page may already
// hold the language and part of the text.
bool CPageConverter::Convert(std::string&& html, const std::string& name,
                             const std::string& charset, SConvertedPage& page, bool bRecordForm, size_t start)
{
    CConversionJob& job = m_job;
    page = SConvertedPage();
    // substr on a string_view throws when the start is past the end, so a start too large becomes
    // an empty page.
    if (start > html.size())
        start = html.size();
    // Must come before html is moved into the job's input below.
    page.m_strLang = HtmlLang(std::string_view(html).substr(start));
    // Kept to be restored after the run, or a record-form page would change how later pages come
    // out.
    const std::string outputEncoding = job.m_strOutputEncoding;
    const bool bLf = job.m_bLfLineEnds;
    // Page records are UTF-8 with LF line ends; the texts of a crawl's pages
    // share one output, which is UTF-8 unless an encoding was named.
    if (bRecordForm) {
        job.m_strOutputEncoding = "utf-8";
        job.m_bLfLineEnds = true;
    } else if (job.m_strOutputEncoding.empty() || StrICmp(job.m_strOutputEncoding.c_str(), "auto") == 0) {
        job.m_strOutputEncoding = "utf-8";
    }
    job.m_strTransportEncoding = charset;
    job.Reset();
    bool ok = job.m_input.OpenLoadedText(std::move(html), name.c_str()) == 1 &&
              job.m_output.OpenMemoryOutput(&page.m_strText, name.c_str()) == 1;
    if (ok && start > 0)
        job.m_input.SkipLoaded(start);
    if (ok) {
        job.ConvertOpenFiles();
        // Closed before WriteFailed is asked and before FindTitleLine reads the text.
        job.m_output.Close();
        ok = !job.m_output.WriteFailed() && !job.m_bStopped;
    }
    job.m_input.Close();
    job.m_strOutputEncoding = outputEncoding;
    job.m_bLfLineEnds = bLf;
    job.m_strTransportEncoding.clear();
    // Returns only now, so that a failed page too leaves the input closed and the settings
    // restored.
    if (!ok)
        return false;
    if (bRecordForm)
        FindTitleLine(page);
    page.m_strEncoding = EncodingStandardName(job.m_readEncoding);
    page.m_nStep = job.m_nDetectStep;
    page.m_nReplaced = job.m_nReplaced;
    page.m_bHtml5 = job.m_bHtml5;
    return true;
}
