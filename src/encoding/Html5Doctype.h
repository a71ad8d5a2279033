#pragma once
// Whether a page begins with the HTML5 doctype: the test by which the
// automatic layout picks the HTML5 layout, and detection reads an all-ASCII
// page as UTF-8.

#include <cstddef>

// The bytes the doctype and everything before it must lie within, counted
// behind a byte-order mark.
constexpr size_t DOCTYPE_WINDOW = 1024;

// Whether text begins with the HTML5 doctype: after one byte-order mark
// EF BB BF at the very start (passed over), then any number of ASCII
// whitespace bytes, comments ("<!--" to the next "-->", looked for from the
// first '-' on, so "<!-->" is one) and processing instructions ("<?" to the
// next '>'), comes "<!doctype" (any case), whitespace, "html" (any case), and
// either optional whitespace and '>' or whitespace, "system" (any case),
// whitespace, "about:legacy-compat" in double or single quotes (exactly these
// bytes), optional whitespace and '>'. All of it, up to that '>', lies within
// the first DOCTYPE_WINDOW bytes behind the mark.
bool BeginsWithHtml5Doctype(const unsigned char* text, size_t length);
