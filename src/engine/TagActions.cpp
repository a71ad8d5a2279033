// The tag actions: the 28 tag names that shape the text, each with its effect
// on the mode flags, the list stack and the line writer. Every other tag is
// removed without a trace.

#include "engine/ConversionJob.h"

#include <cstdint>

namespace {

enum ETagAction {
    TAG_BREAK,          // a line end
    TAG_BLANK_LINE,     // a blank line
    TAG_PRE,
    TAG_END_PRE,
    TAG_CENTER,
    TAG_END_CENTER,
    TAG_SCRIPT,
    TAG_END_SCRIPT,
    TAG_RULE,
    TAG_TITLE,
    TAG_END_TITLE,
    TAG_OPEN_LIST,      // with the list type
    TAG_CLOSE_LIST,
    TAG_ITEM,
    TAG_DEFINITION,
    TAG_TERM,
};

// A tag name of up to 8 bytes packed into one integer, first byte lowest,
// so that a name is compared with one integer comparison.
constexpr uint64_t PackTagName(const char* name)
{
    uint64_t key = 0;
    for (int i = 0; i < 8 && name[i]; ++i)
        key |= uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
    return key;
}

static_assert(TAG_NAME_MAX < 8, "a packed name has eight bytes");

struct STagEntry {
    uint64_t m_nKey;  // PackTagName of the name
    ETagAction m_nAction;
    int m_nListType;  // for TAG_OPEN_LIST
};

// The names with an action; every name occurs once.
constexpr STagEntry TAG_TABLE[] = {
    {PackTagName("br"), TAG_BREAK, 0},
    {PackTagName("p"), TAG_BLANK_LINE, 0},
    {PackTagName("body"), TAG_BLANK_LINE, 0},
    {PackTagName("head"), TAG_BLANK_LINE, 0},
    {PackTagName("pre"), TAG_PRE, 0},
    {PackTagName("/pre"), TAG_END_PRE, 0},
    {PackTagName("center"), TAG_CENTER, 0},
    {PackTagName("/center"), TAG_END_CENTER, 0},
    {PackTagName("script"), TAG_SCRIPT, 0},
    {PackTagName("/script"), TAG_END_SCRIPT, 0},
    {PackTagName("hr"), TAG_RULE, 0},
    {PackTagName("title"), TAG_TITLE, 0},
    {PackTagName("/title"), TAG_END_TITLE, 0},
    {PackTagName("/td"), TAG_BREAK, 0},
    {PackTagName("/tr"), TAG_BREAK, 0},
    {PackTagName("ol"), TAG_OPEN_LIST, LIST_OL},
    {PackTagName("/ol"), TAG_CLOSE_LIST, 0},
    {PackTagName("ul"), TAG_OPEN_LIST, LIST_UL},
    {PackTagName("/ul"), TAG_CLOSE_LIST, 0},
    {PackTagName("li"), TAG_ITEM, 0},
    {PackTagName("menu"), TAG_OPEN_LIST, LIST_MENU},
    {PackTagName("/menu"), TAG_CLOSE_LIST, 0},
    {PackTagName("dir"), TAG_OPEN_LIST, LIST_DIR},
    {PackTagName("/dir"), TAG_CLOSE_LIST, 0},
    {PackTagName("dl"), TAG_OPEN_LIST, LIST_DL},
    {PackTagName("/dl"), TAG_CLOSE_LIST, 0},
    {PackTagName("dd"), TAG_DEFINITION, 0},
    {PackTagName("dt"), TAG_TERM, 0},
};

constexpr size_t TAG_COUNT = sizeof TAG_TABLE / sizeof TAG_TABLE[0];

// Whether no two names of the table share a slot of TagSlot. A name added
// to the table may call for another multiplier: step from the golden
// ratio's until this holds again.
constexpr bool IsCollisionFree()
{
    bool used[TAG_HASH_SLOTS] = {};
    for (size_t i = 0; i < TAG_COUNT; ++i) {
        const size_t slot = TagSlot(TAG_TABLE[i].m_nKey);
        if (used[slot])
            return false;
        used[slot] = true;
    }
    return true;
}

static_assert(IsCollisionFree(), "two tag names share a slot of the hash");

// The key of an empty slot: no name packs to it, since a name's bytes are
// below 0x80 and its eighth byte is zero.
constexpr uint64_t TAG_KEY_NONE = ~uint64_t(0);

// The entries by slot.
struct STagIndex {
    STagEntry m_slots[TAG_HASH_SLOTS];
    constexpr STagIndex() : m_slots()
    {
        for (STagEntry& slot : m_slots)
            slot = STagEntry{TAG_KEY_NONE, TAG_BREAK, 0};
        for (size_t i = 0; i < TAG_COUNT; ++i)
            m_slots[TagSlot(TAG_TABLE[i].m_nKey)] = TAG_TABLE[i];
    }
};

constexpr STagIndex TAG_INDEX;

// The names by slot, apart from the rest of the entries, for the look
// HandleTagKey makes inline.
constexpr STagSlotKeys MakeSlotKeys()
{
    STagSlotKeys keys{};
    for (size_t i = 0; i < TAG_HASH_SLOTS; ++i)
        keys.m_keys[i] = TAG_INDEX.m_slots[i].m_nKey;
    return keys;
}

}  // namespace

