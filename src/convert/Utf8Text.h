#pragma once
// Whole-text UTF-8 operations used when a file is loaded: counting well-
// and ill-formed sequences (detection) and replacing the ill-formed ones.

#include <cstddef>
#include <cstdint>
#include <string>

// Counts over data the well-formed UTF-8 sequences of 2 to 4 bytes (valid)
// and the ill-formed subsequences (invalid), each maximal subpart counted
// once, as the Unicode standard's U+FFFD substitution counts them.
void CountUtf8(const unsigned char* data, size_t size, uint64_t& valid, uint64_t& invalid);

// Appends data to out with each ill-formed subsequence (maximal subpart)
// replaced by U+FFFD; well-formed sequences and ASCII are copied unchanged.
void AppendRepairedUtf8(const unsigned char* data, size_t size, std::string& out);
