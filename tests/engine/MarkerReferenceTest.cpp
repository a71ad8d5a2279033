// The marker conversion finds markers by searching for 0xFF and settles
// character boundaries by counting lead bytes. This checks it against a
// plain byte-by-byte walk of the same rules on many generated pieces, with
// the bytes that matter (0xFF, the two marker kinds, lead bytes, kana,
// blanks) over-represented.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "EngineTestUtil.h"
#include "convert/ConversionJob.h"

namespace {

bool IsLead(unsigned char c)
{
    return (c >= 0x80 && c <= 0x9F) || c >= 0xE0;
}

// The conversion one byte at a time.
std::string ConvertByBytes(const std::string& source, bool& bLastDoubleByte)
{
    if (source.empty())
        return std::string();
    bool prev = bLastDoubleByte;
    std::string out;
    size_t i = 0;
    const size_t n = source.size();
    auto at = [&](size_t k) { return k < n ? static_cast<unsigned char>(source[k]) : 0; };
    while (i < n) {
        const unsigned char b = at(i);
        if (b == 0xFF && i + 1 < n && at(i + 1) == 0xA0) {
            out += ' ';
            prev = false;
            i += 2;
        } else if (b == 0xFF && i + 1 < n && at(i + 1) == 0xA1) {
            i += 2;
            const unsigned char next = at(i);
            if (!(prev && IsLead(next)) && !(!out.empty() && out.back() == ' '))
                out += ' ';
            prev = false;
        } else if (b == 0xFF) {
            out += '\xff';
            prev = false;
            ++i;
        } else if (IsLead(b)) {
            out += static_cast<char>(b);
            if (i + 1 < n) {
                out += source[i + 1];
                i += 2;
            } else {
                ++i;
            }
            prev = true;
        } else {
            out += static_cast<char>(b);
            prev = false;
            ++i;
        }
    }
    bLastDoubleByte = prev;
    return out;
}

}  // namespace

TEST(ConvertMarkersReference, AgreesWithTheByteWalk)
{
    const unsigned char alphabet[] = {0xFF, 0xFF, 0xFF, 0xA0, 0xA1, 0x81, 0x82, 0x9F,
                                      0xE0, 0xFC, 0x40, 0xB1, 0xDF, ' ',  ' ',  'a'};
    std::mt19937 random(20261220);
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<size_t> length(0, 24);
    int failures = 0;
    for (int round = 0; round < 200000 && failures < 5; ++round) {
        std::string source;
        for (size_t k = length(random); k > 0; --k)
            source += static_cast<char>(alphabet[pick(random)]);
        const bool flagIn = (round & 1) != 0;

        bool expectedFlag = flagIn;
        const std::string expected = ConvertByBytes(source, expectedFlag);

        std::string buffer = source + '\x7f';
        bool flag = flagIn;
        unsigned char* data = reinterpret_cast<unsigned char*>(buffer.data());
        const size_t n = ConvertMarkers(data, source.size(), data, flag);
        const std::string actual(buffer.data(), n);
        if (actual != expected || flag != expectedFlag || buffer[n] != '\0') {
            ++failures;
            ADD_FAILURE() << "source: " << Escape(source) << " flag in: " << flagIn
                          << "\n expected: " << Escape(expected) << " flag " << expectedFlag
                          << "\n actual:   " << Escape(actual) << " flag " << flag;
        }
    }
}
