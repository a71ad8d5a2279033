// The tag actions: the 28 tag names that shape the text, each with its effect
// on the mode flags, the list stack and the line writer. Every other tag is
// removed without a trace.

#include "convert/ConversionJob.h"

#include <cstring>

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

struct STagEntry {
    const char* m_pszName;
    ETagAction m_nAction;
    int m_nListType;  // for TAG_OPEN_LIST
};

// Compared in this order; the first match acts.
const STagEntry TAG_TABLE[] = {
    {"br", TAG_BREAK, 0},
    {"p", TAG_BLANK_LINE, 0},
    {"body", TAG_BLANK_LINE, 0},
    {"head", TAG_BLANK_LINE, 0},
    {"pre", TAG_PRE, 0},
    {"/pre", TAG_END_PRE, 0},
    {"center", TAG_CENTER, 0},
    {"/center", TAG_END_CENTER, 0},
    {"script", TAG_SCRIPT, 0},
    {"/script", TAG_END_SCRIPT, 0},
    {"hr", TAG_RULE, 0},
    {"title", TAG_TITLE, 0},
    {"/title", TAG_END_TITLE, 0},
    {"/td", TAG_BREAK, 0},
    {"/tr", TAG_BREAK, 0},
    {"ol", TAG_OPEN_LIST, LIST_OL},
    {"/ol", TAG_CLOSE_LIST, 0},
    {"ul", TAG_OPEN_LIST, LIST_UL},
    {"/ul", TAG_CLOSE_LIST, 0},
    {"li", TAG_ITEM, 0},
    {"menu", TAG_OPEN_LIST, LIST_MENU},
    {"/menu", TAG_CLOSE_LIST, 0},
    {"dir", TAG_OPEN_LIST, LIST_DIR},
    {"/dir", TAG_CLOSE_LIST, 0},
    {"dl", TAG_OPEN_LIST, LIST_DL},
    {"/dl", TAG_CLOSE_LIST, 0},
    {"dd", TAG_DEFINITION, 0},
    {"dt", TAG_TERM, 0},
};

}  // namespace

void CConversionJob::HandleTag(const char* name)
{
    const STagEntry* entry = nullptr;
    for (const STagEntry& candidate : TAG_TABLE) {
        if (std::strcmp(name, candidate.m_pszName) == 0) {
            entry = &candidate;
            break;
        }
    }
    if (!entry)
        return;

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
        std::string marker;
        m_lists.GetMarker(marker);
        PutString(marker.c_str());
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
