// Links and images in the HTML5 layout: an image's alt text in its place,
// a link's target behind its text or its number there and the numbered
// targets at the end of the page, the base URL they are resolved against.
// The scanner hands over the tags a, /a, img, area and base read in shown
// text (not in a hidden part, raw text or a comment); the text they write
// goes through PutChar like the page's own.

#include <cstring>

#include "engine/ConversionJob.h"
#include "engine/TagAttributes.h"
#include "engine/UrlResolve.h"

namespace {

bool IsHtmlSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

// Whether text begins with "javascript:", the scheme in any case and
// maybe blanks or control bytes inside it as browsers pass them over.
bool IsScriptTarget(std::string_view text)
{
    static constexpr char SCHEME[] = "javascript:";
    size_t k = 0;
    for (char c : text) {
        if (static_cast<unsigned char>(c) < 0x20)
            continue;
        const char lower = (c >= 'A' && c <= 'Z') ? char(c | 0x20) : c;
        if (lower != SCHEME[k])
            return false;
        if (++k == sizeof SCHEME - 1)
            return true;
    }
    return false;
}

// Whether the line bytes at p are a marker (a hard space or a soft break).
bool IsMarkerAt(const unsigned char* p, const unsigned char* end)
{
    return end - p >= 2 && p[0] == MARK_LEAD && (p[1] == MARK_HARDSPACE || p[1] == MARK_SOFTBREAK);
}

}  // namespace

std::string CConversionJob::AttributeText(std::string_view value, bool bCollapse)
{
    // The value copied, so that the references are read in a string with a
    // terminator behind it (the look-aheads stop there).
    const std::string raw(value);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(raw.c_str());
    const unsigned char* const end = p + raw.size();
    const bool bPairs = !m_bUnicode;
    std::string text;
    text.reserve(raw.size());
    bool bBlank = false;  // a blank is owed before the next byte
    const auto put = [&](unsigned char c) {
        if (bBlank && !text.empty())
            text.push_back(' ');
        bBlank = false;
        text.push_back(static_cast<char>(c));
    };
    while (p < end) {
        const unsigned char c = *p;
        if (IsHtmlSpace(c)) {
            // Collapsed, or kept as a blank where it is one (TAB, LF, CR
            // and FF go, as the URL rules remove them).
            if (bCollapse || c != ' ')
                bBlank = bBlank || bCollapse;
            else
                put(' ');
            ++p;
        } else if (c < 0x20) {
            ++p;
        } else if (c == '&') {
            SReferenceBytes bytes;
            const unsigned char* next = ReadReference(p + 1, bytes);
            if (!next) {
                put('&');
                ++p;
                continue;
            }
            if (bytes.m_nLength == 2 && bytes.At(0) == MARK_LEAD && bytes.At(1) == MARK_HARDSPACE) {
                // A hard space is a blank here.
                if (bCollapse)
                    bBlank = true;
                else
                    put(' ');
            } else {
                for (size_t i = 0; i < bytes.m_nLength; ++i)
                    put(bytes.At(i));
            }
            p = next;
        } else if (bPairs && IsLeadByte(c)) {
            // A lead byte takes the byte behind it; a control byte or the
            // end there makes its partner a blank, as at a chunk's end.
            put(c);
            if (p + 1 < end && p[1] >= 0x20) {
                text.push_back(static_cast<char>(p[1]));
                p += 2;
            } else {
                text.push_back(' ');
                p += p + 1 < end ? 2 : 1;
            }
        } else {
            put(c);
            ++p;
        }
    }
    // No blank at either end: the ones owed are dropped, a trailing one
    // kept as a byte is removed unless it is a pair's partner.
    if (!bCollapse) {
        size_t from = 0;
        while (from < text.size() && text[from] == ' ')
            ++from;
        text.erase(0, from);
        while (!text.empty() && text.back() == ' ') {
            const size_t n = text.size();
            if (bPairs && n >= 2 && IsLeadByte(static_cast<unsigned char>(text[n - 2])) &&
                (LeadRunBefore(reinterpret_cast<const unsigned char*>(text.data()),
                               reinterpret_cast<const unsigned char*>(text.data()) + n - 1) &
                 1))
                break;
            text.pop_back();
        }
    }
    return text;
}

void CConversionJob::PutTextBytes(const std::string& text)
{
    const bool bPairs = !m_bUnicode;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text.c_str());
    const unsigned char* const end = p + text.size();
    while (p < end) {
        const unsigned char c = *p;
        if (bPairs && IsLeadByte(c)) {
            // A lead byte at the end takes a blank, as at a chunk's end.
            PutChar(c);
            PutChar(p + 1 < end ? p[1] : ' ');
            p += p + 1 < end ? 2 : 1;
            continue;
        }
        if (c >= 0x20)
            PutChar(c);
        ++p;
    }
}

