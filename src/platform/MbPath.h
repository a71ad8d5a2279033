#pragma once
// Searching paths byte by byte without splitting a multibyte character of
// the current locale: in Shift_JIS the second byte of a double-byte
// character may be any of the ASCII punctuation bytes.

#include <cstddef>
#include <string>

// The position of the last `c` (an ASCII byte) in text[0..length) that
// stands as a character of its own, not as the second byte of a multibyte
// character; std::string::npos when there is none. A byte that does not
// begin a valid character counts as a character of one byte.
size_t MbFindLast(const char* text, size_t length, char c);

inline size_t MbFindLast(const std::string& text, char c)
{
    return MbFindLast(text.data(), text.size(), c);
}
