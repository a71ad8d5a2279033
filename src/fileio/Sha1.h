#pragma once
// SHA-1 of a byte string, and the base32 form WARC digests are written in.

#include <cstddef>
#include <string>

// The 20 bytes of the SHA-1 digest of data.
std::string Sha1Digest(const void* data, size_t size);

// bytes in base32 (RFC 4648: A-Z and 2-7, '=' padding), as WARC files
// write their digests ("sha1:" and 32 characters).
std::string Base32(const std::string& bytes);
