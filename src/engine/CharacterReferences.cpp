// FindNamedReference: the most frequent names compared at once, else one
// binary search over the sorted names, then at most a step or two along the
// entry's prefix links.
//
// Why that finds the longest match: every listed name that text starts with
// sorts at or before text, and a longer such name sorts after a shorter one.
// So take N, the greatest name that sorts at or before text, and c, the number
// of leading bytes N and text share. A name that text starts with and that is
// longer than c bytes would sort between N and text, which N being the
// greatest rules out. So the answer is at most c bytes long; it is then a
// prefix of N's first c bytes, which makes it the longest listed prefix of N
// no longer than c: N itself when c covers N, otherwise found along N's
// prefix links (each entry knows its own longest listed proper prefix).

#include "engine/CharacterReferences.h"

#include <algorithm>
#include <iterator>

#include "engine/generated/NamedReferenceTable.h"

namespace {

// The number of leading bytes name and text share. Stops at text's zero,
// since no name holds a zero byte.
size_t SharedLength(const char* name, const unsigned char* text)
{
    size_t n = 0;
    while (name[n] != 0 && static_cast<unsigned char>(name[n]) == text[n])
        ++n;
    return n;
}

// Whether name sorts at or before text in byte order, a name that text
// starts with counting as before it.
bool SortsAtOrBefore(const char* name, const unsigned char* text)
{
    const size_t n = SharedLength(name, text);
    return name[n] == 0 || static_cast<unsigned char>(name[n]) < text[n];
}

// Where the names of each pair of first bytes begin in the table (sorted in
// byte order; every name has two bytes at least): the names that start with
// b0 b1 are [m_starts[k], m_starts[k + 1]) for k = b0 * 256 + b1.
struct SFirstBytesIndex {
    uint16_t m_starts[256 * 256 + 1];
    SFirstBytesIndex()
    {
        // The keys from one name's key up to the next one's start at the next
        // name: filled a run at a time, as the names are walked once.
        uint16_t* next = m_starts;
        for (size_t i = 0; i < NAMEDREF_COUNT; ++i) {
            uint16_t* const last = m_starts + PairKey(NAMEDREF_TABLE[i].m_pszName);
            if (next <= last)
                next = std::fill_n(next, last - next + 1, static_cast<uint16_t>(i));
        }
        std::fill(next, std::end(m_starts), static_cast<uint16_t>(NAMEDREF_COUNT));
    }
    static size_t PairKey(const char* name)
    {
        return size_t(static_cast<unsigned char>(name[0])) * 256 + static_cast<unsigned char>(name[1]);
    }
};

// The names that pages use most, each with its ';'. A listed name holds a
// ';' only as its last byte, so no listed name is longer than one of these
// and starts with it: when text starts with one, that is the longest match,
// the one the search would find.
struct SFrequentName {
    const char* m_pszName;
    size_t m_nLength;
    uint32_t m_nCodePoint;
};

constexpr SFrequentName FREQUENT_NAMES[] = {
    {"amp;", 4, 0x26}, {"lt;", 3, 0x3C},  {"gt;", 3, 0x3E},
    {"quot;", 5, 0x22}, {"nbsp;", 5, 0xA0}, {"copy;", 5, 0xA9},
};

// The frequent name that text starts with, or null. The first byte picks the
// one to compare; the terminator differs from every byte of a name, so no
// byte behind a mismatch is read.
const SFrequentName* MatchFrequentName(const unsigned char* text)
{
    const SFrequentName* name;
    switch (text[0]) {
    case 'a': name = &FREQUENT_NAMES[0]; break;
    case 'l': name = &FREQUENT_NAMES[1]; break;
    case 'g': name = &FREQUENT_NAMES[2]; break;
    case 'q': name = &FREQUENT_NAMES[3]; break;
    case 'n': name = &FREQUENT_NAMES[4]; break;
    case 'c': name = &FREQUENT_NAMES[5]; break;
    default: return nullptr;
    }
    for (size_t i = 1; i < name->m_nLength; ++i) {
        if (text[i] != static_cast<unsigned char>(name->m_pszName[i]))
            return nullptr;
    }
    return name;
}

// The binary search of FindNamedReference, for a text that starts with a
// byte other than the terminator; the index of the longest match, or -1.
// Kept out of line, so that a frequent name is found without the set-up
// the search needs.
[[gnu::noinline]] int SearchNamedReference(const unsigned char* text)
{
    // The first entry that sorts after text; the one before it is N. Every
    // name that starts with two other bytes sorts wholly before or after
    // text, so the search keeps to the names of text's first two bytes.
    static const SFirstBytesIndex FIRST_BYTES;
    const size_t key = size_t(text[0]) * 256 + text[1];
    size_t low = FIRST_BYTES.m_starts[key];
    size_t high = FIRST_BYTES.m_starts[key + 1];
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        if (SortsAtOrBefore(NAMEDREF_TABLE[middle].m_pszName, text))
            low = middle + 1;
        else
            high = middle;
    }
    if (low == 0)
        return -1;

    int index = static_cast<int>(low - 1);
    const size_t shared = SharedLength(NAMEDREF_TABLE[index].m_pszName, text);
    while (index >= 0 && NAMEDREF_TABLE[index].m_nLength > shared)
        index = NAMEDREF_TABLE[index].m_nPrefix;
    return index;
}

}  // namespace

size_t FindNamedReference(const unsigned char* text, uint32_t codePoints[2], int& count)
{
    codePoints[0] = 0;
    codePoints[1] = 0;
    count = 0;
    if (text == nullptr)
        return 0;

    if (text[0] == 0)
        return 0;  // no name is empty

    if (const SFrequentName* name = MatchFrequentName(text)) {
        codePoints[0] = name->m_nCodePoint;
        count = 1;
        return name->m_nLength;
    }

    const int index = SearchNamedReference(text);
    if (index < 0)
        return 0;
    const SNamedReference& found = NAMEDREF_TABLE[index];
    codePoints[0] = found.m_anCodePoints[0];
    codePoints[1] = found.m_anCodePoints[1];
    count = found.m_anCodePoints[1] != 0 ? 2 : 1;
    return found.m_nLength;
}
