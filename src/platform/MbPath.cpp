#include "platform/MbPath.h"

#include <langinfo.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

namespace {

// True when an ASCII byte can only ever stand for itself: single-byte
// locales and UTF-8, whose continuation bytes are all 0x80 or above.
bool AsciiIsAlwaysItself()
{
    if (MB_CUR_MAX == 1)
        return true;
    const char* codeset = nl_langinfo(CODESET);
    return codeset && (std::strcmp(codeset, "UTF-8") == 0 || std::strcmp(codeset, "utf8") == 0);
}

}  // namespace

size_t MbFindLast(const char* text, size_t length, char c)
{
    if (AsciiIsAlwaysItself()) {
        for (size_t i = length; i > 0; --i) {
            if (text[i - 1] == c)
                return i - 1;
        }
        return std::string::npos;
    }

    size_t last = std::string::npos;
    std::mbstate_t state{};
    size_t pos = 0;
    while (pos < length) {
        size_t n = std::mbrlen(text + pos, length - pos, &state);
        if (n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            // Not a valid (or not a complete) character: one byte of its own.
            state = std::mbstate_t{};
            n = 1;
        } else if (n == 0) {
            n = 1;  // a zero byte
        }
        if (n == 1 && text[pos] == c)
            last = pos;
        pos += n;
    }
    return last;
}
