// The encoding a page declares in its first bytes, found the way browsers
// prescan them: <meta> tags between comments and other markup, and the XML
// declaration.
//
// The scan never reads beyond the bytes it was given (at most
// PRESCAN_LIMIT). Whatever runs out of bytes before it is settled (a
// comment, a tag, a quoted value) ends the scan without a result, since the
// bytes that would settle it are not there.

#include "encoding/EncodingPrescan.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace {

bool IsAsciiLetter(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

char LowerAscii(unsigned char c)
{
    return static_cast<char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
}

// The bytes being prescanned and the position in them.
struct SPrescan {
    const unsigned char* m_pData;  // the first byte of the page
    size_t m_nSize;                // how many bytes may be read (at most PRESCAN_LIMIT)
    size_t m_nPos;                 // the byte being looked at; moves forward only

    bool AtEnd() const { return m_nPos >= m_nSize; }
    unsigned char Byte() const { return m_pData[m_nPos]; }
    // Whether the bytes at the position are text, ASCII letters matched
    // without regard to case.
    bool LooksAt(const char* text) const
    {
        const size_t length = std::strlen(text);
        if (m_nSize - m_nPos < length)
            return false;
        for (size_t i = 0; i < length; ++i) {
            if (LowerAscii(m_pData[m_nPos + i]) != text[i])
                return false;
        }
        return true;
    }
    // Moves to the next byte c at or after the position; false when there is none.
    bool SkipTo(unsigned char c)
    {
        const void* found = std::memchr(m_pData + m_nPos, c, m_nSize - m_nPos);
        if (!found)
            return false;
        m_nPos = static_cast<size_t>(static_cast<const unsigned char*>(found) - m_pData);
        return true;
    }
};

enum EAttributeResult {
    ATTRIBUTE_FOUND,  // an attribute was read into name and value
    ATTRIBUTE_NONE,   // the tag ends here: the position is at its '>'
    ATTRIBUTE_CUT,    // the bytes ran out first
};

// Reads the next attribute of a tag, as browsers do when prescanning: the
// name and the value are lower-cased; the value may be quoted with ' or ",
// or run to the next whitespace or '>'; a name without '=' has an empty value.
EAttributeResult ReadAttribute(SPrescan& scan, std::string& name, std::string& value)
{
    while (!scan.AtEnd() && (IsLabelSpace(scan.Byte()) || scan.Byte() == '/'))
        ++scan.m_nPos;
    if (scan.AtEnd())
        return ATTRIBUTE_CUT;
    if (scan.Byte() == '>')
        return ATTRIBUTE_NONE;
    name.clear();
    value.clear();

    // The name runs to '=', whitespace, '/' or '>'; a leading '=' belongs to it.
    for (;;) {
        if (scan.AtEnd())
            return ATTRIBUTE_CUT;
        const unsigned char c = scan.Byte();
        if (c == '=' && !name.empty())
            break;
        if (IsLabelSpace(c) || c == '/' || c == '>')
            break;
        name += LowerAscii(c);
        ++scan.m_nPos;
    }
    if (scan.Byte() != '=') {
        // After whitespace, an '=' may still follow; '/' or '>' leaves the
        // value empty and the position on that byte.
        while (!scan.AtEnd() && IsLabelSpace(scan.Byte()))
            ++scan.m_nPos;
        if (scan.AtEnd())
            return ATTRIBUTE_CUT;
        if (scan.Byte() != '=')
            return ATTRIBUTE_FOUND;
    }
    ++scan.m_nPos;  // past '='

    while (!scan.AtEnd() && IsLabelSpace(scan.Byte()))
        ++scan.m_nPos;
    if (scan.AtEnd())
        return ATTRIBUTE_CUT;
    const unsigned char first = scan.Byte();
    if (first == '"' || first == '\'') {
        for (++scan.m_nPos; !scan.AtEnd(); ++scan.m_nPos) {
            if (scan.Byte() == first) {
                ++scan.m_nPos;
                return ATTRIBUTE_FOUND;
            }
            value += LowerAscii(scan.Byte());
        }
        return ATTRIBUTE_CUT;
    }
    if (first == '>')
        return ATTRIBUTE_FOUND;
    for (; !scan.AtEnd(); ++scan.m_nPos) {
        const unsigned char c = scan.Byte();
        if (IsLabelSpace(c) || c == '>')
            return ATTRIBUTE_FOUND;
        value += LowerAscii(c);
    }
    return ATTRIBUTE_CUT;
}

// The encoding named by a content attribute ("text/html; charset=..."): the
// first "charset" followed by optional whitespace and '=' gives, after more
// optional whitespace, a quoted label or one that runs to whitespace or ';'.
// False when there is none or the label is not accepted. content is already
// lower-cased.
bool ReadContentCharset(std::string_view content, SEncoding& encoding)
{
    const std::string_view word = "charset";
    size_t pos = 0;
    for (;;) {
        const size_t found = content.find(word, pos);
        if (found == std::string_view::npos)
            return false;
        pos = found + word.size();
        while (pos < content.size() && IsLabelSpace(static_cast<unsigned char>(content[pos])))
            ++pos;
        if (pos < content.size() && content[pos] == '=')
            break;
    }
    ++pos;  // past '='
    while (pos < content.size() && IsLabelSpace(static_cast<unsigned char>(content[pos])))
        ++pos;
    if (pos == content.size())
        return false;
    const char first = content[pos];
    if (first == '"' || first == '\'') {
        const size_t close = content.find(first, pos + 1);
        if (close == std::string_view::npos)
            return false;
        return LookUpInputLabel(content.substr(pos + 1, close - pos - 1), encoding);
    }
    size_t end = pos;
    while (end < content.size() && !IsLabelSpace(static_cast<unsigned char>(content[end])) &&
           content[end] != ';')
        ++end;
    return LookUpInputLabel(content.substr(pos, end - pos), encoding);
}

enum EMetaResult {
    META_DECLARES,  // the tag declares an accepted encoding
    META_NOTHING,   // it does not; the position is at its '>'
    META_CUT,       // the bytes ran out inside it
};

// Reads the attributes of a <meta> tag from the position (just after
// "<meta" and the byte after it) to its '>'. Only the first of each
// attribute name counts. charset= declares at once; content= declares only
// with http-equiv="content-type" in the same tag, and only when no charset=
// came before it.
EMetaResult ReadMetaTag(SPrescan& scan, SEncoding& encoding)
{
    enum ECharset { CHARSET_NONE, CHARSET_ACCEPTED, CHARSET_REFUSED };
    bool bSeenHttpEquiv = false;
    bool bSeenContent = false;
    bool bSeenCharset = false;
    bool bContentType = false;  // http-equiv="content-type" was seen
    bool bFromContent = false;  // the charset came from content=, which needs bContentType
    ECharset nCharset = CHARSET_NONE;
    SEncoding declared;
    std::string name;
    std::string value;
    for (;;) {
        const EAttributeResult result = ReadAttribute(scan, name, value);
        if (result == ATTRIBUTE_CUT)
            return META_CUT;
        if (result == ATTRIBUTE_NONE)
            break;
        if (name == "http-equiv") {
            if (bSeenHttpEquiv)
                continue;
            bSeenHttpEquiv = true;
            if (value == "content-type")
                bContentType = true;
        } else if (name == "content") {
            if (bSeenContent)
                continue;
            bSeenContent = true;
            if (nCharset == CHARSET_NONE && ReadContentCharset(value, declared)) {
                nCharset = CHARSET_ACCEPTED;
                bFromContent = true;
            }
        } else if (name == "charset") {
            if (bSeenCharset)
                continue;
            bSeenCharset = true;
            nCharset = LookUpInputLabel(value, declared) ? CHARSET_ACCEPTED : CHARSET_REFUSED;
            bFromContent = false;
        }
    }
    if (nCharset != CHARSET_ACCEPTED || (bFromContent && !bContentType))
        return META_NOTHING;
    encoding = declared;
    return META_DECLARES;
}

}  // namespace

