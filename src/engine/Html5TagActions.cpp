// The tag actions of the HTML5 layout: blocks that start lines or stand
// apart as paragraphs, table cells and rows, the raw-text elements and the
// elements that are not shown, ruby annotations, and the classic actions that
// this layout keeps (lists, rules, centring, the title frame, body and head).

#include "engine/ConversionJob.h"

#include <cstdint>

namespace {

enum ETag5Action {
    TAG5_LINE_START,     // a block: a line start before and after it
    TAG5_BLANK_LINE,     // a paragraph-like block: a blank line before and after it
    TAG5_ROW,            // tr, /tr: the cell ends, a row starts, a line start
    TAG5_TABLE,          // table, /table: the cell ends, a row starts, a blank line
    TAG5_CAPTION,        // caption: the cell ends, a line start
    TAG5_CELL,           // td, th: a cell starts
    TAG5_PRE,            // pre: a blank line, then MODE_PRE
    TAG5_END_PRE,        // /pre: MODE_PRE cleared, then a blank line
    TAG5_DEFINITION,     // dd: the definition part, then a line start
    TAG5_BREAK,          // br, /br: a line end, a blank inside a cell
    TAG5_TITLE,          // title: the frame opened, no blank behind it
    TAG5_END_TITLE,      // /title: the frame closed behind the text's last character
    TAG5_CLASSIC,        // the classic action of the same name
    TAG5_RAW_TEXT,       // script, style, ...: raw text up to the element's end tag
    TAG5_HIDDEN,         // template, svg, ...: a hidden part up to the matching end tag
    TAG5_RUBY_TEXT,      // rt: an annotation
    TAG5_RUBY_PAREN,     // rp: the parenthesis of an annotation, never shown
    TAG5_RUBY_END,       // /rt, /rp, /ruby: the annotation ends
};

constexpr STag5Key PackTag5Name(const char* name)
{
    STag5Key key{0, 0};
    for (int i = 0; i < 16 && name[i]; ++i) {
        const uint64_t b = static_cast<unsigned char>(name[i]);
        if (i < 8)
            key.m_nLow |= b << (8 * i);
        else
            key.m_nHigh |= b << (8 * (i - 8));
    }
    return key;
}

struct STag5Entry {
    STag5Key m_key;
    ETag5Action m_nAction;
    const char* m_pszName;  // the name; for TAG5_RAW_TEXT the one its end tag carries
};

// The names with an action; every name occurs once.
#define TAG5(name, action) {PackTag5Name(name), action, name}
constexpr STag5Entry TAG5_ENTRIES[] = {
    TAG5("address", TAG5_LINE_START), TAG5("/address", TAG5_LINE_START),
    TAG5("article", TAG5_LINE_START), TAG5("/article", TAG5_LINE_START),
    TAG5("aside", TAG5_LINE_START), TAG5("/aside", TAG5_LINE_START),
    TAG5("caption", TAG5_CAPTION), TAG5("/caption", TAG5_LINE_START),
    TAG5("details", TAG5_LINE_START), TAG5("/details", TAG5_LINE_START),
    TAG5("dialog", TAG5_LINE_START), TAG5("/dialog", TAG5_LINE_START),
    TAG5("div", TAG5_LINE_START), TAG5("/div", TAG5_LINE_START),
    TAG5("fieldset", TAG5_LINE_START), TAG5("/fieldset", TAG5_LINE_START),
    TAG5("figcaption", TAG5_LINE_START), TAG5("/figcaption", TAG5_LINE_START),
    TAG5("footer", TAG5_LINE_START), TAG5("/footer", TAG5_LINE_START),
    TAG5("form", TAG5_LINE_START), TAG5("/form", TAG5_LINE_START),
    TAG5("header", TAG5_LINE_START), TAG5("/header", TAG5_LINE_START),
    TAG5("hgroup", TAG5_LINE_START), TAG5("/hgroup", TAG5_LINE_START),
    TAG5("legend", TAG5_LINE_START), TAG5("/legend", TAG5_LINE_START),
    TAG5("main", TAG5_LINE_START), TAG5("/main", TAG5_LINE_START),
    TAG5("nav", TAG5_LINE_START), TAG5("/nav", TAG5_LINE_START),
    TAG5("search", TAG5_LINE_START), TAG5("/search", TAG5_LINE_START),
    TAG5("section", TAG5_LINE_START), TAG5("/section", TAG5_LINE_START),
    TAG5("summary", TAG5_LINE_START), TAG5("/summary", TAG5_LINE_START),
    TAG5("tr", TAG5_ROW), TAG5("/tr", TAG5_ROW),
    TAG5("p", TAG5_BLANK_LINE), TAG5("/p", TAG5_BLANK_LINE),
    TAG5("h1", TAG5_BLANK_LINE), TAG5("/h1", TAG5_BLANK_LINE),
    TAG5("h2", TAG5_BLANK_LINE), TAG5("/h2", TAG5_BLANK_LINE),
    TAG5("h3", TAG5_BLANK_LINE), TAG5("/h3", TAG5_BLANK_LINE),
    TAG5("h4", TAG5_BLANK_LINE), TAG5("/h4", TAG5_BLANK_LINE),
    TAG5("h5", TAG5_BLANK_LINE), TAG5("/h5", TAG5_BLANK_LINE),
    TAG5("h6", TAG5_BLANK_LINE), TAG5("/h6", TAG5_BLANK_LINE),
    TAG5("blockquote", TAG5_BLANK_LINE), TAG5("/blockquote", TAG5_BLANK_LINE),
    TAG5("figure", TAG5_BLANK_LINE), TAG5("/figure", TAG5_BLANK_LINE),
    TAG5("table", TAG5_TABLE), TAG5("/table", TAG5_TABLE),
    TAG5("td", TAG5_CELL), TAG5("th", TAG5_CELL),
    TAG5("pre", TAG5_PRE), TAG5("/pre", TAG5_END_PRE),
    TAG5("dd", TAG5_DEFINITION),
    TAG5("br", TAG5_BREAK), TAG5("/br", TAG5_BREAK),
    TAG5("title", TAG5_TITLE), TAG5("/title", TAG5_END_TITLE),
    TAG5("body", TAG5_CLASSIC), TAG5("head", TAG5_CLASSIC),
    TAG5("center", TAG5_CLASSIC), TAG5("/center", TAG5_CLASSIC),
    TAG5("hr", TAG5_CLASSIC),
    TAG5("ol", TAG5_CLASSIC), TAG5("/ol", TAG5_CLASSIC),
    TAG5("ul", TAG5_CLASSIC), TAG5("/ul", TAG5_CLASSIC),
    TAG5("menu", TAG5_CLASSIC), TAG5("/menu", TAG5_CLASSIC),
    TAG5("dir", TAG5_CLASSIC), TAG5("/dir", TAG5_CLASSIC),
    TAG5("dl", TAG5_CLASSIC), TAG5("/dl", TAG5_CLASSIC),
    TAG5("li", TAG5_CLASSIC), TAG5("dt", TAG5_CLASSIC),
    TAG5("script", TAG5_RAW_TEXT), TAG5("style", TAG5_RAW_TEXT),
    TAG5("iframe", TAG5_RAW_TEXT), TAG5("noembed", TAG5_RAW_TEXT),
    TAG5("noframes", TAG5_RAW_TEXT),
    TAG5("template", TAG5_HIDDEN), TAG5("svg", TAG5_HIDDEN),
    TAG5("select", TAG5_HIDDEN), TAG5("datalist", TAG5_HIDDEN),
    TAG5("audio", TAG5_HIDDEN), TAG5("video", TAG5_HIDDEN),
    TAG5("canvas", TAG5_HIDDEN),
    TAG5("rt", TAG5_RUBY_TEXT), TAG5("rp", TAG5_RUBY_PAREN),
    TAG5("/rt", TAG5_RUBY_END), TAG5("/rp", TAG5_RUBY_END), TAG5("/ruby", TAG5_RUBY_END),
};
#undef TAG5

constexpr size_t TAG5_COUNT = sizeof TAG5_ENTRIES / sizeof TAG5_ENTRIES[0];

constexpr size_t NameLength(const char* name)
{
    size_t n = 0;
    while (name[n])
        ++n;
    return n;
}

// Whether every name fits the packing and no two share a slot of Tag5Slot.
// The multiplier was found by trying random odd ones until one fitted; a name
// added to the table may call for another (or for more bits).
constexpr bool IsCollisionFree5()
{
    bool used[TAG5_HASH_SLOTS] = {};
    for (size_t i = 0; i < TAG5_COUNT; ++i) {
        if (NameLength(TAG5_ENTRIES[i].m_pszName) > size_t(TAG5_NAME_MAX))
            return false;
        const size_t slot = Tag5Slot(TAG5_ENTRIES[i].m_key.m_nLow);
        if (used[slot])
            return false;
        used[slot] = true;
    }
    return true;
}

static_assert(IsCollisionFree5(), "two tag names of the HTML5 table share a slot of the hash");

// The entries by slot; an empty slot holds TAG5_KEY_NONE.
struct STag5Index {
    STag5Entry m_slots[TAG5_HASH_SLOTS];
    constexpr STag5Index() : m_slots()
    {
        for (STag5Entry& slot : m_slots)
            slot = STag5Entry{TAG5_KEY_NONE, TAG5_LINE_START, ""};
        for (size_t i = 0; i < TAG5_COUNT; ++i)
            m_slots[Tag5Slot(TAG5_ENTRIES[i].m_key.m_nLow)] = TAG5_ENTRIES[i];
    }
};

constexpr STag5Index TAG5_INDEX;

// The names by slot, apart from the rest of the entries.
constexpr STag5SlotKeys MakeSlotKeys5()
{
    STag5SlotKeys keys{};
    for (size_t i = 0; i < TAG5_HASH_SLOTS; ++i)
        keys.m_keys[i] = TAG5_INDEX.m_slots[i].m_key;
    return keys;
}

// The entry of a name in its slot, or null when it has no action.
inline const STag5Entry* FindTag5(const STag5Key& key, size_t slot)
{
    const STag5Entry& entry = TAG5_INDEX.m_slots[slot];
    return entry.m_key == key ? &entry : nullptr;
}

constexpr STag5Key KEY_SVG = PackTag5Name("svg");

// The elements that have no content (void elements): hidden, such an
// element hides nothing beyond itself.
constexpr STag5Key VOID_KEYS[] = {
    PackTag5Name("area"), PackTag5Name("base"), PackTag5Name("basefont"), PackTag5Name("bgsound"),
    PackTag5Name("br"), PackTag5Name("col"), PackTag5Name("embed"), PackTag5Name("frame"),
    PackTag5Name("hr"), PackTag5Name("img"), PackTag5Name("input"), PackTag5Name("keygen"),
    PackTag5Name("link"), PackTag5Name("meta"), PackTag5Name("param"), PackTag5Name("source"),
    PackTag5Name("track"), PackTag5Name("wbr"),
};

// The elements that a hidden attribute never hides: the page itself, which
// a page hides only until its scripts show it.
constexpr STag5Key PAGE_KEYS[] = {PackTag5Name("html"), PackTag5Name("head"), PackTag5Name("body")};

template <size_t N>
bool IsAmong(const STag5Key& key, const STag5Key (&keys)[N])
{
    for (const STag5Key& k : keys) {
        if (k == key)
            return true;
    }
    return false;
}

// The end tag's key of a start tag's name: the same bytes behind a '/'.
constexpr STag5Key EndTagKey(const STag5Key& key)
{
    return STag5Key{(key.m_nLow << 8) | '/', (key.m_nHigh << 8) | (key.m_nLow >> 56)};
}

// The elements whose end tag a page may leave out: hidden, such an element
// also ends where the next one of its kind begins or the element around it
// ends, as a browser ends it. Inside a nested container (a list in a list
// item, a table in a cell) none of that counts until the container ends.
constexpr size_t IMPLIED_KEYS = 5;
struct SImpliedEnd {
    STag5Key m_key;                       // the element
    STag5Key m_starts[IMPLIED_KEYS];      // start tags that end it (the next one begins)
    STag5Key m_ends[IMPLIED_KEYS];        // end tags of the elements around it, which end it too
    STag5Key m_containers[IMPLIED_KEYS];  // start tags of nested containers (their end tags close them)
};
#define K(name) PackTag5Name(name)
constexpr STag5Key NO_KEY = TAG5_KEY_NONE;
constexpr SImpliedEnd IMPLIED_ENDS[] = {
    {K("li"), {K("li"), NO_KEY, NO_KEY, NO_KEY, NO_KEY}, {K("/ul"), K("/ol"), K("/menu"), K("/dir"), NO_KEY},
     {K("ul"), K("ol"), K("menu"), K("dir"), NO_KEY}},
    {K("dt"), {K("dt"), K("dd"), NO_KEY, NO_KEY, NO_KEY}, {K("/dl"), NO_KEY, NO_KEY, NO_KEY, NO_KEY},
     {K("dl"), NO_KEY, NO_KEY, NO_KEY, NO_KEY}},
    {K("dd"), {K("dt"), K("dd"), NO_KEY, NO_KEY, NO_KEY}, {K("/dl"), NO_KEY, NO_KEY, NO_KEY, NO_KEY},
     {K("dl"), NO_KEY, NO_KEY, NO_KEY, NO_KEY}},
    {K("p"), {K("p"), NO_KEY, NO_KEY, NO_KEY, NO_KEY}, {NO_KEY, NO_KEY, NO_KEY, NO_KEY, NO_KEY},
     {NO_KEY, NO_KEY, NO_KEY, NO_KEY, NO_KEY}},
    {K("tr"), {K("tr"), K("tbody"), K("thead"), K("tfoot"), NO_KEY},
     {K("/table"), K("/tbody"), K("/thead"), K("/tfoot"), NO_KEY}, {K("table"), NO_KEY, NO_KEY, NO_KEY, NO_KEY}},
    {K("td"), {K("td"), K("th"), K("tr"), K("tbody"), K("tfoot")},
     {K("/tr"), K("/table"), K("/tbody"), K("/thead"), K("/tfoot")}, {K("table"), NO_KEY, NO_KEY, NO_KEY, NO_KEY}},
    {K("th"), {K("td"), K("th"), K("tr"), K("tbody"), K("tfoot")},
     {K("/tr"), K("/table"), K("/tbody"), K("/thead"), K("/tfoot")}, {K("table"), NO_KEY, NO_KEY, NO_KEY, NO_KEY}},
    {K("option"), {K("option"), K("optgroup"), NO_KEY, NO_KEY, NO_KEY}, {K("/select"), K("/optgroup"), NO_KEY, NO_KEY, NO_KEY},
     {NO_KEY, NO_KEY, NO_KEY, NO_KEY, NO_KEY}},
};
#undef K
constexpr int IMPLIED_COUNT = int(sizeof IMPLIED_ENDS / sizeof IMPLIED_ENDS[0]);

// Whether key is the end tag of one of keys.
bool IsEndOfAny(const STag5Key& key, const STag5Key (&keys)[IMPLIED_KEYS])
{
    for (const STag5Key& k : keys) {
        if (k != NO_KEY && EndTagKey(k) == key)
            return true;
    }
    return false;
}

// The full-width parentheses around an annotation, in each mode's bytes.
constexpr const char* SJIS_LEFT_PAREN = "\x81\x69";
constexpr const char* SJIS_RIGHT_PAREN = "\x81\x6A";
constexpr const char* UTF8_LEFT_PAREN = "\xEF\xBC\x88";
constexpr const char* UTF8_RIGHT_PAREN = "\xEF\xBC\x89";

}  // namespace

