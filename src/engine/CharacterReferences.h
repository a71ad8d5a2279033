#pragma once
// The named character references of HTML (2,231 names, case-sensitive, each
// with or without its ';' exactly as the HTML standard lists it).

#include <cstddef>
#include <cstdint>

// The longest name that text (just behind the '&', zero-terminated) starts
// with. Returns the length of that name in bytes (its ';' included when the
// listed name has one), or 0 when none matches; codePoints receives its one
// or two code points and count their number.
size_t FindNamedReference(const unsigned char* text, uint32_t codePoints[2], int& count);
