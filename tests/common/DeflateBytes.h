#pragma once
// Compressed bytes made with zlib for the tests of the readers that undo
// them: gzip (windowBits 16 + MAX_WBITS), zlib (MAX_WBITS) or raw deflate
// (-MAX_WBITS).

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

inline std::string Deflate(const std::string& data, int windowBits)
{
    z_stream zip{};
    EXPECT_EQ(deflateInit2(&zip, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    std::string out(deflateBound(&zip, data.size()) + 32, '\0');
    zip.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    zip.avail_in = static_cast<uInt>(data.size());
    zip.next_out = reinterpret_cast<Bytef*>(out.data());
    zip.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zip, Z_FINISH), Z_STREAM_END);
    out.resize(out.size() - zip.avail_out);
    deflateEnd(&zip);
    return out;
}