constinit const STag5SlotKeys TAG5_SLOT_KEYS = MakeSlotKeys5();

// Inline in the actions below, the only ones that use it.
inline void CConversionJob::Html5BlockBreak(bool bBlankLine)
{
    if (m_nMode & MODE_NOSPACE)
        return;
    if (m_bInCell)
        PutChar(' ');
    else if (bBlankLine)
        EnsureBlankLine();
    else
        EnsureLineStart();
}

namespace {

// A lower-cased name as the scanner packs it (TAG5_KEY_LONG when it is
// longer than TAG5_NAME_MAX).
STag5Key PackTag5Key(const char* name)
{
    STag5Key key{0, 0};
    int length = 0;
    for (; length <= TAG5_NAME_MAX && name[length]; ++length) {
        const uint64_t b = static_cast<unsigned char>(name[length]);
        if (length < 8)
            key.m_nLow |= b << (8 * length);
        else
            key.m_nHigh |= b << (8 * (length - 8));
    }
    return length > TAG5_NAME_MAX ? TAG5_KEY_LONG : key;
}

// The name as HandleHtml5TagKey takes it where it is long.
std::string_view LongName(const char* name)
{
    const std::string_view whole(name);
    return whole.size() >= size_t(TAG5_NAME_MAX) ? whole : std::string_view();
}

}  // namespace

