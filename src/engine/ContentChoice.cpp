// The main text of a page, chosen over its block tree:
//  1. each block is weighed: its own text and link text, its punctuation,
//     and the prose it holds (the text of its paragraphs that are not
//     mostly links);
//  2. page furniture is set aside: nav, aside, footer, form, dialog, a
//     header outside main and article, the roles of navigation, banners,
//     footers, asides, search and dialogs, and blocks whose id or class
//     words are those of furniture and none of content; but never a block
//     that holds a main element, role=main or itemprop=articleBody, or half
//     of the page's prose (a wrapper);
//  3. the container: each block with text of its own gives its score
//     (1 + punctuation + up to 3 for its length, less its link share) to
//     its parent and half of it to its grandparent; ids and classes and the
//     kind of element raise or lower a container's score, and its link
//     share lowers it; the best container wins (or the block holding three
//     others that score nearly as well, or its parent while that scores
//     more), and its siblings with enough score of their own join it;
//  4. the hints: the largest itemprop=articleBody, else article, else main
//     or role=main with enough text is taken where the container lies
//     outside it and is not more than twice its text (an articleBody
//     whatever the container's text); a container inside an
//     articleBody or an article is the more precise choice; a main element
//     is taken whole;
//  5. inside the chosen part, furniture, figures and their captions (but a
//     figure of a quote, code or a table), and blocks that are mostly link
//     text are left out; inside a main element taken whole, only the
//     elements and roles of furniture, figures, link lists with furniture
//     words, and headers of links outside an article;
//  6. where no container has a clear score, or nothing with text is left,
//     the whole text is kept.

#include "engine/ContentChoice.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <unordered_map>
#include <cstdio>
#include <cstdlib>

