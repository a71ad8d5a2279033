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

// The value of --line-ends and of the stored LineEnds: "crlf" or "lf" in any
// case. False for anything else, with bLf unchanged.
inline bool ParseLineEnds(std::string_view text, bool& bLf)
{
    if (IsOptionWord(text, "crlf"))
        bLf = false;
    else if (IsOptionWord(text, "lf"))
        bLf = true;
    else
        return false;
    return true;
}

// The stored and shown form of the line ends.
inline const char* LineEndsName(bool bLf)
{
    return bLf ? "lf" : "crlf";
}

// The value of --layout and of the stored Layout: "auto", "classic" or
// "html5" in any case. False for anything else, with nLayout unchanged.
inline bool ParseLayout(std::string_view text, int& nLayout)
{
    if (IsOptionWord(text, "auto"))
        nLayout = LAYOUT_AUTO;
    else if (IsOptionWord(text, "classic"))
        nLayout = LAYOUT_CLASSIC;
    else if (IsOptionWord(text, "html5"))
        nLayout = LAYOUT_HTML5;
    else
        return false;
    return true;
}

// The stored and shown form of a layout.
inline const char* LayoutName(int nLayout)
{
    return nLayout == LAYOUT_CLASSIC ? "classic" : nLayout == LAYOUT_HTML5 ? "html5" : "auto";
}

// The value of --ruby and of the stored Ruby: "base" or "paren" in any case.
// False for anything else, with nRuby unchanged.
inline bool ParseRuby(std::string_view text, int& nRuby)
{
    if (IsOptionWord(text, "base"))
        nRuby = RUBY_BASE;
    else if (IsOptionWord(text, "paren"))
        nRuby = RUBY_PAREN;
    else
        return false;
    return true;
}

// The stored and shown form of a ruby choice.
inline const char* RubyName(int nRuby)
{
    return nRuby == RUBY_PAREN ? "paren" : "base";
}

// The value of --hidden and of the stored Hidden: "keep" or "drop" in any
// case. False for anything else, with bKeep unchanged.
inline bool ParseHidden(std::string_view text, bool& bKeep)
{
    if (IsOptionWord(text, "keep"))
        bKeep = true;
    else if (IsOptionWord(text, "drop"))
        bKeep = false;
    else
        return false;
    return true;
}

// The stored and shown form of the hidden parts' choice.
inline const char* HiddenName(bool bKeep)
{
    return bKeep ? "keep" : "drop";
}

// The value of --images and of the stored Images: "none" or "alt" in any
// case. False for anything else, with nImages unchanged.
inline bool ParseImages(std::string_view text, int& nImages)
{
    if (IsOptionWord(text, "none"))
        nImages = IMAGES_NONE;
    else if (IsOptionWord(text, "alt"))
        nImages = IMAGES_ALT;
    else
        return false;
    return true;
}

// The stored and shown form of the images' choice.
inline const char* ImagesName(int nImages)
{
    return nImages == IMAGES_ALT ? "alt" : "none";
}

// The value of --links and of the stored Links: "none", "inline" or "refs"
// in any case. False for anything else, with nLinks unchanged.
inline bool ParseLinks(std::string_view text, int& nLinks)
{
    if (IsOptionWord(text, "none"))
        nLinks = LINKS_NONE;
    else if (IsOptionWord(text, "inline"))
        nLinks = LINKS_INLINE;
    else if (IsOptionWord(text, "refs"))
        nLinks = LINKS_REFS;
    else
        return false;
    return true;
}

// The stored and shown form of the links' choice.
inline const char* LinksName(int nLinks)
{
    return nLinks == LINKS_INLINE ? "inline" : nLinks == LINKS_REFS ? "refs" : "none";
}

// The value of --format and of the stored Format: "text", "jsonl" or "wet"
// in any case. False for anything else, with nFormat unchanged.
inline bool ParseFormat(std::string_view text, int& nFormat)
{
    if (IsOptionWord(text, "text"))
        nFormat = FORMAT_TEXT;
    else if (IsOptionWord(text, "jsonl"))
        nFormat = FORMAT_JSONL;
    else if (IsOptionWord(text, "wet"))
        nFormat = FORMAT_WET;
    else
        return false;
    return true;
}

// The value of --content and of the stored Content: "all" or "main" in
// any case. False for anything else, with nContent unchanged.
inline bool ParseContent(std::string_view text, int& nContent)
{
    if (IsOptionWord(text, "all"))
        nContent = CONTENT_ALL;
    else if (IsOptionWord(text, "main"))
        nContent = CONTENT_MAIN;
    else
        return false;
    return true;
}

// The stored and shown form of a format.
inline const char* FormatName(int nFormat)
{
    return nFormat == FORMAT_JSONL ? "jsonl" : nFormat == FORMAT_WET ? "wet" : "text";
}

// The stored and shown form of the content's choice.
inline const char* ContentName(int nContent)
{
    return nContent == CONTENT_MAIN ? "main" : "all";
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

    void Apply(COptions& options) const
    {
        if (m_nPageWidth)
            options.m_nPageWidth = *m_nPageWidth;
        if (m_bScriptString)
            options.m_bScriptString = *m_bScriptString;
        if (m_bComment)
            options.m_bComment = *m_bComment;
        if (m_bSameFolder)
            options.m_bSameFolder = *m_bSameFolder;
        if (m_strSaveFolder)
            options.m_strSaveFolder = *m_strSaveFolder;
        if (m_bRenameSave)
            options.m_bRenameSave = *m_bRenameSave;
        if (m_strEncoding)
            options.m_strEncoding = *m_strEncoding;
        if (m_strOutputEncoding)
            options.m_strOutputEncoding = *m_strOutputEncoding;
        if (m_bLfLineEnds)
            options.m_bLfLineEnds = *m_bLfLineEnds;
        if (m_nJobs)
            options.m_nJobs = *m_nJobs;
        if (m_strMirrorRoot)
            options.m_strMirrorRoot = *m_strMirrorRoot;
        if (m_bSync)
            options.m_bSync = *m_bSync;
        if (m_bOverwrite)
            options.m_bOverwrite = *m_bOverwrite;
        if (m_nLayout)
            options.m_nLayout = *m_nLayout;
        if (m_nRuby)
            options.m_nRuby = *m_nRuby;
        if (m_bKeepHidden)
            options.m_bKeepHidden = *m_bKeepHidden;
        if (m_nImages)
            options.m_nImages = *m_nImages;
        if (m_nLinks)
            options.m_nLinks = *m_nLinks;
        if (m_nFormat)
            options.m_nFormat = *m_nFormat;
        if (m_nContent)
            options.m_nContent = *m_nContent;
    }
};
