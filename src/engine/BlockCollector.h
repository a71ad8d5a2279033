#pragma once
// CBlockCollector: the blocks of one page as its text is written, for the
// choice of its main text (ContentChoice.h). It is told each start and end
// tag of the elements that make blocks, with their attributes, and where
// the written text stands at that moment; it keeps the tree of the blocks
// and which block each stretch of the written text belongs to. It reads no
// page and writes nothing: the tags come from the scanner, the offsets
// from the line writer's output.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <vector>

// The elements the collector tells apart.
enum EBlockKind : uint8_t {
    BLOCK_ROOT,        // the page around everything
    BLOCK_MAIN,        // main
    BLOCK_ARTICLE,     // article
    BLOCK_SECTION,     // section
    BLOCK_NAV,         // nav
    BLOCK_ASIDE,       // aside
    BLOCK_FOOTER,      // footer
    BLOCK_HEADER,      // header
    BLOCK_FORM,        // form
    BLOCK_DIALOG,      // dialog
    BLOCK_DIV,         // div
    BLOCK_PARAGRAPH,   // p
    BLOCK_HEADING,     // h1 to h6
    BLOCK_LIST,        // ul, ol, dl, menu, dir
    BLOCK_ITEM,        // li, dt, dd
    BLOCK_TABLE,       // table
    BLOCK_ROW,         // tr
    BLOCK_CELL,        // td, th
    BLOCK_PRE,         // pre
    BLOCK_QUOTE,       // blockquote
    BLOCK_FIGURE,      // figure, figcaption
    BLOCK_OTHER,       // the other blocks: address, details, fieldset, hgroup, search, summary, center
};

// What a block's attributes and place say of it.
constexpr uint8_t BLOCK_HINT_MAIN = 0x01;     // role=main or itemprop=articleBody (or main, article)
constexpr uint8_t BLOCK_NON_CONTENT = 0x02;   // an element or role that is never the main text
constexpr uint8_t BLOCK_NEGATIVE = 0x04;      // id or class words of page furniture, and none of content
constexpr uint8_t BLOCK_POSITIVE = 0x08;      // id or class words of content
constexpr uint8_t BLOCK_ARTICLE_BODY = 0x10;  // itemprop=articleBody
constexpr uint8_t BLOCK_IN_MAIN = 0x20;       // inside a main or an article (or one itself)
constexpr uint8_t BLOCK_ARTICLE_ROLE = 0x40;  // role=article

struct SBlock {
    uint32_t m_nParent;    // index of the enclosing block; the root's is itself (0)
    uint16_t m_nDepth;     // the root is 0
    EBlockKind m_nKind;
    uint8_t m_nFlags;      // BLOCK_ flags
    uint64_t m_nLinkWeight = 0;  // weight of its own link text (text inside an open a)
};

// A stretch of the written text: from m_nOffset to the next stretch's
// offset (the last one to the end of the text), written inside m_nBlock.
struct SStretch {
    uint64_t m_nOffset;
    uint32_t m_nBlock;
};

// The deepest nesting of blocks kept; deeper blocks count to the one
// that holds them.
constexpr size_t BLOCK_DEPTH_MAX = 200;

class CBlockCollector {
public:
    CBlockCollector() { Clear(); }
    // Forgets the page: only the root is left.
    void Clear();
    // The block a tag name opens or ends, the name lower-cased (a '/'
    // first for an end tag) and packed as the HTML5 scanner packs it: bytes
    // 0 to 7 in low, 8 to 15 in high, the first lowest. False for a name
    // the collector does not read.
    static bool FindBlock(uint64_t low, uint64_t high, EBlockKind& kind, bool& bEnd);
    // A tag of a block, its attributes the bytes behind the name up to the
    // tag's '>'; offset: where the written text stands behind the tag's
    // action.
    void Tag(EBlockKind kind, bool bEnd, const unsigned char* attributes, size_t length, uint64_t offset);
    // The title's element: where its text begins.
    void TitleAt(uint64_t offset)
    {
        if (!m_bTitle) {
            m_bTitle = true;
            m_nTitleOffset = offset;
        }
    }
    // Link text of the given weight written in the open block.
    void AddLinkWeight(uint64_t weight) { m_blocks[m_open.back()].m_nLinkWeight += weight; }

    const std::vector<SBlock>& Blocks() const { return m_blocks; }
    const std::vector<SStretch>& Stretches() const { return m_stretches; }
    bool HasTitle() const { return m_bTitle; }
    uint64_t TitleOffset() const { return m_nTitleOffset; }

private:
    void Open(EBlockKind kind, uint8_t flags, uint64_t offset);
    // Closes the open blocks down to and including the innermost of kind,
    // where one is open above any block of a kind in stops.
    void CloseTo(EBlockKind kind, std::initializer_list<EBlockKind> stops, uint64_t offset);
    void Note(uint64_t offset);

    std::vector<SBlock> m_blocks;
    std::vector<uint32_t> m_open;  // the open blocks, the root first
    size_t m_nDeeper = 0;          // blocks opened beyond BLOCK_DEPTH_MAX, not kept
    std::vector<SStretch> m_stretches;
    bool m_bTitle = false;
    uint64_t m_nTitleOffset = 0;
};

// The weight of written text for the choice: a character that is not a
// blank counts 1, a wide one (kana, kanji, hangul, full-width forms) 3, as
// much as a short word; punctuation counts the commas and sentence ends
// (, . ! ? and 、 。 ， ． ！ ？). bUtf8: the text is UTF-8, else Shift_JIS.
struct STextWeight {
    uint64_t m_nWeight = 0;
    uint64_t m_nPunctuation = 0;
};
void WeighText(const unsigned char* text, size_t length, bool bUtf8, STextWeight& weight);
