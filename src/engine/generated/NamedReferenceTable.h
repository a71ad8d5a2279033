#pragma once
// The table behind FindNamedReference: every named character reference of
// HTML, sorted by name in byte order. NamedReferenceTable.cpp is written by
// scripts/gen_named_references.py.

#include <cstddef>
#include <cstdint>

// The longest name, its ';' included.
constexpr size_t NAMEDREF_MAX_LENGTH = 32;

struct SNamedReference {
    const char* m_pszName;        // the name as listed, with its ';' when it has one
    uint8_t m_nLength;            // bytes of m_pszName
    int16_t m_nPrefix;            // index of the longest listed proper prefix, -1 when none
    uint32_t m_anCodePoints[2];   // one or two code points; the second 0 when one
};

extern const SNamedReference NAMEDREF_TABLE[];
extern const size_t NAMEDREF_COUNT;
