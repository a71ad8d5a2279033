#pragma once
// The Unicode mode's rules, all in this one file: what a character is (a
// UTF-8 sequence, never split), when a source line break between two
// characters disappears, how wide a character is on the page, and how a
// code point becomes bytes. Unicode properties come from ICU.

#include <cstddef>
#include <cstdint>

constexpr uint32_t UNICODE_REPLACEMENT = 0xFFFD;  // U+FFFD, for every ill-formed sequence
constexpr uint32_t UNICODE_MAX = 0x10FFFF;
constexpr uint32_t UNICODE_ZWSP = 0x200B;         // ZERO WIDTH SPACE: a soft break next to it vanishes

// Longest UTF-8 sequence, in bytes.
constexpr size_t UTF8_MAX_BYTES = 4;

// Writes the UTF-8 bytes of a code point (not a surrogate, at most
// UNICODE_MAX) to dest; returns their number (1 to 4).
inline size_t EncodeUtf8(uint32_t c, unsigned char* dest)
{
    if (c < 0x80) {
        dest[0] = static_cast<unsigned char>(c);
        return 1;
    }
    if (c < 0x800) {
        dest[0] = static_cast<unsigned char>(0xC0 | (c >> 6));
        dest[1] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        dest[0] = static_cast<unsigned char>(0xE0 | (c >> 12));
        dest[1] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
        dest[2] = static_cast<unsigned char>(0x80 | (c & 0x3F));
        return 3;
    }
    dest[0] = static_cast<unsigned char>(0xF0 | (c >> 18));
    dest[1] = static_cast<unsigned char>(0x80 | ((c >> 12) & 0x3F));
    dest[2] = static_cast<unsigned char>(0x80 | ((c >> 6) & 0x3F));
    dest[3] = static_cast<unsigned char>(0x80 | (c & 0x3F));
    return 4;
}