namespace {

// A block with text of its own scores as a paragraph from this weight on.
constexpr uint64_t PARAGRAPH_WEIGHT_MIN = 25;
// The least score of a container for the page to have a clear main part.
constexpr double CONTAINER_SCORE_MIN = 15.0;
// The least weight of a hinted block for the hint to count.
constexpr uint64_t HINT_WEIGHT_MIN = 150;
// A block whose link share is above this is left out of the main part.
constexpr double LINK_SHARE_MAX = 0.5;
// In a main element, a block with furniture words whose link share is above
// this is left out.
constexpr double LINK_SHARE_FURNITURE = 0.3;
// The most containers that score nearly as well as the best one counted.
constexpr size_t ALTERNATIVES_MAX = 64;

struct SWeighed {
    uint64_t m_nOwn = 0;          // weight of its own text
    uint64_t m_nTotal = 0;        // of its own and its kept children's text
    uint64_t m_nLinks = 0;        // link weight of its own and its kept children's text
    uint64_t m_nAllTotal = 0;     // weight of its own and all its children's text, dropped or not
    uint64_t m_nAllLinks = 0;     // link weight of the same
    uint32_t m_nOwnPunct = 0;     // punctuation of its own text (as many as fit)
    float m_fScore = 0;
    bool m_bDropped = false;      // furniture, with all it holds
    bool m_bHoldsHint = false;    // it or a block in it has a main hint
    bool m_bScored = false;
};

double LinkShare(uint64_t links, uint64_t total)
{
    return total == 0 ? 0.0 : std::min(1.0, double(links) / double(total));
}

double KindScore(EBlockKind kind)
{
    switch (kind) {
    case BLOCK_DIV:
    case BLOCK_ARTICLE:
    case BLOCK_MAIN:
    case BLOCK_SECTION:
        return 5;
    case BLOCK_PRE:
    case BLOCK_CELL:
    case BLOCK_QUOTE:
        return 3;
    case BLOCK_LIST:
    case BLOCK_ITEM:
    case BLOCK_FORM:
        return -3;
    case BLOCK_HEADING:
        return -5;
    default:
        return 0;
    }
}

// Whether block lies in (or is) ancestor.
bool IsWithin(const std::vector<SBlock>& blocks, uint32_t block, uint32_t ancestor)
{
    while (true) {
        if (block == ancestor)
            return true;
        if (block == 0)
            return false;
        block = blocks[block].m_nParent;
    }
}

// Whether an article (or role=article) holds block.
bool InArticle(const std::vector<SBlock>& blocks, uint32_t block)
{
    while (block != 0) {
        block = blocks[block].m_nParent;
        if (blocks[block].m_nKind == BLOCK_ARTICLE || (blocks[block].m_nFlags & BLOCK_ARTICLE_ROLE))
            return true;
    }
    return false;
}

// For each block, whether it lies in (or is) root: parents come before
// their children.
std::vector<char> MarkWithin(const std::vector<SBlock>& blocks, uint32_t root)
{
    std::vector<char> within(blocks.size(), 0);
    within[root] = 1;
    for (size_t i = root + 1; i < blocks.size(); ++i)
        within[i] = within[blocks[i].m_nParent];
    return within;
}

// Appends [text, text + length) to out with each run of blanks and line
// ends as one blank, none at the start; the line writer's markers (0xFF and
// the byte that names one) are left out.
void AppendFolded(const unsigned char* text, size_t length, std::string& out)
{
    for (size_t i = 0; i < length; ++i) {
        const unsigned char c = text[i];
        if (c == 0xFF) {
            ++i;
            continue;
        }
        if (c == ' ' || c == '\r' || c == '\n' || c == '\t') {
            if (!out.empty() && out.back() != ' ')
                out += ' ';
            continue;
        }
        out += char(c);
    }
}

void TrimEnd(std::string& s)
{
    while (!s.empty() && s.back() == ' ')
        s.pop_back();
}

// The text of the page's title line (behind "<title:", before its '>').
std::string TitleText(const CBlockCollector& collector, const unsigned char* text, size_t length)
{
    std::string title;
    if (!collector.HasTitle() || collector.TitleOffset() >= length)
        return title;
    size_t from = size_t(collector.TitleOffset());
    size_t to = from;
    while (to < length && text[to] != '\n')
        ++to;
    constexpr std::string_view OPEN = "<title:";
    if (to - from >= OPEN.size() && std::string_view(reinterpret_cast<const char*>(text + from), OPEN.size()) == OPEN)
        from += OPEN.size();
    AppendFolded(text + from, to - from, title);
    TrimEnd(title);
    if (!title.empty() && title.back() == '>')
        title.pop_back();
    TrimEnd(title);
    return title;
}

}  // namespace

