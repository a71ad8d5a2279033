#pragma once
// The encoding labels the program understands: in <meta> and XML
// declarations, and as the values of --encoding and --output-encoding (and
// the stored options Encoding and OutputEncoding). One table serves all.

#include <string>
#include <string_view>

// What a label stands for.
enum EEncodingKind {
    ENC_SHIFT_JIS,     // code page 932: the Shift_JIS mode's own bytes
    ENC_UTF8,          // UTF-8
    ENC_WINDOWS_1252,  // windows-1252 as browsers read it (the five holes are C1 characters)
    ENC_ASCII,         // ASCII; only ever the result of an output label
    ENC_UTF16LE,       // UTF-16, little-endian
    ENC_UTF16BE,       // UTF-16, big-endian
    ENC_EUC_JP,        // EUC-JP, read through the system's "EUC-JP-MS" table
    ENC_OTHER,         // any other encoding the system converter can open
};

struct SEncoding {
    EEncodingKind m_nKind = ENC_SHIFT_JIS;
    std::string m_strIconvName = "CP932";  // the name iconv_open takes for it
};

// The ASCII whitespace around labels and between the parts of the
// declarations that name them: TAB, LF, FF, CR and space.
constexpr bool IsLabelSpace(unsigned char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// Removes the ASCII whitespace around label and checks what is left: 1 to
// 40 bytes of ASCII letters, digits, '-', '_', '.' and ':' (so no iconv
// suffix such as "//TRANSLIT" can ever be given). True with name viewing
// those bytes; false when label cannot be a label at all.
bool TrimLabel(std::string_view label, std::string_view& name);

// Looks a label up for reading: matched without regard to ASCII case, after
// the ASCII whitespace (TAB, LF, FF, CR, space) around it is removed; it
// must then be 1 to 40 bytes of letters, digits, '-', '_', '.' and ':'.
// The ASCII labels mean windows-1252. A label outside the table counts when
// iconv can open a converter from it to UTF-8 (ENC_OTHER, iconv name = the
// trimmed label). False for anything else, with encoding unchanged. Safe
// to call from several threads at once.
bool LookUpInputLabel(std::string_view label, SEncoding& encoding);

// The same for writing: "ansi_x3.4-1968", "ascii" and "us-ascii" mean
// ENC_ASCII (iconv "ASCII"); UTF-16 labels mean that byte order without a
// mark; a label outside the table counts when iconv can open a converter
// from UTF-8 to it. False (encoding unchanged) for anything else.
bool LookUpOutputLabel(std::string_view label, SEncoding& encoding);

// The name the WHATWG Encoding Standard gives the encoding (UTF-8,
// Shift_JIS, EUC-JP, windows-1252, UTF-16LE, ...), for reports of what a
// page was read in. An encoding outside the table is named by its label in
// lower case, or by the standard's name where that label is a common one.
std::string EncodingStandardName(const SEncoding& encoding);
