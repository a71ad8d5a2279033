// Locale-independent string helpers: only ASCII letters fold case.

#include "encoding/AsciiText.h"

#include <climits>
#include <cstdint>

namespace {

unsigned char FoldCase(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

}  // namespace

int StrNICmp(const char* a, const char* b, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        const unsigned char ca = FoldCase(static_cast<unsigned char>(a[i]));
        const unsigned char cb = FoldCase(static_cast<unsigned char>(b[i]));
        if (ca != cb)
            return int(ca) - int(cb);
        if (ca == 0)
            return 0;
    }
    return 0;
}

int StrICmp(const char* a, const char* b)
{
    return StrNICmp(a, b, SIZE_MAX);
}

char* StrLwr(char* text)
{
    for (char* p = text; *p; ++p)
        *p = static_cast<char>(FoldCase(static_cast<unsigned char>(*p)));
    return text;
}

int StrToInt(const char* text)
{
    const char* p = text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (value <= LLONG_MAX / 10 - 10)
            value = value * 10 + (*p - '0');
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return int(value);
}
