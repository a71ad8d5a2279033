#pragma once
// Reading one attribute's value from a start tag's attributes.

#include <cstddef>
#include <string_view>

// The value of the first attribute named name (lower-case ASCII; matched
// in any case) among the attributes of a start tag, the bytes from behind
// its name up to (not including) its '>': read as a tag's attributes are,
// a name up to whitespace, '/', '>' or '=', then a quoted or unquoted value
// behind a '='. An attribute without a value has an empty one. False where
// no attribute has the name. The value is the page's bytes, its references
// not decoded.
bool FindTagAttribute(const unsigned char* attributes, size_t length, std::string_view name, std::string_view& value);
