#include "ui/WindowPlacement.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>

namespace {

bool IsBlank(char c)
{
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// One "%d" field: blanks, an optional sign, at least one digit.
bool ReadNumber(const std::string& text, size_t& pos, int& value)
{
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool bNegative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        bNegative = text[pos] == '-';
        ++pos;
    }
    if (pos >= text.size() || !std::isdigit(static_cast<unsigned char>(text[pos])))
        return false;
    int64_t n = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos]))) {
        if (n <= INT64_C(1) << 40)
            n = n * 10 + (text[pos] - '0');
        ++pos;
    }
    if (bNegative)
        n = -n;
    value = static_cast<int>(std::clamp<int64_t>(n, INT_MIN, INT_MAX));
    return true;
}

}  // namespace

bool ParseWindowPos(const std::string& text, int& x, int& y)
{
    size_t pos = 0;
    int first = 0;
    int second = 0;
    if (!ReadNumber(text, pos, first))
        return false;
    if (pos >= text.size() || text[pos] != ',')
        return false;
    ++pos;
    if (!ReadNumber(text, pos, second))
        return false;
    x = first;
    y = second;
    return true;
}

bool RestoreWindowPos(const std::string& stored, int width, int height, const CScreenArea& area,
                      int& left, int& top)
{
    int x = 0;
    int y = 0;
    if (stored.empty() || !ParseWindowPos(stored, x, y))
        return false;

    // 64-bit arithmetic: a stored number near the int limits plus the
    // window's size must not overflow.
    int64_t nLeft = x;
    int64_t nTop = y;
    int64_t nRight = nLeft + width;
    int64_t nBottom = nTop + height;
    const int64_t areaRight = int64_t(area.m_nLeft) + area.m_nWidth;
    const int64_t areaBottom = int64_t(area.m_nTop) + area.m_nHeight;

    if (nLeft < area.m_nLeft)
        nLeft = area.m_nLeft;
    if (nTop < area.m_nTop)
        nTop = area.m_nTop;
    // Pull a window that sticks out back to the edge, but never past the
    // area's left or top edge.
    if (nRight > areaRight)
        nLeft -= std::min(nRight - areaRight, nLeft - area.m_nLeft);
    if (nBottom > areaBottom)
        nTop -= std::min(nBottom - areaBottom, nTop - area.m_nTop);

    left = static_cast<int>(nLeft);
    top = static_cast<int>(nTop);
    return true;
}
