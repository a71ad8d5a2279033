#pragma once
// The choice of a page's main text over the blocks that CBlockCollector
// gathered while the page's text was written: which stretches of that text
// are kept. It reads the written text only to weigh it.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/BlockCollector.h"

// A kept part of the written text: [first, second).
using CTextRange = std::pair<uint64_t, uint64_t>;

// The parts of text (length bytes, UTF-8 where bUtf8, else Shift_JIS) to
// keep, in order and apart. Where the page shows no clear main part, the
// whole text is one range; an empty text gives none.
std::vector<CTextRange> ChooseMainText(const CBlockCollector& blocks, const unsigned char* text, size_t length,
                                       bool bUtf8);
