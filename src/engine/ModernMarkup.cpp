// The scan for modern markup: every '<' found with memchr, the two bytes
// behind it looked up once in a table of the names' first two letters, and
// only then the name compared, ASCII letters in any case. A meta tag's
// attributes are walked as a tag's are (TagAttributes.h).

#include "engine/ModernMarkup.h"

#include "engine/TagAttributes.h"

#include <cstdint>
#include <cstring>

namespace {

// The element names, lower case, in order, so that the names that begin
// with the same two letters stand together; "meta" among them, whose
// attributes decide.
struct SModernName {
    const char* m_pszName;
    size_t m_nLength;
};
#define MODERN(name) {name, sizeof name - 1}
constexpr SModernName MODERN_NAMES[] = {
    MODERN("article"), MODERN("aside"), MODERN("audio"), MODERN("canvas"), MODERN("details"),
    MODERN("dialog"), MODERN("figcaption"), MODERN("figure"), MODERN("footer"), MODERN("header"),
    MODERN("main"), MODERN("mark"), MODERN("meta"), MODERN("nav"), MODERN("picture"), MODERN("section"),
    MODERN("source"), MODERN("summary"), MODERN("svg"), MODERN("template"), MODERN("time"),
    MODERN("video"),
};
#undef MODERN
constexpr size_t MODERN_COUNT = sizeof MODERN_NAMES / sizeof MODERN_NAMES[0];

// The key of the two bytes behind a '<': their low five bits each, so that
// both cases of a letter give the same key (other bytes share keys with
// letters; the name compare sorts them out).
constexpr size_t PairKey(unsigned char first, unsigned char second)
{
    return (size_t(first & 0x1F) << 5) | (second & 0x1F);
}

// For each key, one more than the index of the first name that begins with
// its two letters, or 0.
struct SPairIndex {
    unsigned char m_first[1 << 10];
    constexpr SPairIndex() : m_first()
    {
        for (size_t i = MODERN_COUNT; i-- > 0;) {
            const char* name = MODERN_NAMES[i].m_pszName;
            m_first[PairKey(static_cast<unsigned char>(name[0]), static_cast<unsigned char>(name[1]))] =
                static_cast<unsigned char>(i + 1);
        }
    }
};
constexpr SPairIndex PAIR_INDEX;

bool IsHtmlSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Whether the n bytes at p are word (lower-case ASCII letters) in any case.
bool IsWord(const unsigned char* p, size_t n, const char* word)
{
    for (size_t i = 0; i < n; ++i) {
        if ((p[i] | 0x20) != static_cast<unsigned char>(word[i]))
            return false;
    }
    return word[n] == '\0';
}

// Whether name stands at p, behind the '<', followed by whitespace, '/' or
// '>' before end.
bool IsNameAt(const unsigned char* p, const unsigned char* end, const SModernName& name)
{
    const size_t n = name.m_nLength;
    if (size_t(end - p) <= n || !IsWord(p, n, name.m_pszName))
        return false;
    const unsigned char c = p[n];
    return IsHtmlSpace(c) || c == '/' || c == '>';
}

// The attributes of a meta tag from p (behind its name) up to its '>' or
// end: whether one is named charset, or one named name has the value
// viewport. Where neither is, *pStop is where the tag ends (its '>', or end),
// and the scan goes on from there: what the tag's values hold is no markup,
// and a page of meta tags left open is read once, not once for each.
bool IsModernMeta(const unsigned char* p, const unsigned char* end, const unsigned char** pStop)
{
    STagAttribute attribute;
    while (NextTagAttribute(p, end, attribute)) {
        const size_t nameLength = size_t(attribute.m_pNameEnd - attribute.m_pName);
        if (IsWord(attribute.m_pName, nameLength, "charset"))
            return true;
        if (IsWord(attribute.m_pName, nameLength, "name") &&
            IsWord(attribute.m_pValue, size_t(attribute.m_pValueEnd - attribute.m_pValue), "viewport"))
            return true;
    }
    *pStop = p;
    return false;
}

}  // namespace

bool HoldsModernMarkup(const unsigned char* text, size_t length)
{
    const unsigned char* const end = text + length;
    const unsigned char* p = text;
    while (p < end) {
        const void* hit = std::memchr(p, '<', size_t(end - p));
        if (!hit)
            return false;
        const unsigned char* name = static_cast<const unsigned char*>(hit) + 1;
        p = name;
        // Every name is three letters and a byte behind them at least.
        if (end - name < 4)
            return false;
        const unsigned char first = PAIR_INDEX.m_first[PairKey(name[0], name[1])];
        if (first == 0)
            continue;
        const unsigned char* const pair = reinterpret_cast<const unsigned char*>(MODERN_NAMES[first - 1].m_pszName);
        for (size_t i = first - 1; i < MODERN_COUNT; ++i) {
            const SModernName& candidate = MODERN_NAMES[i];
            if (std::memcmp(candidate.m_pszName, pair, 2) != 0)
                break;
            if (!IsNameAt(name, end, candidate))
                continue;
            if (candidate.m_nLength != 4 || std::memcmp(candidate.m_pszName, "meta", 4) != 0)
                return true;
            const unsigned char* stop = end;
            if (IsModernMeta(name + 4, end, &stop))
                return true;
            p = stop;
            break;
        }
    }
    return false;
}
