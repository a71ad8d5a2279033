#pragma once
// Small string helpers with fixed behaviour: only the ASCII letters A-Z and
// a-z are treated without regard to case, whatever the locale.

#include <cstddef>

// Compares at most n bytes, stopping at a zero byte; 0 when equal, otherwise
// negative or positive as the first differing (lower-cased) byte is smaller
// or larger.
int StrNICmp(const char* a, const char* b, size_t n);
// Compares two zero-terminated strings.
int StrICmp(const char* a, const char* b);
// Turns A-Z into a-z in place; returns text.
char* StrLwr(char* text);
// Reads a decimal integer: leading blanks, an optional sign, digits; 0 when
// no digit follows. A value beyond the range of int is clamped to it.
int StrToInt(const char* text);
