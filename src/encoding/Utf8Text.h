#pragma once
// Whole-text UTF-8 operations used when a file is loaded: counting well-
// and ill-formed sequences (detection) and replacing the ill-formed ones.

#include <cstddef>
#include <cstdint>
#include <string>

// The bytes the vector check decides at a time (the last chunk of a text
// may be shorter, and a chunk ends up to three bytes early so as not to cut
// a character). A chunk found well-formed is passed over whole; one that is
// not is walked sequence by sequence.
constexpr size_t UTF8_CHECK_CHUNK = 4096;

// Counts over data the well-formed UTF-8 sequences of 2 to 4 bytes (valid)
// and the ill-formed subsequences (invalid), each maximal subpart counted
// once, as the Unicode standard's U+FFFD substitution counts them.
void CountUtf8(const unsigned char* data, size_t size, uint64_t& valid, uint64_t& invalid);

// Appends data to out with each ill-formed subsequence (maximal subpart)
// replaced by U+FFFD; well-formed sequences and ASCII are copied unchanged.
void AppendRepairedUtf8(const unsigned char* data, size_t size, std::string& out);

// A position b, pos <= b <= min(pos + 3, size), at which a unit of the text
// certainly starts, a unit being a well-formed sequence, an ASCII byte or a
// maximal subpart: counting [0, b) and [b, size) apart gives the counts of
// the whole. Any byte that is no continuation (80-BF) starts a unit, and so
// does a continuation with three continuations (or the start of the text)
// right before it, since no unit is longer than four bytes and none has a
// continuation for its first byte unless that byte is a unit alone.
size_t Utf8UnitBoundary(const unsigned char* data, size_t size, size_t pos);

// Whether CountUtf8 and AppendRepairedUtf8 pass over well-formed chunks with
// the AVX2 check (the process's kernel set is avx2); otherwise they walk
// every sequence with the plain decoder.
bool Utf8VectorCheckInUse();
