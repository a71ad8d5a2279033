#pragma once
// Finding an encoding declared inside a page: the <meta> prescan over the
// first 1024 bytes, and the encoding of an XML declaration.

#include <cstddef>

#include "convert/EncodingLabels.h"

// The bytes the declarations are looked for in.
constexpr size_t PRESCAN_LIMIT = 1024;

// Prescans the first PRESCAN_LIMIT bytes of data for <meta charset> or
// <meta http-equiv="content-type" content="...charset=...">, skipping
// comments and other tags, as browsers do. A label that LookUpInputLabel
// does not accept makes the prescan go on. True with the encoding of the
// first accepted declaration.
bool PrescanMetaDeclaration(const unsigned char* data, size_t size, SEncoding& encoding);

// When data starts with "<?xml" (case-sensitive) at its first byte: the
// encoding="..." (quotes required) of that declaration, within the first
// PRESCAN_LIMIT bytes and before its first '>'. True when it names an
// accepted label.
bool ReadXmlDeclaration(const unsigned char* data, size_t size, SEncoding& encoding);
