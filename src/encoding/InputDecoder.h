#pragma once
// Decoding a page in another encoding to UTF-8 through the system converter
// (iconv), as browsers decode it: nothing is ever dropped silently.

#include <cstddef>
#include <cstdint>
#include <string>

#include "encoding/EncodingLabels.h"

// Decodes data in the given encoding and appends valid UTF-8 to out. Each
// code unit the converter refuses (an invalid or incomplete sequence)
// becomes one U+FFFD (a code unit is two bytes in UTF-16, one byte in the
// byte encodings); windows-1252's five undefined bytes become the C1
// characters of the same value; whatever the converter gives is made valid
// UTF-8 (values above U+10FFFF and surrogates become U+FFFD, one per
// maximal subpart). errors, when given, receives the number of U+FFFD put
// in for faults of either kind. False (out and errors unchanged) when no
// converter can be opened for the encoding.
bool DecodeToUtf8(const unsigned char* data, size_t size, const SEncoding& encoding, std::string& out,
                  uint64_t* errors = nullptr);
