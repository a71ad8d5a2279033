// The attributes that hide an element, walked as a tag's attributes are
// (TagAttributes.h); only the three names that can hide are looked into.

#include "engine/HiddenAttributes.h"

#include "engine/TagAttributes.h"

#include <cstring>

namespace {

bool IsHtmlSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Whether [p, end) is word (lower-case ASCII) in any case.
bool IsWord(const unsigned char* p, const unsigned char* end, const char* word)
{
    const size_t n = std::strlen(word);
    if (size_t(end - p) != n)
        return false;
    for (size_t i = 0; i < n; ++i) {
        if ((p[i] | 0x20) != static_cast<unsigned char>(word[i]))
            return false;
    }
    return true;
}

// [p, end) without the whitespace at either end.
void Trim(const unsigned char*& p, const unsigned char*& end)
{
    while (p < end && IsHtmlSpace(*p))
        ++p;
    while (end > p && IsHtmlSpace(end[-1]))
        --end;
}

// One property of a style: whether the declaration that counts hides.
struct SStyleProperty {
    bool m_bHides = false;
    bool m_bImportant = false;
    void Declare(bool bHides, bool bImportant)
    {
        if (m_bImportant && !bImportant)
            return;
        m_bHides = bHides;
        m_bImportant = bImportant;
    }
};

// Whether the declarations of a style attribute's value hide.
bool HidesByStyle(const unsigned char* p, const unsigned char* end)
{
    SStyleProperty display;
    SStyleProperty visibility;
    while (p < end) {
        const void* semicolon = std::memchr(p, ';', size_t(end - p));
        const unsigned char* const stop = semicolon ? static_cast<const unsigned char*>(semicolon) : end;
        const void* colon = std::memchr(p, ':', size_t(stop - p));
        if (colon) {
            const unsigned char* name = p;
            const unsigned char* nameEnd = static_cast<const unsigned char*>(colon);
            const unsigned char* value = nameEnd + 1;
            const unsigned char* valueEnd = stop;
            Trim(name, nameEnd);
            Trim(value, valueEnd);
            // "!important" at the end, blanks allowed after the '!'.
            bool bImportant = false;
            if (valueEnd - value >= 9 && IsWord(valueEnd - 9, valueEnd, "important")) {
                const unsigned char* bang = valueEnd - 9;
                while (bang > value && IsHtmlSpace(bang[-1]))
                    --bang;
                if (bang > value && bang[-1] == '!') {
                    bImportant = true;
                    valueEnd = bang - 1;
                    Trim(value, valueEnd);
                }
            }
            if (IsWord(name, nameEnd, "display"))
                display.Declare(IsWord(value, valueEnd, "none"), bImportant);
            else if (IsWord(name, nameEnd, "visibility"))
                visibility.Declare(IsWord(value, valueEnd, "hidden"), bImportant);
        }
        p = stop + (semicolon ? 1 : 0);
    }
    return display.m_bHides || visibility.m_bHides;
}

}  // namespace

bool HidesByAttributes(const unsigned char* p, size_t length)
{
    const unsigned char* const end = p + length;
    STagAttribute attribute;
    while (NextTagAttribute(p, end, attribute)) {
        const unsigned char* const name = attribute.m_pName;
        const unsigned char* const nameEnd = attribute.m_pNameEnd;
        const unsigned char* value = attribute.m_pValue;
        const unsigned char* valueEnd = attribute.m_pValueEnd;
        // Only names of 5, 6 and 11 bytes can hide.
        switch (nameEnd - name) {
        case 5:
            if (IsWord(name, nameEnd, "style") && HidesByStyle(value, valueEnd))
                return true;
            break;
        case 6:
            if (IsWord(name, nameEnd, "hidden"))
                return true;
            break;
        case 11:
            if (IsWord(name, nameEnd, "aria-hidden")) {
                Trim(value, valueEnd);
                if (IsWord(value, valueEnd, "true"))
                    return true;
            }
            break;
        default:
            break;
        }
    }
    return false;
}
