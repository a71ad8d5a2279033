// The HTML5 doctype at the start of a page, read byte by byte within the
// window: the ASCII rules alone, so the bytes of the Shift_JIS mode and the
// UTF-8 text of the Unicode mode are read alike.

#include "encoding/Html5Doctype.h"

#include <cstring>

#include "encoding/AsciiText.h"

namespace {

const unsigned char DOCTYPE_MARK[] = {0xEF, 0xBB, 0xBF};

// TAB, LF, FF, CR and space.
bool IsAsciiWhitespace(unsigned char c)
{
    return c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ';
}

// A cursor over the window: every look stays inside it.
struct SDoctypeCursor {
    const unsigned char* m_pText;  // the window's first byte
    size_t m_nLength;              // the window's length
    size_t m_nPos;                 // the next byte to read

    // Passes over whitespace; returns how many bytes it passed.
    size_t SkipWhitespace()
    {
        const size_t start = m_nPos;
        while (m_nPos < m_nLength && IsAsciiWhitespace(m_pText[m_nPos]))
            ++m_nPos;
        return m_nPos - start;
    }
    // Whether the bytes at the cursor are word (any case for ASCII letters,
    // bCase: exactly); steps over them when they are.
    bool Take(const char* word, bool bCase)
    {
        const size_t size = std::strlen(word);
        if (m_nLength - m_nPos < size)
            return false;
        const char* here = reinterpret_cast<const char*>(m_pText + m_nPos);
        if (bCase ? std::memcmp(here, word, size) != 0 : StrNICmp(here, word, size) != 0)
            return false;
        m_nPos += size;
        return true;
    }
    // Moves the cursor behind the next occurrence of end, looked for from
    // from on; false when the window holds none.
    bool SkipPast(size_t from, const char* end)
    {
        const size_t size = std::strlen(end);
        for (size_t i = from; i + size <= m_nLength; ++i) {
            if (std::memcmp(m_pText + i, end, size) == 0) {
                m_nPos = i + size;
                return true;
            }
        }
        return false;
    }
};

}  // namespace

bool BeginsWithHtml5Doctype(const unsigned char* text, size_t length)
{
    if (length >= sizeof DOCTYPE_MARK && std::memcmp(text, DOCTYPE_MARK, sizeof DOCTYPE_MARK) == 0) {
        text += sizeof DOCTYPE_MARK;
        length -= sizeof DOCTYPE_MARK;
    }
    SDoctypeCursor cursor{text, length < DOCTYPE_WINDOW ? length : DOCTYPE_WINDOW, 0};

    // Whitespace, comments and processing instructions, in any order.
    for (;;) {
        cursor.SkipWhitespace();
        const size_t start = cursor.m_nPos;
        if (cursor.Take("<!--", true)) {
            // The end is looked for from the first '-', so "<!-->" ends at once.
            if (!cursor.SkipPast(start + 2, "-->"))
                return false;
        } else if (cursor.Take("<?", true)) {
            if (!cursor.SkipPast(cursor.m_nPos, ">"))
                return false;
        } else {
            break;
        }
    }

    if (!cursor.Take("<!doctype", false) || cursor.SkipWhitespace() == 0 || !cursor.Take("html", false))
        return false;
    if (cursor.SkipWhitespace() == 0)
        return cursor.Take(">", true);
    if (cursor.Take(">", true))
        return true;
    // The legacy form: SYSTEM "about:legacy-compat".
    if (!cursor.Take("system", false) || cursor.SkipWhitespace() == 0)
        return false;
    if (!cursor.Take("\"about:legacy-compat\"", true) && !cursor.Take("'about:legacy-compat'", true))
        return false;
    cursor.SkipWhitespace();
    return cursor.Take(">", true);
}
