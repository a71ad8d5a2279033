#pragma once
// Helpers for the engine tests: run a whole conversion of an HTML byte string
// through real files and give back the output bytes.

#include <cstdint>
#include <string>

#include "common/TestBytes.h"
#include "engine/ConversionJob.h"

struct SConvertOptions {
    int32_t m_nPageWidth = 78;
    bool m_bScriptString = true;
    bool m_bComment = false;
    std::string m_strEncoding = "auto";        // input encoding: auto or a label
    std::string m_strOutputEncoding = "auto";  // output encoding: auto or a label
    bool m_bLfLineEnds = false;                // LF line ends instead of CR LF
    int m_nLayout = LAYOUT_AUTO;               // LAYOUT_AUTO, LAYOUT_CLASSIC or LAYOUT_HTML5
    int m_nRuby = RUBY_BASE;                   // RUBY_BASE or RUBY_PAREN
    bool m_bKeepHidden = false;                // the parts a page hides are written
    int m_nLinks = LINKS_NONE;                 // LINKS_NONE, LINKS_INLINE or LINKS_REFS
    int m_nImages = IMAGES_NONE;               // IMAGES_NONE or IMAGES_ALT
    int m_nContent = CONTENT_ALL;              // CONTENT_ALL or CONTENT_MAIN
};

// Converts html with a fresh job and returns the bytes of the output file.
std::string ConvertHtml(const std::string& html, const SConvertOptions& options = {});

// Converts html with the given job (which keeps its state between calls, as
// in a batch) and returns the bytes of the output file.
std::string ConvertWithJob(CConversionJob& job, const std::string& html);

// Converts html with a fresh job whose output goes into a pipe; returns how
// many bytes came out, and in first/last up to 64 bytes from each end.
uint64_t ConvertCounting(const std::string& html, const SConvertOptions& options,
                         std::string* first = nullptr, std::string* last = nullptr);
