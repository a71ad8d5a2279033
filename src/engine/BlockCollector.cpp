// The block tree of a page as its tags come, with the words of each block's
// attributes read once, at its start tag; and the weight of written text.

#include "engine/BlockCollector.h"

#include <cstring>

#include "engine/TagAttributes.h"

namespace {

// Builds a tree of a page's blocks and a list of stretches telling which block each piece of
// written text lies in. A caller turns a packed tag name into a kind with FindBlock and passes it
// to Tag, which closes what the tag ends, derives flags from the element and its attributes, and
// opens the new block. Open and CloseTo change the stack of open blocks first and then call Note,
// which records the new innermost block at the given offset. Offsets must not go backwards between
// calls until Clear starts a new page. WeighText stands apart from this state and only adds to the
// totals it is handed.
struct SBlockName {
    const char* m_pszName;
    EBlockKind m_nKind;
};

constexpr SBlockName BLOCK_NAMES[] = {
    {"main", BLOCK_MAIN},       {"article", BLOCK_ARTICLE}, {"section", BLOCK_SECTION},
    {"nav", BLOCK_NAV},         {"aside", BLOCK_ASIDE},     {"footer", BLOCK_FOOTER},
    {"header", BLOCK_HEADER},   {"form", BLOCK_FORM},       {"dialog", BLOCK_DIALOG},
    {"div", BLOCK_DIV},         {"p", BLOCK_PARAGRAPH},     {"h1", BLOCK_HEADING},
    {"h2", BLOCK_HEADING},      {"h3", BLOCK_HEADING},      {"h4", BLOCK_HEADING},
    {"h5", BLOCK_HEADING},      {"h6", BLOCK_HEADING},      {"ul", BLOCK_LIST},
    {"ol", BLOCK_LIST},         {"dl", BLOCK_LIST},         {"menu", BLOCK_LIST},
    {"dir", BLOCK_LIST},        {"li", BLOCK_ITEM},         {"dt", BLOCK_ITEM},
    {"dd", BLOCK_ITEM},         {"table", BLOCK_TABLE},     {"tr", BLOCK_ROW},
    {"td", BLOCK_CELL},         {"th", BLOCK_CELL},         {"pre", BLOCK_PRE},
    {"blockquote", BLOCK_QUOTE}, {"figure", BLOCK_FIGURE},  {"figcaption", BLOCK_FIGURE},
    {"address", BLOCK_OTHER},   {"details", BLOCK_OTHER},   {"fieldset", BLOCK_OTHER},
    {"hgroup", BLOCK_OTHER},    {"search", BLOCK_OTHER},    {"summary", BLOCK_OTHER},
    {"center", BLOCK_OTHER},
};
constexpr size_t BLOCK_NAME_COUNT = sizeof BLOCK_NAMES / sizeof BLOCK_NAMES[0];

// The names packed as the scanner packs them, to be compared as integers.
struct SPackedNames {
    uint64_t m_nLow[BLOCK_NAME_COUNT];
    uint64_t m_nHigh[BLOCK_NAME_COUNT];
    constexpr SPackedNames() : m_nLow(), m_nHigh()
    {
        for (size_t i = 0; i < BLOCK_NAME_COUNT; ++i) {
            const char* name = BLOCK_NAMES[i].m_pszName;
            for (size_t k = 0; name[k]; ++k) {
                const uint64_t b = static_cast<unsigned char>(name[k]);
                // Byte k goes to bits 8k and up, so "h1" packs to 0x3168. From the ninth byte on
                // the high word is used, since a shift by 64 or more is undefined; "blockquote"
                // leaves "te" there, 0x6574. A name in the table may have 16 bytes at most.
                if (k < 8)
                    m_nLow[i] |= b << (8 * k);
                else
                    m_nHigh[i] |= b << (8 * (k - 8));
            }
        }
    }
};
constexpr SPackedNames PACKED_NAMES;

// Words of page furniture in ids and classes. A word of an attribute (its
// letters and digits between other bytes, lower-cased) counts where it
// begins or ends with one of them; the short ones must be the whole word.
constexpr std::string_view NEGATIVE_WORDS[] = {
    "menu",     "breadcrumb", "footer",  "sidebar", "widget",    "share",      "social",
    "related",  "recommend",  "promo",   "sponsor", "banner",    "cookie",     "consent",
    "newsletter", "subscribe", "comment", "popup",  "modal",     "pagination", "navbar",
    "navigation", "masthead",  "disqus",  "outbrain", "taboola", "advert",     "toolbar",
};
// These match only as a whole word, because as a beginning they would also catch unrelated words:
// "ad" begins "address".
constexpr std::string_view NEGATIVE_WHOLE_WORDS[] = {"nav", "ad", "ads", "pager", "share", "tags", "meta"};
constexpr std::string_view POSITIVE_WORDS[] = {"article", "content", "main", "body", "post", "entry", "story", "text"};

// The longest word looked at; a longer one is cut there.
constexpr size_t WORD_MAX = 48;

bool StartsOrEnds(std::string_view word, std::string_view part)
{
    // The size test must come first: it keeps word.size() - part.size() from wrapping below zero.
    // "sidebarleft" and "leftsidebar" both match "sidebar", "mysidebarbox" does not.
    return word.size() >= part.size() &&
           (word.compare(0, part.size(), part) == 0 || word.compare(word.size() - part.size(), part.size(), part) == 0);
}

// The flags that the words of a word's letters give.
void ReadWord(std::string_view word, bool& bNegative, bool& bPositive)
{
    // The flags are only ever raised here, so the results of several words, and of id and class
    // together, add up in the caller's two variables.
    for (std::string_view part : NEGATIVE_WORDS)
        bNegative = bNegative || StartsOrEnds(word, part);
    for (std::string_view whole : NEGATIVE_WHOLE_WORDS)
        bNegative = bNegative || word == whole;
    for (std::string_view part : POSITIVE_WORDS)
        bPositive = bPositive || StartsOrEnds(word, part);
}

// The flags that the words of an id or class value give.
void ReadWords(std::string_view value, bool& bNegative, bool& bPositive)
{
    char word[WORD_MAX];
    size_t n = 0;
    // Runs one step past the end, where a blank is supplied, so that the last word is closed by
    // the same code as the others. "post-body_2" gives "post", "body" and "2"; bytes from 0x80 up
    // separate words too.
    for (size_t i = 0; i <= value.size(); ++i) {
        const unsigned char c = i < value.size() ? static_cast<unsigned char>(value[i]) : ' ';
        const bool bLetter = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z');
        if (bLetter) {
            // Further letters of an overlong word are dropped, but the word goes on until a
            // separator, so its tail is not taken for a new word.
            if (n < WORD_MAX)
                word[n++] = char(c >= 'A' && c <= 'Z' ? c | 0x20 : c);
            continue;
        }
        if (n > 0)
            ReadWord(std::string_view(word, n), bNegative, bPositive);
        n = 0;
    }
}

// Whether a value, as a list of words in any case, holds word.
bool HoldsWord(std::string_view value, const char* word)
{
    const size_t n = std::strlen(word);
    size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && (value[i] == ' ' || value[i] == '\t' || value[i] == '\n' || value[i] == '\r'))
            ++i;
        size_t j = i;
        while (j < value.size() && !(value[j] == ' ' || value[j] == '\t' || value[j] == '\n' || value[j] == '\r'))
            ++j;
        // Only a word of exactly the same length is compared. The 0x20 bit lower-cases the value's
        // letters but not those of word, so callers must pass word in lower case.
        if (j - i == n) {
            bool bSame = true;
            for (size_t k = 0; k < n && bSame; ++k)
                bSame = (static_cast<unsigned char>(value[i + k]) | 0x20) == static_cast<unsigned char>(word[k]);
            if (bSame)
                return true;
        }
        i = j;
    }
    return false;
}

