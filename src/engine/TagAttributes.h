#pragma once
// A start tag's attributes, read as a tag's are: a name up to whitespace,
// '/', '>' or '=', then, behind a '=', a quoted value or an unquoted one up
// to whitespace or '>'. Values are the page's bytes, their references not
// decoded.

#include <cstddef>
#include <string_view>

// One attribute: its name and its value (empty where it has none).
struct STagAttribute {
    const unsigned char* m_pName;
    const unsigned char* m_pNameEnd;
    const unsigned char* m_pValue;
    const unsigned char* m_pValueEnd;
};

// Reads the next attribute from p, up to end; p then stands behind it.
// False at end or at the tag's '>', where p then stands.
bool NextTagAttribute(const unsigned char*& p, const unsigned char* end, STagAttribute& attribute);

// The value of the first attribute named name (lower-case ASCII; matched
// in any case) among the attributes of a start tag, the bytes from behind
// its name up to (not including) its '>'. An attribute without a value has
// an empty one. False where no attribute has the name.
bool FindTagAttribute(const unsigned char* attributes, size_t length, std::string_view name, std::string_view& value);
