#pragma once
// Turning the engine's output text into the bytes of the output file: the
// line ends the user chose, and the output encoding.

#include <cstddef>
#include <string>

#include "convert/EncodingLabels.h"

class COutputEncoder {
public:
    COutputEncoder();
    ~COutputEncoder();
    COutputEncoder(const COutputEncoder&) = delete;
    COutputEncoder& operator=(const COutputEncoder&) = delete;

    // Sets up for one output file. bUnicodeSource: the engine writes UTF-8
    // (Unicode mode), otherwise Shift_JIS (code page 932). pTarget: the
    // encoding to write (from LookUpOutputLabel), or null for the mode's own
    // (no conversion). bLfLineEnds: LF alone instead of CR LF. Returns false
    // when no converter could be opened (the text is then written unconverted).
    bool Begin(bool bUnicodeSource, const SEncoding* pTarget, bool bLfLineEnds);
    // True when the text needs no change at all: no conversion and CR LF
    // line ends (the caller may then write it the usual way).
    bool IsPlain() const;
    // Appends to out the bytes for length bytes of text, in which each LF is
    // a line end. A character the target lacks is written as "&#N;" (N the
    // decimal code point); a Shift_JIS byte sequence that is not valid code
    // page 932 becomes U+FFFD first. A sequence cut at the end of text is
    // kept for the next call.
    void Encode(const char* text, size_t length, std::string& out);
    // Ends the output: what a cut sequence left pending becomes U+FFFD, and
    // a stateful encoding (ISO-2022-JP) returns to its initial state.
    void Finish(std::string& out);
};
