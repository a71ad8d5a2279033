#pragma once
// Finding an encoding declared inside a page: the <meta> prescan over the
// first 1024 bytes, and the encoding of an XML declaration.

#include <cstddef>

#include "encoding/EncodingLabels.h"

// The bytes the declarations are looked for in.
constexpr size_t PRESCAN_LIMIT = 1024;

// Prescans the first PRESCAN_LIMIT bytes of data for <meta charset> or
// <meta http-equiv="content-type" content="...charset=...">, skipping
// comments and other tags, as browsers do. A label that LookUpInputLabel
// does not accept makes the prescan go on. True with the encoding of the
// first accepted declaration, exactly as LookUpInputLabel gives it (a
// UTF-16 label included; the caller decides what that means). A comment,
// tag or quoted value still open where the bytes end gives nothing, so a
// declaration counts only when its tag's '>' lies within the bytes read.
// Never reads beyond size.
bool PrescanMetaDeclaration(const unsigned char* data, size_t size, SEncoding& encoding);

// When data starts with "<?xml" (case-sensitive) at its first byte: the
// encoding="..." (quotes required) of that declaration, within the first
// PRESCAN_LIMIT bytes and before its first '>': the first "encoding"
// (case-sensitive), whitespace (any byte up to 0x20), '=', whitespace, then
// a quoted value holding no byte up to 0x20. True when it names a label
// LookUpInputLabel accepts, with that encoding as it gives it.
bool ReadXmlDeclaration(const unsigned char* data, size_t size, SEncoding& encoding);
