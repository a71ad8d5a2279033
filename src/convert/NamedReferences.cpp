// FindNamedReference: one binary search over the sorted names, then at most
// a step or two along the entry's prefix links.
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

#include "convert/NamedReferences.h"

#include "convert/NamedReferenceTable.h"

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
        size_t i = 0;
        for (size_t k = 0; k < 256 * 256; ++k) {
            while (i < NAMEDREF_COUNT && PairKey(NAMEDREF_TABLE[i].m_pszName) < k)
                ++i;
            m_starts[k] = static_cast<uint16_t>(i);
        }
        m_starts[256 * 256] = static_cast<uint16_t>(NAMEDREF_COUNT);
    }
    static size_t PairKey(const char* name)
    {
        return size_t(static_cast<unsigned char>(name[0])) * 256 + static_cast<unsigned char>(name[1]);
    }
};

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
        return 0;

    int index = static_cast<int>(low - 1);
    const size_t shared = SharedLength(NAMEDREF_TABLE[index].m_pszName, text);
    while (index >= 0 && NAMEDREF_TABLE[index].m_nLength > shared)
        index = NAMEDREF_TABLE[index].m_nPrefix;
    if (index < 0)
        return 0;

    const SNamedReference& found = NAMEDREF_TABLE[index];
    codePoints[0] = found.m_anCodePoints[0];
    codePoints[1] = found.m_anCodePoints[1];
    count = found.m_anCodePoints[1] != 0 ? 2 : 1;
    return found.m_nLength;
}