constexpr const char* NON_CONTENT_ROLES[] = {"navigation", "banner", "contentinfo", "complementary",
                                             "search",     "dialog", "alertdialog", "menu",
                                             "menubar"};

}  // namespace

void CBlockCollector::Clear()
{
    m_blocks.clear();
    m_blocks.push_back(SBlock{0, 0, BLOCK_ROOT, 0});
    // Index 0, the root, stays at the bottom of the stack, so m_open.back() is valid in every
    // method. The first stretch likewise starts at offset 0 in the root, which leaves no text
    // without a block.
    m_open.assign(1, 0);
    m_nDeeper = 0;
    m_stretches.assign(1, SStretch{0, 0});
    m_bTitle = false;
    m_nTitleOffset = 0;
}

bool CBlockCollector::FindBlock(uint64_t low, uint64_t high, EBlockKind& kind, bool& bEnd)
{
    // An end tag's name: its '/' taken off, the bytes moved down by one.
    bEnd = (low & 0xFF) == '/';
    // For "/p" low is 0x702F and becomes 0x70, the packed "p". The lowest byte of high moves into
    // the top of low, so names longer than eight bytes survive the shift.
    if (bEnd) {
        low = (low >> 8) | (high << 56);
        high >>= 8;
    }
    // Both words must be equal, so a longer name that merely starts like a listed one does not
    // match. When nothing matches, kind is left as it was, though bEnd has been set.
    for (size_t i = 0; i < BLOCK_NAME_COUNT; ++i) {
        if (PACKED_NAMES.m_nLow[i] == low && PACKED_NAMES.m_nHigh[i] == high) {
            kind = BLOCK_NAMES[i].m_nKind;
            return true;
        }
    }
    return false;
}