bool CConversionJob::HandleHtml5Tag(const char* name, bool bSelfClosing)
{
    const STag5Key key = PackTag5Key(name);
    return HandleHtml5TagKey(key, Tag5Slot(key.m_nLow), bSelfClosing, LongName(name));
}

bool CConversionJob::HideHtml5Element(const char* name, bool bSelfClosing)
{
    const STag5Key key = PackTag5Key(name);
    return HideHtml5ElementKey(key, Tag5Slot(key.m_nLow), bSelfClosing, LongName(name));
}

bool CConversionJob::HideHtml5ElementKey(const STag5Key& key, size_t slot, bool bSelfClosing,
                                         std::string_view longName)
{
    // The page itself, and a name too long to be counted (its end tag must
    // still be read whole), are shown; so is an element whose action
    // already leaves it out (raw text, the hidden elements), which ends as
    // it always does.
    if (longName.size() > HIDDEN_NAME_MAX || IsAmong(key, PAGE_KEYS))
        return false;
    if (const STag5Entry* entry = FindTag5(key, slot);
        entry && (entry->m_nAction == TAG5_RAW_TEXT || entry->m_nAction == TAG5_HIDDEN))
        return false;
    // A void element (and an svg closed in its own tag) is left out alone.
    if (IsAmong(key, VOID_KEYS) || (bSelfClosing && key == KEY_SVG))
        return true;
    m_nHidden = HIDDEN_ELEMENT;
    // A name whose end tag does not pack is counted by the name itself.
    m_hiddenKey = longName.empty() ? key : TAG5_KEY_NONE;
    m_strHiddenName = longName;
    m_nHiddenDepth = 1;
    m_nHiddenImplied = -1;
    for (int i = 0; i < IMPLIED_COUNT; ++i) {
        if (IMPLIED_ENDS[i].m_key == key)
            m_nHiddenImplied = i;
    }
    return true;
}

