// A start tag's attributes walked one by one: the one reading of them that
// the hidden parts' test, the links and images, and the layout's scan for
// a modern meta tag share.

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

bool NextTagAttribute(const unsigned char*& p, const unsigned char* end, STagAttribute& attribute)
{
    while (p < end && (IsHtmlSpace(*p) || *p == '/'))
        ++p;
    if (p == end || *p == '>')
        return false;
    // The name: up to whitespace, '/', '>' or '=' (a '=' first is part of it).
    attribute.m_pName = p++;
    while (p < end && !IsHtmlSpace(*p) && *p != '/' && *p != '>' && *p != '=')
        ++p;
    attribute.m_pNameEnd = p;
    while (p < end && IsHtmlSpace(*p))
        ++p;
    attribute.m_pValue = attribute.m_pValueEnd = attribute.m_pNameEnd;
    if (p == end || *p != '=')
        return true;
    ++p;
    while (p < end && IsHtmlSpace(*p))
        ++p;
    if (p < end && (*p == '"' || *p == '\'')) {
        const void* close = std::memchr(p + 1, *p, size_t(end - (p + 1)));
        attribute.m_pValue = p + 1;
        attribute.m_pValueEnd = close ? static_cast<const unsigned char*>(close) : end;
        p = close ? attribute.m_pValueEnd + 1 : end;
    } else {
        attribute.m_pValue = p;
        while (p < end && !IsHtmlSpace(*p) && *p != '>')
            ++p;
        attribute.m_pValueEnd = p;
    }
    return true;
}

bool FindTagAttribute(const unsigned char* p, size_t length, std::string_view name, std::string_view& found)
{
    const unsigned char* const end = p + length;
    STagAttribute attribute;
    while (NextTagAttribute(p, end, attribute)) {
        if (IsName(attribute.m_pName, attribute.m_pNameEnd, name)) {
            found = std::string_view(reinterpret_cast<const char*>(attribute.m_pValue),
                                     size_t(attribute.m_pValueEnd - attribute.m_pValue));
            return true;
        }
    }
    return false;
}