void CBlockCollector::Note(uint64_t offset)
{
    const uint32_t block = m_open.back();
    SStretch& last = m_stretches.back();
    if (last.m_nBlock == block)
        return;
    // Nothing was written since the last change, so that stretch is empty and is given to the new
    // block instead. A div opened and closed at offset 10 adds {10, div}, which turns into {10,
    // root} and is then dropped, as the stretch before it is the root's already. Offsets in the
    // list thus strictly increase.
    if (last.m_nOffset == offset) {
        last.m_nBlock = block;
        // Two stretches of one block in a row are one.
        if (m_stretches.size() >= 2 && m_stretches[m_stretches.size() - 2].m_nBlock == block)
            m_stretches.pop_back();
        return;
    }
    m_stretches.push_back(SStretch{offset, block});
}

void CBlockCollector::Open(EBlockKind kind, uint8_t flags, uint64_t offset)
{
    // The stack holds the root too, so this lets through blocks down to depth BLOCK_DEPTH_MAX. A
    // deeper one is only counted, and its text stays with the innermost block kept.
    if (m_open.size() > BLOCK_DEPTH_MAX) {
        ++m_nDeeper;
        return;
    }
    // Looking at the parent alone is enough, since it took the flag over from its own parent when
    // it was opened.
    const uint32_t parent = m_open.back();
    if (m_blocks[parent].m_nFlags & BLOCK_IN_MAIN)
        flags |= BLOCK_IN_MAIN;
    // The depth is the stack's size before the push: 1 for a block directly under the root.
    m_blocks.push_back(SBlock{parent, uint16_t(m_open.size()), kind, flags});
    m_open.push_back(uint32_t(m_blocks.size() - 1));
    Note(offset);
}

void CBlockCollector::CloseTo(EBlockKind kind, std::initializer_list<EBlockKind> stops, uint64_t offset)
{
    if (m_nDeeper > 0) {
        // A block too deep to be kept ends first.
        --m_nDeeper;
        return;
    }
    // Searches from the innermost block outwards and ends before index 0, so the root cannot be
    // closed. If a stop or the root is reached first, the tag has no effect.
    for (size_t i = m_open.size(); i-- > 1;) {
        const EBlockKind open = m_blocks[m_open[i]].m_nKind;
        if (open == kind) {
            // Drops the block found and whatever is still open inside it. The blocks stay in
            // m_blocks, because stretches and children refer to them by index.
            m_open.resize(i);
            Note(offset);
            return;
        }
        for (EBlockKind stop : stops) {
            if (open == stop)
                return;
        }
    }
}