bool CConversionJob::HandleHtml5TagKey(const STag5Key& key, size_t slot, bool bSelfClosing,
                                       std::string_view longName)
{
    const STag5Entry* entry = FindTag5(key, slot);
    if (m_nHidden != HIDDEN_NONE) {
        // Inside a hidden part no tag acts: only raw text is still
        // recognised, and the tags that end the part are counted.
        if (m_nHidden == HIDDEN_ELEMENT && m_nHiddenImplied >= 0) {
            // An element whose end tag may be left out: its end, or where
            // it ends without one (a tag that then acts as it would in shown
            // text, m_bHiddenSibling), outside nested containers.
            const SImpliedEnd& implied = IMPLIED_ENDS[m_nHiddenImplied];
            if (IsAmong(key, implied.m_containers)) {
                ++m_nHiddenDepth;
            } else if (m_nHiddenDepth > 1) {
                if (IsEndOfAny(key, implied.m_containers))
                    --m_nHiddenDepth;
            } else if (key == EndTagKey(m_hiddenKey)) {
                m_nHidden = HIDDEN_NONE;
                return false;
            } else if (IsAmong(key, implied.m_starts) || IsAmong(key, implied.m_ends)) {
                m_nHidden = HIDDEN_NONE;
                m_bHiddenSibling = true;
                return false;
            }
        } else if (m_nHidden == HIDDEN_ELEMENT) {
            const std::string_view hiddenName = m_strHiddenName;
            if (hiddenName.empty() ? key == m_hiddenKey : longName == hiddenName) {
                if (!(bSelfClosing && key == KEY_SVG))
                    ++m_nHiddenDepth;
                return false;
            }
            if (hiddenName.empty() ? key == EndTagKey(m_hiddenKey)
                                   : longName.size() == hiddenName.size() + 1 && longName[0] == '/' &&
                                         longName.substr(1) == hiddenName) {
                if (--m_nHiddenDepth == 0)
                    m_nHidden = HIDDEN_NONE;
                return false;
            }
        }
        if (!entry)
            return false;
        if (entry->m_nAction == TAG5_RAW_TEXT) {
            m_pszRawText = entry->m_pszName;
        } else if (m_nHidden == HIDDEN_RUBY) {
            if (entry->m_nAction == TAG5_RUBY_END) {
                m_nHidden = HIDDEN_NONE;
            } else if (entry->m_nAction == TAG5_RUBY_TEXT && m_nRuby == RUBY_PAREN) {
                // The parenthesis part ends; the annotation is shown.
                m_nHidden = HIDDEN_NONE;
                OpenRubyText();
            }
        }
        return false;
    }
    if (!entry)
        return false;
    return RunHtml5TagAction(key, slot, bSelfClosing);
}