void CConversionJob::HandleLinkTag(const char* name, const unsigned char* attributes, size_t length)
{
    if (std::strlen(name) > 8)
        return;
    const uint64_t low = PackShortName(name);
    if (IsLinkTagKey(low, 0))
        HandleLinkTag(STag5Key{low, 0}, attributes, length);
}

void CConversionJob::HandleLinkTag(const STag5Key& key, const unsigned char* attributes, size_t length)
{
    // A title's text is written as it is.
    if (m_bInTitle)
        return;
    std::string_view value;
    const uint64_t name = key.m_nLow;
    if (name == PackShortName("img") || name == PackShortName("area")) {
        if (m_nImages != IMAGES_ALT || !FindTagAttribute(attributes, length, "alt", value))
            return;
        const std::string alt = AttributeText(value, true);
        if (alt.empty())
            return;
        PutChar('[');
        PutTextBytes(alt);
        PutChar(']');
        return;
    }
    if (m_nLinks == LINKS_NONE)
        return;
    if (name == PackShortName("base")) {
        // The first base with an href names the page's base URL.
        // One longer than URL_BASE_MAX names none: the targets stay as the
        // page writes them.
        if (!m_bBaseUrl && FindTagAttribute(attributes, length, "href", value)) {
            m_bBaseUrl = true;
            m_strBaseUrl = AttributeText(value, false);
            if (m_strBaseUrl.size() > URL_BASE_MAX)
                m_strBaseUrl.clear();
        }
        return;
    }
    // An a ends the link still open (links do not nest); /a ends it too.
    if (m_bLinkOpen)
        CloseLink();
    if (name != PackShortName("a") || !FindTagAttribute(attributes, length, "href", value))
        return;
    m_bLinkOpen = true;
    m_strLinkHref = AttributeText(value, false);
    m_strLinkUrl = m_strBaseUrl.empty() ? m_strLinkHref : ResolveUrl(m_strBaseUrl, m_strLinkHref);
    // A target that is no page to go to gets no mark.
    m_bLinkMarked = !m_strLinkHref.empty() && m_strLinkHref != "#" && !IsScriptTarget(m_strLinkHref);
    m_nLinkLine = m_nLinesEmptied;
    m_nLinkTextAt = size_t(m_pCursor - m_pLineStart);
}

bool CConversionJob::LinkTextIsUrl() const
{
    // Only where the line is the one the link began in.
    if (m_nLinesEmptied != m_nLinkLine || size_t(m_pCursor - m_pLineStart) < m_nLinkTextAt)
        return false;
    const unsigned char* p = m_pLineStart + m_nLinkTextAt;
    const unsigned char* e = m_pCursor;
    for (;;) {
        if (p < e && *p == ' ')
            ++p;
        else if (IsMarkerAt(p, e))
            p += 2;
        else
            break;
    }
    for (;;) {
        if (e > p && e[-1] == ' ')
            --e;
        else if (e - p >= 2 && IsMarkerAt(e - 2, e))
            e -= 2;
        else
            break;
    }
    const std::string_view text(reinterpret_cast<const char*>(p), size_t(e - p));
    return text == m_strLinkHref || text == m_strLinkUrl;
}

void CConversionJob::CloseLink()
{
    m_bLinkOpen = false;
    if (!m_bLinkMarked || LinkTextIsUrl())
        return;
    std::string number;
    if (m_nLinks == LINKS_REFS) {
        auto [at, bNew] = m_linkNumbers.try_emplace(m_strLinkUrl, m_linkTargets.size() + 1);
        if (bNew)
            m_linkTargets.push_back(m_strLinkUrl);
        number = std::to_string(at->second);
    }
    // The mark goes right behind the link's last character: the blanks
    // and soft breaks at the line's end go behind it as one blank (in
    // preformatted text every byte stays where it is).
    bool bBlankBehind = false;
    if (!(m_nMode & MODE_PRE)) {
        const unsigned char* const before = m_pCursor;
        bBlankBehind = m_nPendingBreaks != 0;
        TrimLineEnd();
        bBlankBehind = bBlankBehind || m_pCursor != before;
    }
    if (m_nLinks == LINKS_REFS) {
        PutChar('[');
        PutString(number.c_str());
        PutChar(']');
    } else {
        PutChar(' ');
        PutChar('<');
        PutTextBytes(m_strLinkUrl);
        PutChar('>');
    }
    if (bBlankBehind)
        PutChar(' ');
}

void CConversionJob::WriteLinkList()
{
    // Behind a blank line, outside any mode or list of the page.
    EnsureBlankLine();
    m_nMode = 0;
    m_lists.Clear();
    m_bInCell = false;
    for (size_t i = 0; i < m_linkTargets.size(); ++i) {
        PutChar('[');
        PutString(std::to_string(i + 1).c_str());
        PutString("] ");
        PutTextBytes(m_linkTargets[i]);
        PutChar('\n');
    }
}
