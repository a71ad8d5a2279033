// The marker conversion finds markers by searching for 0xFF and settles
// character boundaries by counting lead bytes. This checks it against a
// plain byte-by-byte walk of the same rules on many generated pieces, with
// the bytes that matter (0xFF, the two marker kinds, lead bytes, kana,
// blanks) over-represented.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "EngineTestUtil.h"
#include "engine/ConversionJob.h"
#include "encoding/Utf8Rules.h"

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
        // The same into a buffer of its own: the characters are then read
        // from the copy, not from the source.
        std::string apart(source.size() + 1, '\x7f');
        bool flagApart = flagIn;
        const size_t nApart = ConvertMarkers(reinterpret_cast<const unsigned char*>(source.data()), source.size(),
                                             reinterpret_cast<unsigned char*>(apart.data()), flagApart);
        if (std::string(apart.data(), nApart) != expected || flagApart != expectedFlag) {
            ++failures;
            ADD_FAILURE() << "apart, source: " << Escape(source) << " flag in: " << flagIn;
        }
        if (actual != expected || flag != expectedFlag || buffer[n] != '\0') {
            ++failures;
            ADD_FAILURE() << "source: " << Escape(source) << " flag in: " << flagIn
                          << "\n expected: " << Escape(expected) << " flag " << expectedFlag
                          << "\n actual:   " << Escape(actual) << " flag " << flag;
        }
    }
}

namespace {

// ConvertMarkersUtf8 one character at a time: the text is valid UTF-8 (the
// Unicode mode's lines are), every 0xFF a marker or a lone 0xFF.
std::string ConvertUtf8ByCharacters(const std::string& source, uint32_t& lastChar)
{
    if (source.empty())
        return std::string();
    const auto* p = reinterpret_cast<const unsigned char*>(source.data());
    const size_t n = source.size();
    uint32_t prev = lastChar;
    std::string out;
    size_t i = 0;
    while (i < n) {
        if (p[i] != 0xFF) {
            size_t len = 0;
            prev = DecodeUtf8(p + i, p + n, len);
            out.append(source, i, len);
            i += len;
            continue;
        }
        if (i + 1 < n && p[i + 1] == 0xA0) {
            out += ' ';
            i += 2;
        } else if (i + 1 < n && p[i + 1] == 0xA1) {
            i += 2;
            uint32_t next = 0;
            if (i < n && p[i] != 0xFF) {
                size_t len = 0;
                next = DecodeUtf8(p + i, p + n, len);
            }
            if (!IsSoftBreakJoinerUtf8(prev, next) && !(!out.empty() && out.back() == ' '))
                out += ' ';
        } else {
            out += '\xFF';
            ++i;
        }
        prev = ' ';
    }
    lastChar = prev;
    return out;
}

}  // namespace

TEST(ConvertMarkersReference, Utf8AgreesWithTheCharacterWalk)
{
    // Markers and their bytes alone, blanks, narrow and wide characters, a zero
    // width space, Hangul (not wide for the rule).
    const char* const pieces[] = {"\xFF", "\xFF\xA0", "\xFF\xA1", "\xFF\xA1", "\xA0", " ", "a",
                                  "\xC3\xA9", "\xE3\x81\x82", "\xE6\xBC\xA2", "\xEF\xBD\xB1",
                                  "\xE2\x80\x8B", "\xEA\xB0\x80", "\xF0\x9F\x98\x80"};
    std::mt19937 random(20261221);
    std::uniform_int_distribution<size_t> pick(0, sizeof pieces / sizeof pieces[0] - 1);
    std::uniform_int_distribution<size_t> length(0, 16);
    const uint32_t carried[] = {' ', 0x3042, 0x200B, 'a'};
    int failures = 0;
    for (int round = 0; round < 100000 && failures < 5; ++round) {
        std::string source;
        for (size_t k = length(random); k > 0; --k)
            source += pieces[pick(random)];
        // A 0xA0 or 0xA1 of its own only right behind a 0xFF (no piece holds
        // one inside a character), so the rest stays valid UTF-8.
        std::string valid;
        for (size_t i = 0; i < source.size(); ++i) {
            const unsigned char c = static_cast<unsigned char>(source[i]);
            if ((c == 0xA0 || c == 0xA1) && (i == 0 || static_cast<unsigned char>(source[i - 1]) != 0xFF))
                continue;
            valid += source[i];
        }
        const uint32_t lastIn = carried[round % 4];
        uint32_t expectedLast = lastIn;
        const std::string expected = ConvertUtf8ByCharacters(valid, expectedLast);

        std::string buffer = valid + '\x7f';
        uint32_t last = lastIn;
        unsigned char* data = reinterpret_cast<unsigned char*>(buffer.data());
        const size_t n = ConvertMarkersUtf8(data, valid.size(), data, last);
        const std::string actual(buffer.data(), n);
        if (actual != expected || last != expectedLast || buffer[n] != '\0') {
            ++failures;
            ADD_FAILURE() << "source: " << Escape(valid) << " last in: U+" << std::hex << lastIn
                          << "\n expected: " << Escape(expected) << " last U+" << expectedLast
                          << "\n actual:   " << Escape(actual) << " last U+" << last;
        }
    }
}
