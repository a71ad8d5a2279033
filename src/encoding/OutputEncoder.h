#pragma once
// Turning the engine's output text into the bytes of the output file: the
// line ends the user chose, and the output encoding.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "encoding/EncodingLabels.h"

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

private:
    size_t ConvertWhole(const char* text, size_t length, std::string& out);
    size_t DecodeShiftJis(const char* text, size_t length, std::string& utf8);
    size_t EncodeFromUtf8(const char* text, size_t length, std::string& out);
    void WriteMissing(uint32_t codePoint, std::string& out);
    void WriteReplacement(std::string& out);
    int RunConverter(void* hConverter, const char** ppIn, size_t* pInLeft, std::string& out);
    bool OpenEncoder(const std::string& strName);
    void CloseEncoder();

    bool m_bConvert;               // Begin chose a conversion and could open it
    bool m_bLfLineEnds;            // LF alone as the line end, otherwise CR LF
    bool m_bShiftJisSource;        // the text is code page 932, decoded to UTF-8 first
    bool m_bAsciiReferences;       // the target writes "&#N;" as its ASCII bytes (ASCII-based, no shift states)
    EEncodingKind m_nTargetKind;   // what is written
    void* m_hDecoder;              // iconv_t from CP932 to UTF-8; opened when first needed, kept
    void* m_hEncoder;              // iconv_t from UTF-8 to the target; null when the target is UTF-8
    std::string m_strEncoderName;  // the iconv name m_hEncoder was opened for (kept for the next Begin)
    std::string m_strTail;         // a character cut at the end of the last piece, still to come whole
    std::string m_strSource;       // the piece behind the tail, with its line ends applied
    std::string m_strUtf8;         // a Shift_JIS piece decoded, before it is encoded for the target
    std::unique_ptr<char[]> m_pChunk;  // where the converter writes, CONVERT_CHUNK bytes at a time
};
