// CListStack: open lists, their item counts, indentation and item markers.

#include "engine/ListStack.h"

#include <charconv>

#include "encoding/Utf8Rules.h"

static_assert(sizeof SJIS_BULLET <= LIST_MARKER_SIZE && sizeof UTF8_BULLET <= LIST_MARKER_SIZE,
              "a bullet fits the marker buffer");

namespace {

// Columns of indentation per counting level, and how far a marker hangs left.
constexpr int LIST_INDENT = 5;
constexpr int LIST_MARKER_HANG = 2;

bool Counts(const ListLevel& level)
{
    return level.m_nType != LIST_DL || (level.m_nFlags & LEVEL_DEFINITION);
}

}  // namespace

int CListStack::Push(int type)
{
    m_levels.push_back(ListLevel{type, 0, 0});
    if (Counts(m_levels.back()))
        ++m_nCounted;
    return GetDepth();
}

int CListStack::Pop()
{
    if (m_levels.empty())
        return 0;
    if (Counts(m_levels.back()))
        --m_nCounted;
    m_levels.pop_back();
    return GetDepth();
}

size_t CListStack::GetMarker(char* marker)
{
    if (!m_levels.empty()) {
        ListLevel& level = m_levels.back();
        ++level.m_nCount;
        if (level.m_nType == LIST_OL) {
            char* end = std::to_chars(marker, marker + LIST_MARKER_SIZE - 2, level.m_nCount).ptr;
            *end++ = '.';
            *end = '\0';
            return size_t(end - marker);
        }
    }
    size_t length = 0;
    while ((marker[length] = m_pszBullet[length]) != '\0')
        ++length;
    return length;
}

int CListStack::GetIndent() const
{
    if (m_levels.empty())
        return 0;
    const int levels = m_nCounted < LIST_INDENT_LEVELS_MAX ? m_nCounted : LIST_INDENT_LEVELS_MAX;
    return levels * LIST_INDENT - (m_bMarker ? LIST_MARKER_HANG : 0);
}

void CListStack::SetDefinition(bool on)
{
    if (m_levels.empty() || m_levels.back().m_nType != LIST_DL)
        return;
    ListLevel& level = m_levels.back();
    const bool before = Counts(level);
    if (on)
        level.m_nFlags |= LEVEL_DEFINITION;
    else
        level.m_nFlags &= ~LEVEL_DEFINITION;
    m_nCounted += int(Counts(level)) - int(before);
}

void CListStack::Clear()
{
    m_levels.clear();
    m_nCounted = 0;
    m_bMarker = false;
}