void CBlockCollector::Tag(EBlockKind kind, bool bEnd, const unsigned char* attributes, size_t length,
                          uint64_t offset)
{
    if (bEnd) {
        switch (kind) {
        case BLOCK_PARAGRAPH:
            // An open paragraph can only be the innermost kept block, since the next start tag
            // closes it first, so checking the end of the stack is enough.
            if (m_nDeeper == 0 && m_blocks[m_open.back()].m_nKind == BLOCK_PARAGRAPH)
                CloseTo(kind, {}, offset);
            return;
        case BLOCK_ITEM:
            // The stops keep an end tag within its own list or table: an item's end tag directly
            // in a nested list leaves the outer item open.
            CloseTo(kind, {BLOCK_LIST, BLOCK_TABLE}, offset);
            return;
        case BLOCK_CELL:
            CloseTo(kind, {BLOCK_ROW, BLOCK_TABLE}, offset);
            return;
        case BLOCK_ROW:
            CloseTo(kind, {BLOCK_TABLE}, offset);
            return;
        default:
            CloseTo(kind, {}, offset);
            return;
        }
    }
    // Implied ends: a block ends an open paragraph; an item, a cell or a
    // row ends the one before it.
    if (m_nDeeper == 0 && m_blocks[m_open.back()].m_nKind == BLOCK_PARAGRAPH)
        CloseTo(BLOCK_PARAGRAPH, {}, offset);
    // The new block then becomes a sibling of the one ended, not its child. With a second li at
    // offset 40, the close notes {40, list} and Open turns that same entry into {40, new item}, so
    // no empty stretch is left.
    if (kind == BLOCK_ITEM)
        CloseTo(BLOCK_ITEM, {BLOCK_LIST, BLOCK_TABLE}, offset);
    else if (kind == BLOCK_CELL)
        CloseTo(BLOCK_CELL, {BLOCK_ROW, BLOCK_TABLE}, offset);
    else if (kind == BLOCK_ROW)
        CloseTo(BLOCK_ROW, {BLOCK_TABLE}, offset);

    uint8_t flags = 0;
    if (kind == BLOCK_MAIN || kind == BLOCK_ARTICLE)
        flags |= BLOCK_HINT_MAIN | BLOCK_IN_MAIN;
    if (kind == BLOCK_NAV || kind == BLOCK_ASIDE || kind == BLOCK_FOOTER || kind == BLOCK_FORM ||
        kind == BLOCK_DIALOG)
        flags |= BLOCK_NON_CONTENT;
    // A header inside main or an article belongs to that content and is not marked. The implied
    // ends above must have run by now, so that the top of the stack is the block that will enclose
    // this one.
    if (kind == BLOCK_HEADER && !(m_blocks[m_open.back()].m_nFlags & BLOCK_IN_MAIN))
        flags |= BLOCK_NON_CONTENT;
    std::string_view value;
    if (length > 0) {
        if (FindTagAttribute(attributes, length, "role", value)) {
            for (const char* role : NON_CONTENT_ROLES) {
                if (HoldsWord(value, role))
                    flags |= BLOCK_NON_CONTENT;
            }
            if (HoldsWord(value, "main"))
                flags |= BLOCK_HINT_MAIN | BLOCK_IN_MAIN;
            if (HoldsWord(value, "article"))
                flags |= BLOCK_ARTICLE_ROLE;
        }
        if (FindTagAttribute(attributes, length, "itemprop", value) && HoldsWord(value, "articlebody"))
            flags |= BLOCK_HINT_MAIN | BLOCK_ARTICLE_BODY | BLOCK_IN_MAIN;
        bool bNegative = false;
        bool bPositive = false;
        if (FindTagAttribute(attributes, length, "id", value))
            ReadWords(value, bNegative, bPositive);
        if (FindTagAttribute(attributes, length, "class", value))
            ReadWords(value, bNegative, bPositive);
        // Content words win over furniture words, whichever attribute they came from: class
        // "post-footer" raises both and gets only BLOCK_POSITIVE.
        if (bPositive)
            flags |= BLOCK_POSITIVE;
        else if (bNegative)
            flags |= BLOCK_NEGATIVE;
    }
    Open(kind, flags, offset);
}