std::vector<CTextRange> ChooseMainText(const CBlockCollector& collector, const unsigned char* text, size_t length,
                                       bool bUtf8)
{
    std::vector<CTextRange> whole;
    if (length == 0)
        return whole;
    whole.emplace_back(0, length);
    const std::vector<SBlock>& blocks = collector.Blocks();
    const std::vector<SStretch>& stretches = collector.Stretches();
    const size_t count = blocks.size();
    std::vector<SWeighed> w(count);

    // 1. Weights. A parent comes before its children in the list.
    for (size_t i = 0; i < stretches.size(); ++i) {
        const uint64_t from = std::min<uint64_t>(stretches[i].m_nOffset, length);
        const uint64_t to =
            i + 1 < stretches.size() ? std::min<uint64_t>(stretches[i + 1].m_nOffset, length) : length;
        if (to <= from)
            continue;
        STextWeight weight;
        WeighText(text + from, size_t(to - from), bUtf8, weight);
        w[stretches[i].m_nBlock].m_nOwn += weight.m_nWeight;
        uint32_t& punct = w[stretches[i].m_nBlock].m_nOwnPunct;
        punct = uint32_t(std::min<uint64_t>(uint64_t(punct) + weight.m_nPunctuation, UINT32_MAX));
    }
    uint64_t pageWeight = 0;
    for (size_t i = 0; i < count; ++i)
        pageWeight += w[i].m_nOwn;
    if (pageWeight == 0)
        return whole;
    // The hints each block holds. (An article is no such hint here:
    // comments are often articles.)
    for (size_t i = count; i-- > 0;) {
        if ((blocks[i].m_nFlags & BLOCK_HINT_MAIN) && blocks[i].m_nKind != BLOCK_ARTICLE)
            w[i].m_bHoldsHint = true;
        if (i > 0 && w[i].m_bHoldsHint)
            w[blocks[i].m_nParent].m_bHoldsHint = true;
    }

    // The prose each block holds: the text of its paragraphs that are not
    // mostly links.
    std::vector<uint64_t> prose(count, 0);
    for (size_t i = count; i-- > 0;) {
        if (w[i].m_nOwn >= PARAGRAPH_WEIGHT_MIN && LinkShare(blocks[i].m_nLinkWeight, w[i].m_nOwn) < 0.25)
            prose[i] += w[i].m_nOwn;
        if (i > 0)
            prose[blocks[i].m_nParent] += prose[i];
    }
    // 2. Furniture, and what it holds; but a block that holds half of the
    // page's prose is a wrapper whatever its words say.
    for (size_t i = 1; i < count; ++i) {
        const SBlock& b = blocks[i];
        if (w[b.m_nParent].m_bDropped) {
            w[i].m_bDropped = true;
            continue;
        }
        const bool bFurniture = (b.m_nFlags & (BLOCK_NON_CONTENT | BLOCK_NEGATIVE)) != 0;
        if (bFurniture && !w[i].m_bHoldsHint && prose[i] * 2 < prose[0])
            w[i].m_bDropped = true;
    }
    // Kept totals, children into parents; and the totals of all text, for
    // the link share of furniture.
    for (size_t i = count; i-- > 0;) {
        w[i].m_nAllTotal += w[i].m_nOwn;
        w[i].m_nAllLinks += blocks[i].m_nLinkWeight;
        if (i > 0) {
            w[blocks[i].m_nParent].m_nAllTotal += w[i].m_nAllTotal;
            w[blocks[i].m_nParent].m_nAllLinks += w[i].m_nAllLinks;
        }
        if (w[i].m_bDropped)
            continue;
        w[i].m_nTotal += w[i].m_nOwn;
        w[i].m_nLinks += blocks[i].m_nLinkWeight;
        if (i > 0) {
            w[blocks[i].m_nParent].m_nTotal += w[i].m_nTotal;
            w[blocks[i].m_nParent].m_nLinks += w[i].m_nLinks;
        }
    }

    // 3. The text-weighted container.
    const auto initScore = [&](uint32_t i) {
        if (w[i].m_bScored)
            return;
        w[i].m_bScored = true;
        const uint8_t flags = blocks[i].m_nFlags;
        w[i].m_fScore = float(KindScore(blocks[i].m_nKind) + ((flags & BLOCK_POSITIVE) ? 10 : 0) -
                        ((flags & BLOCK_NEGATIVE) ? 10 : 0));
    };
    for (size_t i = 1; i < count; ++i) {
        if (w[i].m_bDropped || w[i].m_nOwn < PARAGRAPH_WEIGHT_MIN)
            continue;
        const double share = LinkShare(blocks[i].m_nLinkWeight, w[i].m_nOwn);
        const double score = (1.0 + double(w[i].m_nOwnPunct) + std::min(double(w[i].m_nOwn) / 100.0, 3.0)) *
                             (1.0 - share);
        const uint32_t parent = blocks[i].m_nParent;
        initScore(parent);
        w[parent].m_fScore += float(score);
        if (parent != 0) {
            const uint32_t grand = blocks[parent].m_nParent;
            initScore(grand);
            w[grand].m_fScore += float(score / 2);
        }
    }
    uint32_t top = 0;
    double topScore = -1;
    for (size_t i = 0; i < count; ++i) {
        if (!w[i].m_bScored || w[i].m_bDropped)
            continue;
        w[i].m_fScore *= float(1.0 - LinkShare(w[i].m_nLinks, w[i].m_nTotal));
        if (w[i].m_fScore > topScore) {
            topScore = w[i].m_fScore;
            top = uint32_t(i);
        }
    }

    // Where three or more other containers score nearly as well, the
    // block that holds them is the container (an article in parts).
    if (topScore >= CONTAINER_SCORE_MIN && top != 0) {
        // (At most ALTERNATIVES_MAX of them are counted, each up its
        // ancestors.)
        const std::vector<char> inTop = MarkWithin(blocks, top);
        std::vector<uint32_t> holding(count, 0);
        size_t alternatives = 0;
        for (size_t i = 0; i < count && alternatives < ALTERNATIVES_MAX; ++i) {
            if (i == top || !w[i].m_bScored || w[i].m_bDropped || w[i].m_fScore < 0.75 * topScore || inTop[i])
                continue;
            ++alternatives;
            for (uint32_t a = uint32_t(i);; a = blocks[a].m_nParent) {
                ++holding[a];
                if (a == 0)
                    break;
            }
        }
        if (alternatives >= 3) {
            for (uint32_t parent = blocks[top].m_nParent;; parent = blocks[parent].m_nParent) {
                if (holding[parent] >= 3) {
                    top = parent;
                    break;
                }
                if (parent == 0)
                    break;
            }
        }
        // Up while the block around scores more: the container's parts
        // were scored apart.
        double last = w[top].m_fScore;
        const double floor = last / 3;
        for (uint32_t parent = blocks[top].m_nParent; top != 0; parent = blocks[parent].m_nParent) {
            if (w[parent].m_bScored) {
                if (w[parent].m_fScore < floor)
                    break;
                if (w[parent].m_fScore > last) {
                    top = parent;
                    break;
                }
                last = w[parent].m_fScore;
            }
            if (parent == 0)
                break;
        }
        topScore = std::max(topScore, double(w[top].m_fScore));
    }

    // 4. The hints: the largest articleBody, else the largest article, else
    // the largest main.
    uint32_t hinted = 0;
    int hintPass = 0;
    for (int pass = 0; pass < 3 && hinted == 0; ++pass) {
        hintPass = pass;
        uint64_t best = 0;
        for (size_t i = 1; i < count; ++i) {
            const SBlock& b = blocks[i];
            if (w[i].m_bDropped)
                continue;
            const bool bTakes = pass == 0   ? (b.m_nFlags & BLOCK_ARTICLE_BODY) != 0
                                : pass == 1 ? b.m_nKind == BLOCK_ARTICLE || (b.m_nFlags & BLOCK_ARTICLE_ROLE)
                                            : (b.m_nFlags & BLOCK_HINT_MAIN) != 0;
            if (bTakes && w[i].m_nTotal > best && w[i].m_nTotal >= HINT_WEIGHT_MIN) {
                best = w[i].m_nTotal;
                hinted = uint32_t(i);
            }
        }
    }
    std::vector<uint32_t> chosen;
    // An articleBody is the article as its page marks it: taken over a
    // container elsewhere, however much text that holds (a short report
    // beside long lists of other stories).
    // A container inside the hinted block is the more precise of the two.
    // But a page's main element (or role=main) is its main part as its
    // author marks it: taken whole, link lists and all.
    const bool bMainElement = hinted != 0 && hintPass == 2;
    const bool bTopInHint = hinted != 0 && !bMainElement && top != hinted && topScore >= CONTAINER_SCORE_MIN &&
                            IsWithin(blocks, top, hinted);
    if (hinted != 0 && !bTopInHint &&
        (topScore < CONTAINER_SCORE_MIN || IsWithin(blocks, hinted, top) || hintPass == 0 ||
         w[hinted].m_nTotal * 2 >= w[top].m_nTotal)) {
        chosen.push_back(hinted);
    } else {
        if (topScore < CONTAINER_SCORE_MIN)
            return whole;
        chosen.push_back(top);
        if (bTopInHint) {
            // Inside the hinted block, the other containers with enough
            // score of their own join it: an article in parts.
            const double threshold = std::max(10.0, topScore * 0.5);
            const std::vector<char> inHint = MarkWithin(blocks, hinted);
            std::vector<char> covered(count, 0);  // in a chosen block
            for (size_t i = hinted; i < count; ++i) {
                covered[i] = i == top || (i > hinted && covered[blocks[i].m_nParent]);
                if (!inHint[i] || covered[i] || !w[i].m_bScored || w[i].m_bDropped || w[i].m_fScore < threshold ||
                    IsWithin(blocks, top, uint32_t(i)))
                    continue;
                chosen.push_back(uint32_t(i));
                covered[i] = 1;
            }
        }
        // Siblings with enough score of their own join the container.
        if (top != 0) {
            const uint32_t parent = blocks[top].m_nParent;
            const double threshold = std::max(10.0, topScore * 0.2);
            for (size_t i = 1; i < count; ++i) {
                if (i == top || blocks[i].m_nParent != parent || w[i].m_bDropped)
                    continue;
                const double share = LinkShare(w[i].m_nLinks, w[i].m_nTotal);
                bool bJoins = w[i].m_bScored && w[i].m_fScore >= threshold;
                if (!bJoins && blocks[i].m_nKind == BLOCK_PARAGRAPH)
                    bJoins = (w[i].m_nTotal > 80 && share < 0.25) ||
                             (w[i].m_nTotal > 0 && share == 0 && w[i].m_nOwnPunct > 0);
                if (bJoins)
                    chosen.push_back(uint32_t(i));
            }
        }
    }

    // Figures and their captions illustrate the text rather than make it:
    // left out of the main text, but for a figure that holds a quote, code
    // or a table.
    std::vector<char> illustration(count, 0);
    {
        std::vector<char> holdsBody(count, 0);
        for (size_t i = count; i-- > 1;) {
            const EBlockKind kind = blocks[i].m_nKind;
            if (kind == BLOCK_QUOTE || kind == BLOCK_PRE || kind == BLOCK_TABLE)
                holdsBody[i] = 1;
            if (holdsBody[i])
                holdsBody[blocks[i].m_nParent] = 1;
            illustration[i] = kind == BLOCK_FIGURE && !holdsBody[i];
        }
        // The caption of a kept figure stays with it.
        for (size_t i = 1; i < count; ++i) {
            const uint32_t parent = blocks[i].m_nParent;
            if (illustration[i] && blocks[parent].m_nKind == BLOCK_FIGURE && !illustration[parent])
                illustration[i] = 0;
        }
    }

    // 5. The kept blocks: in a chosen one, not furniture, not figures, not
    // mostly links (but all of a main element).
    const bool bWholeMain = bMainElement && chosen.size() == 1 && chosen[0] == hinted;
    std::vector<signed char> keep(count, -1);  // -1 not decided, 0 no, 1 yes
    for (uint32_t c : chosen)
        keep[c] = w[c].m_bDropped && !bWholeMain ? 0 : 1;
    for (size_t i = 1; i < count; ++i) {
        if (keep[i] != -1)
            continue;
        const signed char parent = keep[blocks[i].m_nParent];
        if (parent != 1) {
            keep[i] = parent == 0 ? 0 : -1;
            continue;
        }
        if (bWholeMain) {
            // In a main element only the elements and roles of furniture
            // are left out: ids there are often made of headings'
            // words ("editing-and-navigation").
            // Blocks of furniture words that are mostly links go (their
            // share of all the text they hold: set aside as furniture,
            // they have no kept totals).
            const bool bLinkFurniture = (blocks[i].m_nFlags & BLOCK_NEGATIVE) &&
                                        LinkShare(w[i].m_nAllLinks, w[i].m_nAllTotal) > LINK_SHARE_FURNITURE;
            // A header of links that is in no article is the page's own
            // banner (the main element may wrap all of the page).
            const bool bBanner = blocks[i].m_nKind == BLOCK_HEADER && !InArticle(blocks, uint32_t(i)) &&
                                 LinkShare(w[i].m_nAllLinks, w[i].m_nAllTotal) > LINK_SHARE_MAX;
            keep[i] = (blocks[i].m_nFlags & BLOCK_NON_CONTENT) || bLinkFurniture || bBanner || illustration[i] ? 0 : 1;
            continue;
        }
        // Furniture that the wrapper rule kept is left out here: it does
        // not hold the chosen block.
        bool bKeep = !w[i].m_bDropped && !illustration[i];
        if (bKeep && !w[i].m_bHoldsHint &&
            (LinkShare(w[i].m_nLinks, w[i].m_nTotal) > LINK_SHARE_MAX ||
             (blocks[i].m_nFlags & (BLOCK_NON_CONTENT | BLOCK_NEGATIVE))))
            bKeep = false;
        keep[i] = bKeep ? 1 : 0;
    }
    if (keep[0] == -1)
        keep[0] = 0;

    // A heading that repeats the page's title is left out: the title line
    // already gives it (the title may add the site's name).
    const std::string title = TitleText(collector, text, length);
    if (!title.empty()) {
        std::unordered_map<uint32_t, std::string> headings;
        for (size_t i = 0; i < stretches.size(); ++i) {
            const uint32_t block = stretches[i].m_nBlock;
            if (blocks[block].m_nKind != BLOCK_HEADING || keep[block] != 1)
                continue;
            const uint64_t from = std::min<uint64_t>(stretches[i].m_nOffset, length);
            const uint64_t to =
                i + 1 < stretches.size() ? std::min<uint64_t>(stretches[i + 1].m_nOffset, length) : length;
            if (from < to)
                AppendFolded(text + from, size_t(to - from), headings[block]);
        }
        for (auto& [block, heading] : headings) {
            TrimEnd(heading);
            // Half of the title anywhere in it, or a third of it at its
            // start or its end (behind the site's name, or before it).
            if (heading.empty())
                continue;
            const bool bStart = title.compare(0, heading.size(), heading) == 0;
            const bool bEnd = title.size() >= heading.size() &&
                              title.compare(title.size() - heading.size(), heading.size(), heading) == 0;
            if ((heading.size() * 2 >= title.size() && title.find(heading) != std::string::npos) ||
                (heading.size() * 3 >= title.size() && (bStart || bEnd)))
                keep[block] = 0;
        }
    }

    std::vector<CTextRange> ranges;
    for (size_t i = 0; i < stretches.size(); ++i) {
        if (keep[stretches[i].m_nBlock] != 1)
            continue;
        const uint64_t from = std::min<uint64_t>(stretches[i].m_nOffset, length);
        const uint64_t to =
            i + 1 < stretches.size() ? std::min<uint64_t>(stretches[i + 1].m_nOffset, length) : length;
        if (to <= from)
            continue;
        if (!ranges.empty() && ranges.back().second == from)
            ranges.back().second = to;
        else
            ranges.emplace_back(from, to);
    }
    // Never nothing for a page that has text.
    uint64_t keptWeight = 0;
    for (const CTextRange& r : ranges) {
        STextWeight weight;
        WeighText(text + r.first, size_t(r.second - r.first), bUtf8, weight);
        keptWeight += weight.m_nWeight;
    }
    // Nor a line or two of a page that has more: a choice that keeps less
    // than a short paragraph found no main part.
    if (keptWeight < std::min(HINT_WEIGHT_MIN, pageWeight))
        return whole;
    return ranges;
}
