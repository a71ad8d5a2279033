// FindNamedReference as a table of texts, and against a plain scan of every
// listed name on texts made from each name.

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/generated/NamedReferenceTable.h"
#include "engine/CharacterReferences.h"

namespace {

struct SMatch {
    size_t m_nLength;
    int m_nCount;
    uint32_t m_anCodePoints[2];
};

bool operator==(const SMatch& a, const SMatch& b)
{
    return a.m_nLength == b.m_nLength && a.m_nCount == b.m_nCount
        && a.m_anCodePoints[0] == b.m_anCodePoints[0] && a.m_anCodePoints[1] == b.m_anCodePoints[1];
}

std::ostream& operator<<(std::ostream& out, const SMatch& match)
{
    return out << "length " << match.m_nLength << ", " << match.m_nCount << " code points " << std::hex
               << "U+" << match.m_anCodePoints[0] << " U+" << match.m_anCodePoints[1] << std::dec;
}

// Looks text up from a heap copy that ends right at its zero, so that the
// sanitizer build reports any read past it.
SMatch Find(const std::string& text)
{
    std::vector<unsigned char> bytes(text.begin(), text.end());
    bytes.push_back(0);
    SMatch match{};
    match.m_nLength = FindNamedReference(bytes.data(), match.m_anCodePoints, match.m_nCount);
    return match;
}

// The longest listed name that text starts with, by trying every entry.
SMatch FindByScan(const std::string& text)
{
    SMatch match{};
    for (size_t i = 0; i < NAMEDREF_COUNT; ++i) {
        const SNamedReference& entry = NAMEDREF_TABLE[i];
        if (text.compare(0, entry.m_nLength, entry.m_pszName) == 0 && entry.m_nLength > match.m_nLength) {
            match.m_nLength = entry.m_nLength;
            match.m_nCount = entry.m_anCodePoints[1] != 0 ? 2 : 1;
            match.m_anCodePoints[0] = entry.m_anCodePoints[0];
            match.m_anCodePoints[1] = entry.m_anCodePoints[1];
        }
    }
    return match;
}

std::string Escaped(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        if (c >= 0x20 && c < 0x7F) {
            out += static_cast<char>(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace

TEST(NamedRefTable, EveryRow)
{
    struct SRow {
        const char* m_pszText;
        SMatch m_expected;
    };
    const SRow rows[] = {
        // The longest listed name wins.
        {"ltrif;", {6, 1, {0x25C2, 0}}},
        {"Lt;", {3, 1, {0x226A, 0}}},
        {"notin;", {6, 1, {0x2209, 0}}},
        {"notit;", {3, 1, {0xAC, 0}}},
        {"notin", {3, 1, {0xAC, 0}}},
        {"frac12;", {7, 1, {0xBD, 0}}},
        {"sup2", {4, 1, {0xB2, 0}}},
        {"ThickSpace;x", {11, 2, {0x205F, 0x200A}}},
        // Names listed without ';' match before any other byte.
        {"ltx", {2, 1, {0x3C, 0}}},
        {"ampersand", {3, 1, {0x26, 0}}},
        {"amp;x", {4, 1, {0x26, 0}}},
        {"copyright", {4, 1, {0xA9, 0}}},
        {"nbspx", {4, 1, {0xA0, 0}}},
        {"nbsp;", {5, 1, {0xA0, 0}}},
        {"frac12", {6, 1, {0xBD, 0}}},
        {"gt\xFF", {2, 1, {0x3E, 0}}},
        // The frequent names, compared before the search, and their neighbours.
        {"copy;;", {5, 1, {0xA9, 0}}},
        {"copysr;", {7, 1, {0x2117, 0}}},
        {"quot;quot;", {5, 1, {0x22, 0}}},
        {"lt;x", {3, 1, {0x3C, 0}}},
        {"gt;", {3, 1, {0x3E, 0}}},
        {"nbsp", {4, 1, {0xA0, 0}}},
        {"am", {0, 0, {0, 0}}},
        // Two code points.
        {"NotEqualTilde;", {14, 2, {0x2242, 0x338}}},
        {"fjlig;", {6, 2, {0x66, 0x6A}}},
        {"nvlt;", {5, 2, {0x3C, 0x20D2}}},
        {"bne;", {4, 2, {0x3D, 0x20E5}}},
        // Case matters.
        {"AMP;", {4, 1, {0x26, 0}}},
        {"AMPx", {3, 1, {0x26, 0}}},
        {"Amp;", {0, 0, {0, 0}}},
        {"Gt;", {3, 1, {0x226B, 0}}},
        {"GT", {2, 1, {0x3E, 0}}},
        {"aacutex", {6, 1, {0xE1, 0}}},
        {"Ascr;", {5, 1, {0x1D49C, 0}}},
        // Nothing listed.
        {"xyz;", {0, 0, {0, 0}}},
        {"", {0, 0, {0, 0}}},
        {";", {0, 0, {0, 0}}},
        {"1", {0, 0, {0, 0}}},
        {"frac1", {0, 0, {0, 0}}},
        {"\xFF", {0, 0, {0, 0}}},
        // The text ends inside a name.
        {"l", {0, 0, {0, 0}}},
        {"NotEqualTil", {0, 0, {0, 0}}},
        {"CounterClockwiseContourIntegral", {0, 0, {0, 0}}},
        // The longest name.
        {"CounterClockwiseContourIntegral;;", {32, 1, {0x2233, 0}}},
    };
    for (const SRow& row : rows)
        EXPECT_EQ(Find(row.m_pszText), row.m_expected) << "text: \"" << Escaped(row.m_pszText) << '"';
}

TEST(NamedRefTable, NoTextFindsNothing)
{
    uint32_t codePoints[2] = {1, 1};
    int count = 1;
    EXPECT_EQ(FindNamedReference(nullptr, codePoints, count), 0u);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(codePoints[0], 0u);
    EXPECT_EQ(codePoints[1], 0u);
}

TEST(NamedRefTable, SortedWithTheStandardsCount)
{
    ASSERT_EQ(NAMEDREF_COUNT, 2231u);
    size_t longest = 0;
    for (size_t i = 0; i < NAMEDREF_COUNT; ++i) {
        const SNamedReference& entry = NAMEDREF_TABLE[i];
        EXPECT_EQ(entry.m_nLength, std::strlen(entry.m_pszName)) << entry.m_pszName;
        if (i > 0) {
            EXPECT_LT(std::strcmp(NAMEDREF_TABLE[i - 1].m_pszName, entry.m_pszName), 0) << entry.m_pszName;
        }
        if (entry.m_nLength > longest)
            longest = entry.m_nLength;
    }
    EXPECT_EQ(longest, NAMEDREF_MAX_LENGTH);
}

// Every name is found whole, whether the text ends behind it or a byte that
// cannot continue a name follows.
TEST(NamedRefTable, EveryNameFindsItself)
{
    for (size_t i = 0; i < NAMEDREF_COUNT; ++i) {
        const SNamedReference& entry = NAMEDREF_TABLE[i];
        const SMatch expected{entry.m_nLength, entry.m_anCodePoints[1] != 0 ? 2 : 1,
                              {entry.m_anCodePoints[0], entry.m_anCodePoints[1]}};
        for (const char* follower : {"", " ", "&", "\x80"}) {
            const std::string text = std::string(entry.m_pszName) + follower;
            EXPECT_EQ(Find(text), expected) << "text: \"" << Escaped(text) << '"';
        }
    }
}

// Near misses of every name (cut short, last byte changed, one byte more)
// give what trying every entry gives.
TEST(NamedRefTable, NearMissesAgreeWithAScan)
{
    const char replacements[] = {';', '0', '9', 'A', 'Z', 'a', 'm', 'z', '~'};
    for (size_t i = 0; i < NAMEDREF_COUNT; ++i) {
        const std::string name = NAMEDREF_TABLE[i].m_pszName;
        std::vector<std::string> texts;
        texts.push_back(name.substr(0, name.size() - 1));
        texts.push_back(name.substr(0, name.size() / 2));
        for (char c : replacements) {
            texts.push_back(name.substr(0, name.size() - 1) + c);
            texts.push_back(name + c);
        }
        for (const std::string& text : texts)
            EXPECT_EQ(Find(text), FindByScan(text)) << "text: \"" << Escaped(text) << '"';
    }
}

// DecodeReference stores a reference's bytes into the line at once unless its
// first byte is a blank or LF, which PutChar treats apart: that holds only
// while no name gives a blank or LF behind another code point.
TEST(NamedRefTable, BlankOrLineFeedOnlyAsTheOneCodePoint)
{
    for (size_t i = 0; i < NAMEDREF_COUNT; ++i) {
        const SNamedReference& entry = NAMEDREF_TABLE[i];
        if (entry.m_anCodePoints[1] != 0) {
            for (uint32_t c : entry.m_anCodePoints)
                EXPECT_TRUE(c != ' ' && c != '\n') << entry.m_pszName;
        }
    }
}
