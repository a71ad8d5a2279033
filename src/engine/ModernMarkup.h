#pragma once
// Whether a page shows that it was written for today's browsers: the test
// by which the automatic layout picks the HTML5 layout for a page that does
// not begin with the HTML5 doctype.

#include <cstddef>

// Whether text holds, anywhere (inside a comment too), modern markup: '<',
// then in any case one of the names article, aside, audio, canvas, details,
// dialog, figcaption, figure, footer, header, main, mark, nav, picture,
// section, source, summary, svg, template, time, video, then ASCII
// whitespace, '/' or '>'; or a meta start tag with an attribute named
// charset, or with a name attribute whose value is viewport (any case).
// The content of the old http-equiv form ("text/html; charset=...") does
// not count. The scan stops at the first such markup.
bool HoldsModernMarkup(const unsigned char* text, size_t length);
