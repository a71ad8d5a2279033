// A start tag's attributes walked one by one, as the hidden parts' test
// walks them, up to the first of the name asked for.

#include "engine/TagAttributes.h"

#include <cstring>

namespace {

bool IsHtmlSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool IsName(const unsigned char* p, const unsigned char* end, std::string_view name)
{
    if (size_t(end - p) != name.size())
        return false;
    for (size_t i = 0; i < name.size(); ++i) {
        const unsigned char c = p[i];
        const unsigned char lower = (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c | 0x20) : c;
        if (lower != static_cast<unsigned char>(name[i]))
            return false;
    }
    return true;
}

}  // namespace

bool FindTagAttribute(const unsigned char* p, size_t length, std::string_view name, std::string_view& found)
{
    const unsigned char* const end = p + length;
    for (;;) {
        while (p < end && (IsHtmlSpace(*p) || *p == '/'))
            ++p;
        if (p == end)
            return false;
        const unsigned char* nameStart = p++;
        while (p < end && !IsHtmlSpace(*p) && *p != '/' && *p != '>' && *p != '=')
            ++p;
        const unsigned char* const nameEnd = p;
        while (p < end && IsHtmlSpace(*p))
            ++p;
        const unsigned char* value = nameEnd;
        const unsigned char* valueEnd = nameEnd;
        if (p < end && *p == '=') {
            ++p;
            while (p < end && IsHtmlSpace(*p))
                ++p;
            if (p < end && (*p == '"' || *p == '\'')) {
                const void* close = std::memchr(p + 1, *p, size_t(end - (p + 1)));
                value = p + 1;
                valueEnd = close ? static_cast<const unsigned char*>(close) : end;
                p = close ? valueEnd + 1 : end;
            } else {
                value = p;
                while (p < end && !IsHtmlSpace(*p))
                    ++p;
                valueEnd = p;
            }
        }
        if (IsName(nameStart, nameEnd, name)) {
            found = std::string_view(reinterpret_cast<const char*>(value), size_t(valueEnd - value));
            return true;
        }
    }
}
