#pragma once
// Deciding, per file, in which mode a page is converted and making its text
// ready for that mode: a byte-order mark, then a declaration, then an
// all-ASCII page with the HTML5 doctype, then the content decide (or the
// encoding the user named).

#include <cstddef>
#include <cstdint>
#include <string>

#include "encoding/EncodingLabels.h"
#include "encoding/Html5Doctype.h"  // the doctype test, which detection shares with the choice of layout

// The step of detection that decided a file's mode, in the order they are
// tried.
enum EDetectStep {
    DETECT_STEP_NAMED,        // the encoding the user named; no detection
    DETECT_STEP_MARK,         // a byte-order mark
    DETECT_STEP_TRANSPORT,    // the charset the page's transport named (an HTTP Content-Type)
    DETECT_STEP_DECLARATION,  // a <meta> or XML declaration that holds
    DETECT_STEP_ASCII_HTML5,  // an all-ASCII page with the HTML5 doctype: UTF-8
    DETECT_STEP_UTF8,         // the content as UTF-8
    DETECT_STEP_EUC_JP,       // the content as EUC-JP
    DETECT_STEP_FALLBACK,     // nothing matched: the Shift_JIS mode
};

// The step's name, as tests and messages show it.
const char* DetectStepName(EDetectStep step);

// What the loaded bytes of one file become.
struct SPreparedInput {
    bool m_bUnicode = false;  // Unicode mode (the text is valid UTF-8); otherwise the Shift_JIS mode
    size_t m_nSkip = 0;       // bytes at the start of the original to pass over (a byte-order mark)
    bool m_bReplaced = false; // m_strText replaces the original bytes (decoded or repaired)
    std::string m_strText;    // the UTF-8 text, when m_bReplaced
    SEncoding m_source;       // the encoding the bytes were read in (for messages and tests)
    EDetectStep m_nStep = DETECT_STEP_FALLBACK;  // the step that decided (for messages and tests)
    uint64_t m_nReplaced = 0; // U+FFFD the decoding or repair put in for ill-formed input
};

// Detects the encoding of data (pForced null) or uses *pForced (from
// LookUpInputLabel), and fills prepared. Never fails: anything undecidable
// falls back to the Shift_JIS mode on the original bytes. pTransport, when
// given, is the encoding the page's transport named (the charset of an HTTP
// Content-Type): it decides after a byte-order mark and before the page's
// own declaration, and is read as a named encoding is.
void PrepareInput(const unsigned char* data, size_t size, const SEncoding* pForced, SPreparedInput& prepared,
                  const SEncoding* pTransport = nullptr);

// Whether every byte 0x80 or above of data belongs to a well-formed EUC-JP
// sequence (0xA1-0xFE 0xA1-0xFE; 0x8E 0xA1-0xDF; 0x8F 0xA1-0xFE 0xA1-0xFE)
// and at least one two-byte character is kana (first byte 0xA4 or 0xA5,
// second 0xA1-0xF6).
bool LooksLikeEucJp(const unsigned char* data, size_t size);