bool CConversionJob::RunHtml5TagAction(const STag5Key& key, size_t slot, bool bSelfClosing)
{
    const STag5Entry* entry = &TAG5_INDEX.m_slots[slot];
    switch (entry->m_nAction) {
    case TAG5_LINE_START:
        Html5LineStart();
        break;
    case TAG5_BLANK_LINE:
        Html5BlankLine();
        break;
    case TAG5_ROW:
        EndCell();
        m_bFirstCell = true;
        Html5LineStart();
        break;
    case TAG5_TABLE:
        EndCell();
        m_bFirstCell = true;
        Html5BlankLine();
        break;
    case TAG5_CAPTION:
        EndCell();
        Html5LineStart();
        break;
    case TAG5_CELL:
        // Cells after the first are set apart by a TAB, with nothing of
        // the cell's blanks before it or after it.
        if (!m_bFirstCell) {
            TrimOutsidePre();
            PutChar('\t');
            m_nMode |= MODE_NOSPACE;
        }
        m_bFirstCell = false;
        m_bInCell = true;
        break;
    case TAG5_PRE:
        Html5BlankLine();
        m_nMode |= MODE_PRE;
        return true;
    case TAG5_END_PRE:
        m_nMode &= ~MODE_PRE;
        Html5BlankLine();
        break;
    case TAG5_DEFINITION:
        m_lists.SetDefinition(true);
        Html5LineStart();
        break;
    case TAG5_BREAK:
        PutChar(m_bInCell ? ' ' : '\n');
        break;
    case TAG5_TITLE:
        EnsureLineStart();
        PutString("<title:");
        m_nMode |= MODE_NOSPACE;
        m_bInTitle = true;
        break;
    case TAG5_END_TITLE:
        TrimOutsidePre();
        PutString(">\n");
        m_bInTitle = false;
        break;
    case TAG5_CLASSIC:
        HandleTagKey(key.m_nLow);
        break;
    case TAG5_RAW_TEXT:
        m_pszRawText = entry->m_pszName;
        break;
    case TAG5_HIDDEN:
        if (!(bSelfClosing && key == KEY_SVG)) {
            m_nHidden = HIDDEN_ELEMENT;
            m_hiddenKey = key;
            m_strHiddenName.clear();
            m_nHiddenDepth = 1;
            m_nHiddenImplied = -1;
        }
        break;
    case TAG5_RUBY_TEXT:
        if (m_bRubyText)
            CloseRubyText();
        if (m_nRuby == RUBY_PAREN)
            OpenRubyText();
        else
            m_nHidden = HIDDEN_RUBY;
        break;
    case TAG5_RUBY_PAREN:
        if (m_bRubyText)
            CloseRubyText();
        m_nHidden = HIDDEN_RUBY;
        break;
    case TAG5_RUBY_END:
        if (m_bRubyText)
            CloseRubyText();
        break;
    }
    return false;
}

