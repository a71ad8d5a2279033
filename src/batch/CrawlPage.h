#pragma once
// One page of a crawl (a WARC record's body, or an HTML file) converted in
// memory by a batch's job, with what the page records need to say of it:
// its title, language, the encoding read and how it was chosen.

#include <cstdint>
#include <string>
#include <string_view>

#include "batch/Options.h"
#include "engine/ConversionJob.h"

struct SConvertedPage {
    std::string m_strText;      // the text, UTF-8, LF line ends, the title line in it at
                                // [m_nTitleLineAt, m_nTitleLineEnd) (empty when none), which the
                                // page's text leaves out (TextBeforeTitle, TextAfterTitle)
    size_t m_nTitleLineAt = 0;
    size_t m_nTitleLineEnd = 0;
    std::string m_strTitle;     // the title line's text
    std::string m_strLang;      // the html element's lang, as written; empty when none
    std::string m_strEncoding;  // the encoding read, by its standard name
    EDetectStep m_nStep = DETECT_STEP_FALLBACK;  // the step that chose it
    uint64_t m_nReplaced = 0;   // U+FFFD the decoding put in
    bool m_bHtml5 = false;      // converted in the HTML5 layout
    // The text without the title line: the part before it and the part after.
    std::string_view TextBeforeTitle() const { return std::string_view(m_strText).substr(0, m_nTitleLineAt); }
    std::string_view TextAfterTitle() const { return std::string_view(m_strText).substr(m_nTitleLineEnd); }
};

// The word for a detection step in page records and the summary: "bom",
// "http", "declaration", "html5-ascii", "utf-8", "euc-jp",
// "shift_jis-default", "forced".
const char* StepWord(EDetectStep step);

// Converts pages into memory through a job of its own, which holds the
// conversion options of the batch (the batch's job writes the output).
class CPageConverter {
public:
    CPageConverter();
    ~CPageConverter();
    CPageConverter(const CPageConverter&) = delete;
    CPageConverter& operator=(const CPageConverter&) = delete;

    // Sets the conversion options, as a batch's job takes them.
    void SetOptions(const COptions& options);
    const COptions& Options() const { return m_options; }
    // Converts html (named name) with the options; charset is the
    // transport's charset label (or empty). bRecordForm: for a page record,
    // UTF-8 and LF line ends out and the title line taken out into the
    // title; otherwise the text as a text output has it. False when the
    // text could not be held (no memory) or the job was stopped.
    // The page begins at `start` in html (the bytes before it are passed over).
    bool Convert(std::string&& html, const std::string& name, const std::string& charset,
                 SConvertedPage& page, bool bRecordForm = true, size_t start = 0);

private:
    COptions m_options;    // the options SetOptions gave
    CConversionJob m_job;  // the engine, with the options; it writes into memory
};

// The lang attribute of the first html start tag in html, as written.
std::string HtmlLang(std::string_view html);