namespace {

constexpr uint64_t WIDE_WEIGHT = 3;

bool IsWideCodePoint(uint32_t c)
{
    // Half-width kana (FF61 to FF9F) lie outside these ranges and so weigh 1, as they do in
    // Shift_JIS.
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF) || (c >= 0xAC00 && c <= 0xD7A3) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFF60) ||
           (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool IsPunctuation(uint32_t c)
{
    return c == ',' || c == '.' || c == '!' || c == '?' || c == 0x3001 || c == 0x3002 || c == 0xFF0C ||
           c == 0xFF0E || c == 0xFF01 || c == 0xFF1F;
}

}  // namespace

void WeighText(const unsigned char* text, size_t length, bool bUtf8, STextWeight& weight)
{
    size_t i = 0;
    while (i < length) {
        const unsigned char b = text[i];
        if (b < 0x80) {
            if (b > ' ') {
                ++weight.m_nWeight;
                if (IsPunctuation(b))
                    ++weight.m_nPunctuation;
            }
            ++i;
            continue;
        }
        // 0xFF occurs neither in well-formed UTF-8 nor as a Shift_JIS lead byte, so it can serve
        // as a marker in both. If it is the last byte, i passes length by one, which the loop's
        // test allows for.
        if (b == 0xFF) {
            // A marker of the line writer and the byte that names it.
            i += 2;
            continue;
        }
        if (bUtf8) {
            size_t n = 1;
            uint32_t c = b;
            if ((b & 0xE0) == 0xC0) {
                n = 2;
                c = b & 0x1F;
            } else if ((b & 0xF0) == 0xE0) {
                n = 3;
                c = b & 0x0F;
            } else if ((b & 0xF8) == 0xF0) {
                n = 4;
                c = b & 0x07;
            }
            size_t k = 1;
            // Takes continuation bytes only as far as they are there, so a cut sequence ends early
            // and the byte that broke it is read afresh. E3 81 82 gives 3, then 0xC1, then 0x3042,
            // a kana of weight 3. As k starts at 1, i moves on even at a stray byte.
            for (; k < n && i + k < length && (text[i + k] & 0xC0) == 0x80; ++k)
                c = (c << 6) | (text[i + k] & 0x3F);
            i += k;
            // The no-break space and the ideographic space are blanks and weigh nothing. This must
            // come before the weighing, since 0x3000 lies in a wide range.
            if (c == 0xA0 || c == 0x3000)
                continue;
            weight.m_nWeight += IsWideCodePoint(c) ? WIDE_WEIGHT : 1;
            if (IsPunctuation(c))
                ++weight.m_nPunctuation;
            continue;
        }
        // Shift_JIS: a lead byte takes the byte after it; the half-width
        // kana are single bytes.
        const bool bLead = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        // A lead byte at the very end has no second byte to read and falls through to the
        // single-byte case, weighing 1.
        if (bLead && i + 1 < length) {
            const unsigned c = unsigned(b) << 8 | text[i + 1];
            i += 2;
            if (c == 0x8140)
                continue;
            weight.m_nWeight += WIDE_WEIGHT;
            // The two-byte codes of the same six full-width marks that IsPunctuation knows by code
            // point. They weigh 3 as well as being counted here.
            if (c == 0x8141 || c == 0x8142 || c == 0x8143 || c == 0x8144 || c == 0x8148 || c == 0x8149)
                ++weight.m_nPunctuation;
            continue;
        }
        ++weight.m_nWeight;
        ++i;
    }
}
