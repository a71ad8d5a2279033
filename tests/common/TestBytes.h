#pragma once
// Byte-string helpers shared by the test programs.

#include <cstddef>
#include <cstdio>
#include <string>

// text, count times over.
inline std::string Repeat(const std::string& text, size_t count)
{
    std::string result;
    result.reserve(text.size() * count);
    for (size_t i = 0; i < count; ++i)
        result += text;
    return result;
}

// The bytes as C-style escapes: printable ASCII as is, \r \n \t, others \xNN.
inline std::string Escape(const std::string& bytes)
{
    std::string result;
    for (unsigned char c : bytes) {
        if (c == '\r') {
            result += "\\r";
        } else if (c == '\n') {
            result += "\\n";
        } else if (c == '\t') {
            result += "\\t";
        } else if (c == '\\') {
            result += "\\\\";
        } else if (c >= 0x20 && c < 0x7F) {
            result += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", c);
            result += hex;
        }
    }
    return result;
}