bool PrescanMetaDeclaration(const unsigned char* data, size_t size, SEncoding& encoding)
{
    SPrescan scan{data, std::min(size, PRESCAN_LIMIT), 0};
    std::string name;
    std::string value;
    for (; !scan.AtEnd(); ++scan.m_nPos) {
        if (scan.Byte() != '<')
            continue;
        if (scan.LooksAt("<!--")) {
            // The comment ends at the first '>' after two dashes; the
            // opening dashes count, so "<!-->" is a whole comment.
            scan.m_nPos += 4;
            for (;;) {
                if (!scan.SkipTo('>'))
                    return false;
                if (scan.m_pData[scan.m_nPos - 1] == '-' && scan.m_pData[scan.m_nPos - 2] == '-')
                    break;
                ++scan.m_nPos;
            }
        } else if (scan.LooksAt("<meta") && scan.m_nSize - scan.m_nPos > 5 &&
                   (IsLabelSpace(scan.m_pData[scan.m_nPos + 5]) || scan.m_pData[scan.m_nPos + 5] == '/')) {
            scan.m_nPos += 6;
            const EMetaResult result = ReadMetaTag(scan, encoding);
            if (result == META_DECLARES)
                return true;
            if (result == META_CUT)
                return false;
        } else if (scan.m_nSize - scan.m_nPos > 1 &&
                   (IsAsciiLetter(scan.m_pData[scan.m_nPos + 1]) ||
                    (scan.m_nSize - scan.m_nPos > 2 && scan.m_pData[scan.m_nPos + 1] == '/' &&
                     IsAsciiLetter(scan.m_pData[scan.m_nPos + 2])))) {
            // Any other tag: its name, then its attributes, so that a '>'
            // or a "<meta" inside a quoted value is passed over.
            while (!scan.AtEnd() && !IsLabelSpace(scan.Byte()) && scan.Byte() != '>')
                ++scan.m_nPos;
            EAttributeResult result;
            do {
                result = ReadAttribute(scan, name, value);
            } while (result == ATTRIBUTE_FOUND);
            if (result == ATTRIBUTE_CUT)
                return false;
        } else if (scan.LooksAt("<!") || scan.LooksAt("</") || scan.LooksAt("<?")) {
            if (!scan.SkipTo('>'))
                return false;
        }
    }
    return false;
}