constinit const STagSlotKeys TAG_SLOT_KEYS = MakeSlotKeys();

void CConversionJob::HandleTag(const char* name)
{
    // Pack the name; names longer than any of the table have no action.
    uint64_t key = 0;
    int length = 0;
    for (; length <= TAG_NAME_MAX && name[length]; ++length)
        key |= uint64_t(static_cast<unsigned char>(name[length])) << (8 * length);
    if (length > TAG_NAME_MAX)
        return;
    HandleTagKey(key);
}

void CConversionJob::RunTagAction(size_t slot)
{
    const STagEntry* entry = &TAG_INDEX.m_slots[slot];
    switch (entry->m_nAction) {
    case TAG_BREAK:
        PutChar('\n');
        break;
    case TAG_BLANK_LINE:
        EnsureBlankLine();
        break;
    case TAG_PRE:
        m_nMode |= MODE_PRE;
        break;
    case TAG_END_PRE:
        m_nMode &= ~MODE_PRE;
        break;
    case TAG_CENTER:
        EnsureLineStart();
        m_nMode |= MODE_CENTER;
        break;
    case TAG_END_CENTER:
        EnsureLineStart();
        m_nMode &= ~MODE_CENTER;
        break;
    case TAG_SCRIPT:
        m_nMode = (m_nMode & ~MODE_QUOTE) | MODE_SCRIPT;
        break;
    case TAG_END_SCRIPT:
        m_nMode &= ~MODE_SCRIPT;
        break;
    case TAG_RULE:
        EnsureLineStart();
        PutRule('-', m_nPageWidth);
        break;
    case TAG_TITLE:
        EnsureLineStart();
        PutString("<title:");
        break;
    case TAG_END_TITLE:
        PutString(">\n");
        break;
    case TAG_OPEN_LIST:
        if (m_lists.Push(entry->m_nListType) == 1)
            EnsureBlankLine();
        EnsureLineStart();
        break;
    case TAG_CLOSE_LIST:
        if (m_lists.Pop() == 0)
            EnsureBlankLine();
        break;
    case TAG_ITEM: {
        m_lists.m_bMarker = true;
        EnsureLineStart();
        char marker[LIST_MARKER_SIZE];
        PutListMarker(marker, m_lists.GetMarker(marker));
        m_lists.m_bMarker = false;
        m_nMode |= MODE_NOSPACE;
        break;
    }
    case TAG_DEFINITION:
        m_lists.SetDefinition(true);
        break;
    case TAG_TERM:
        m_lists.SetDefinition(false);
        EnsureLineStart();
        break;
    }
}
