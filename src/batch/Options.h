#pragma once
// The options of a conversion, with the defaults used when none are stored:
// the six of the main dialog's first controls, and the layout, the ruby
// choice, the input encoding, the output encoding, the line ends and the
// worker count of its group below them; the syncing, which the dialog has
// no control for; and overwriting, which only the command line gives.

#include <optional>
#include <string>
#include <string_view>

#include "encoding/AsciiText.h"
#include "encoding/EncodingLabels.h"
#include "engine/ConversionJob.h"

// Output formats, the value of m_nFormat: the text of each page (one file
// an input), JSON Lines (one object a page), or WET (a WARC file of
// conversion records).
constexpr int FORMAT_TEXT = 0;
constexpr int FORMAT_JSONL = 1;
constexpr int FORMAT_WET = 2;

struct COptions {
    unsigned m_nPageWidth = 78;     // page width in columns, for rules and centring
    bool m_bScriptString = true;    // quoted strings inside SCRIPT are written
    bool m_bComment = false;        // comments are written
    bool m_bSameFolder = true;      // outputs go next to their inputs
    std::string m_strSaveFolder;    // output folder when m_bSameFolder is off
    bool m_bRenameSave = false;     // a taken output name is numbered instead of asking
    std::string m_strEncoding = "auto";        // input encoding: "auto" (detected per file) or a label
    std::string m_strOutputEncoding = "auto";  // output encoding: "auto" (the mode's own) or a label
    bool m_bLfLineEnds = false;     // output lines end in LF alone instead of CR LF
    unsigned m_nJobs = 0;           // workers of a batch: 0 as many as CPUs may be used, 1 one
    std::string m_strMirrorRoot;    // outputs mirror the folders below this one (a real path); never stored
    bool m_bSync = false;           // each output is flushed to the disk before and after its move into place
    bool m_bOverwrite = false;      // a taken output name is replaced without a question; never stored
    int m_nLayout = LAYOUT_AUTO;    // LAYOUT_AUTO (by each page's doctype), LAYOUT_CLASSIC or LAYOUT_HTML5
    int m_nRuby = RUBY_BASE;        // RUBY_BASE (annotations dropped) or RUBY_PAREN (in parentheses)
    bool m_bKeepHidden = false;     // the parts a page hides are written (HTML5 layout)
    int m_nImages = IMAGES_NONE;    // IMAGES_NONE or IMAGES_ALT (alt text in brackets; HTML5 layout)
    int m_nLinks = LINKS_NONE;      // LINKS_NONE, LINKS_INLINE (" <URL>") or LINKS_REFS ("[N]"; HTML5 layout)
    int m_nFormat = FORMAT_TEXT;    // FORMAT_TEXT, FORMAT_JSONL or FORMAT_WET
    int m_nContent = CONTENT_ALL;   // CONTENT_ALL or CONTENT_MAIN (the page's main text alone)
};

// The widest page: a rule is that many dashes and a centred line's pad half
// of it, so the width bounds what one tag can add to the output. The command
// line takes no wider page; a wider stored one is read as this.
constexpr unsigned PAGE_WIDTH_MAX = 10000;

// The page width as a job holds it: any wider page is as wide as a page can
// be.
inline int JobPageWidth(unsigned nPageWidth)
{
    return static_cast<int>(nPageWidth > PAGE_WIDTH_MAX ? PAGE_WIDTH_MAX : nPageWidth);
}

// The text without the ASCII whitespace (TAB, LF, FF, CR, space) around it,
// as the encoding labels are read.
inline std::string_view TrimOptionValue(std::string_view text)
{
    constexpr std::string_view BLANKS = "\t\n\f\r ";
    const size_t first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos)
        return std::string_view();
    return text.substr(first, text.find_last_not_of(BLANKS) - first + 1);
}

// Whether the trimmed text is the word `word` (lower case), in any case.
inline bool IsOptionWord(std::string_view text, std::string_view word)
{
    text = TrimOptionValue(text);
    return text.size() == word.size() && StrNICmp(text.data(), word.data(), word.size()) == 0;
}

// The value of an encoding option: "auto" in any case becomes "auto", a
// label that lookUp accepts is kept (trimmed). False for anything else, with
// `value` unchanged.
inline bool ParseEncoding(std::string_view text, std::string& value,
                          bool (*lookUp)(std::string_view, SEncoding&))
{
    SEncoding encoding;
    if (IsOptionWord(text, "auto"))
        value = "auto";
    else if (lookUp(text, encoding))
        value = TrimOptionValue(text);
    else
        return false;
    return true;
}

// --encoding and the stored Encoding: labels for reading.
inline bool ParseInputEncoding(std::string_view text, std::string& value)
{
    return ParseEncoding(text, value, LookUpInputLabel);
}

// --output-encoding and the stored OutputEncoding: labels for writing.
inline bool ParseOutputEncoding(std::string_view text, std::string& value)
{
    return ParseEncoding(text, value, LookUpOutputLabel);
}

// The largest worker count --jobs and the stored Jobs take.
constexpr unsigned JOBS_LIMIT = 1024;

// The value of --jobs and of the stored Jobs: a decimal number from 0 to
// JOBS_LIMIT, blanks around it allowed. False for anything else, with
// nJobs unchanged.
inline bool ParseJobs(std::string_view text, unsigned& nJobs)
{
    text = TrimOptionValue(text);
    if (text.empty() || text.size() > 4)
        return false;
    unsigned n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > JOBS_LIMIT)
        return false;
    nJobs = n;
    return true;
}

// Options given on the command line: they override the stored ones for one
// run and are never saved.
struct COptionOverrides {
    std::optional<unsigned> m_nPageWidth;
    std::optional<bool> m_bScriptString;
    std::optional<bool> m_bComment;
    std::optional<bool> m_bSameFolder;
    std::optional<std::string> m_strSaveFolder;  // --output-dir also turns m_bSameFolder off
    std::optional<bool> m_bRenameSave;
    std::optional<std::string> m_strEncoding;        // --encoding, as ParseInputEncoding gives it
    std::optional<std::string> m_strOutputEncoding;  // --output-encoding, as ParseOutputEncoding gives it
    std::optional<bool> m_bLfLineEnds;               // --line-ends
    std::optional<unsigned> m_nJobs;                 // --jobs
    std::optional<std::string> m_strMirrorRoot;      // --mirror-root, made a real path before a batch starts
    std::optional<bool> m_bSync;                     // --sync, --no-sync
    // --overwrite; --overwrite, --rename and --no-rename are one choice, so
    // each of them sets both this and m_bRenameSave.
    std::optional<bool> m_bOverwrite;
    std::optional<int> m_nLayout;                    // --layout
    std::optional<int> m_nRuby;                      // --ruby
    std::optional<bool> m_bKeepHidden;               // --hidden
    std::optional<int> m_nImages;                    // --images
    std::optional<int> m_nLinks;                     // --links
    std::optional<int> m_nFormat;                    // --format
    std::optional<int> m_nContent;                   // --content

    // Puts every override given into the options.
    void Apply(COptions& options) const;
};