bool ReadXmlDeclaration(const unsigned char* data, size_t size, SEncoding& encoding)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), std::min(size, PRESCAN_LIMIT));
    if (bytes.substr(0, 5) != "<?xml")
        return false;
    // Everything must lie inside the declaration, before its first '>'.
    const size_t close = bytes.find('>');
    if (close == std::string_view::npos)
        return false;
    const std::string_view declaration = bytes.substr(0, close);
    const std::string_view word = "encoding";
    size_t pos = declaration.find(word);
    if (pos == std::string_view::npos)
        return false;
    // Whitespace here is any byte up to 0x20.
    const auto skipBlanks = [&](size_t at) {
        while (at < declaration.size() && static_cast<unsigned char>(declaration[at]) <= 0x20)
            ++at;
        return at;
    };
    pos = skipBlanks(pos + word.size());
    if (pos == declaration.size() || declaration[pos] != '=')
        return false;
    pos = skipBlanks(pos + 1);
    if (pos == declaration.size() || (declaration[pos] != '"' && declaration[pos] != '\''))
        return false;
    const size_t end = declaration.find(declaration[pos], pos + 1);
    if (end == std::string_view::npos)
        return false;
    const std::string_view label = declaration.substr(pos + 1, end - pos - 1);
    for (const char c : label) {
        if (static_cast<unsigned char>(c) <= 0x20)
            return false;
    }
    return LookUpInputLabel(label, encoding);
}