void CConversionJob::EndCell()
{
    if (!m_bInCell)
        return;
    m_bInCell = false;
    m_nMode &= ~MODE_NOSPACE;
}

void CConversionJob::TrimOutsidePre()
{
    if (!(m_nMode & MODE_PRE))
        TrimLineEnd();
}

void CConversionJob::OpenRubyText()
{
    TrimOutsidePre();
    PutString(m_bUnicode ? UTF8_LEFT_PAREN : SJIS_LEFT_PAREN);
    m_nMode |= MODE_NOSPACE;
    m_bRubyText = true;
}

void CConversionJob::CloseRubyText()
{
    TrimOutsidePre();
    PutString(m_bUnicode ? UTF8_RIGHT_PAREN : SJIS_RIGHT_PAREN);
    m_bRubyText = false;
}

void CConversionJob::EndHtml5File()
{
    if (!m_bRubyText && !m_bLinkOpen && m_linkTargets.empty())
        return;
    // What is still open around the annotation or the link ends with the
    // file first, so that its parenthesis or its mark is written.
    m_nHidden = HIDDEN_NONE;
    m_pszRawText = nullptr;
    m_nMode &= ~MODE_COMMENT;
    m_bInTitle = false;
    if (m_bRubyText)
        CloseRubyText();
    if (m_bLinkOpen)
        CloseLink();
    if (!m_linkTargets.empty())
        WriteLinkList();
}
