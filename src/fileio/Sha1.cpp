// SHA-1 (FIPS 180-4) over a byte string held whole, and base32.

#include "fileio/Sha1.h"

#include <cstdint>
#include <cstring>

namespace {

uint32_t Rotate(uint32_t x, int n)
{
    // n must stay between 1 and 31, because shifting a 32-bit value by 32 is undefined; the
    // callers pass 1, 5 and 30.
    return (x << n) | (x >> (32 - n));
}

// Updates h in place from 64 readable bytes, so the blocks must be passed in message order.
void Sha1Block(uint32_t h[5], const unsigned char* block)
{
    uint32_t w[80];
    // Words are built big-endian byte by byte, so the host's byte order and the alignment of block
    // do not matter.
    for (int i = 0; i < 16; ++i)
        w[i] = uint32_t(block[4 * i]) << 24 | uint32_t(block[4 * i + 1]) << 16 | uint32_t(block[4 * i + 2]) << 8 |
               uint32_t(block[4 * i + 3]);
    for (int i = 16; i < 80; ++i)
        w[i] = Rotate(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
        uint32_t f, k;
        if (i < 20) {
            f = (b & c) | (~b & d);
            k = 0x5A827999;
        } else if (i < 40) {
            f = b ^ c ^ d;
            k = 0x6ED9EBA1;
        } else if (i < 60) {
            f = (b & c) | (b & d) | (c & d);
            k = 0x8F1BBCDC;
        } else {
            f = b ^ c ^ d;
            k = 0xCA62C1D6;
        }
        const uint32_t t = Rotate(a, 5) + f + e + k + w[i];
        e = d;
        d = c;
        c = Rotate(b, 30);
        b = a;
        a = t;
    }
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

}  // namespace

std::string Sha1Digest(const void* data, size_t size)
{
    uint32_t h[5] = {0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476, 0xC3D2E1F0};
    const unsigned char* p = static_cast<const unsigned char*>(data);
    size_t left = size;
    while (left >= 64) {
        Sha1Block(h, p);
        p += 64;
        left -= 64;
    }
    // The last bytes, a 1 bit, zeros, and the length in bits.
    unsigned char tail[128] = {};
    std::memcpy(tail, p, left);
    tail[left] = 0x80;
    // The 0x80 byte and the 8 length bytes need 9 bytes: 55 left over just fit one block, 56 take
    // two.
    const size_t tailSize = left < 56 ? 64 : 128;
    const uint64_t bits = uint64_t(size) * 8;
    for (int i = 0; i < 8; ++i)
        tail[tailSize - 1 - i] = static_cast<unsigned char>(bits >> (8 * i));
    Sha1Block(h, tail);
    if (tailSize == 128)
        Sha1Block(h, tail + 64);
    std::string digest(20, '\0');
    for (int i = 0; i < 20; ++i)
        digest[i] = static_cast<char>(h[i / 4] >> (24 - 8 * (i % 4)));
    return digest;
}

std::string Base32(const std::string& bytes)
{
    static const char ALPHABET[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ234567";
    std::string text;
    uint32_t buffer = 0;
    int bits = 0;
    for (unsigned char c : bytes) {
        buffer = (buffer << 8) | c;
        bits += 8;
        // At most 4 bits stay pending between bytes; older bits still in buffer are masked off by
        // the 31.
        while (bits >= 5) {
            text += ALPHABET[(buffer >> (bits - 5)) & 31];
            bits -= 5;
        }
    }
    // The last 1 to 4 bits are filled up with zeros on the right: the single byte 0xFF gives 31
    // and 28, "74", then six '='.
    if (bits > 0)
        text += ALPHABET[(buffer << (5 - bits)) & 31];
    // A 20-byte digest is 160 bits, exactly 32 characters, and gets no padding.
    while (text.size() % 8 != 0)
        text += '=';
    return text;
}
