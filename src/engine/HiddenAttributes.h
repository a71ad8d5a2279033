#pragma once
// Whether a start tag's attributes hide its element in the HTML5 layout.

#include <cstddef>

// Whether the attributes of a start tag, the bytes from behind its name up
// to (not including) its '>', hide the element: a hidden attribute (any
// value), aria-hidden whose value is "true", or a style whose declarations
// set display to none or visibility to hidden. Names and keywords in any
// case, blanks anywhere between the parts, "!important" allowed; of two
// declarations of the same property the later one counts, unless only the
// earlier one is important. Values are read as the page writes them.
bool HidesByAttributes(const unsigned char* attributes, size_t length);
