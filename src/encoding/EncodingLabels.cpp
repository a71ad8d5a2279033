// The encoding labels: one table for reading and writing, and the system
// converter for any label outside it.

#include "encoding/EncodingLabels.h"

#include <iconv.h>

#include "encoding/AsciiText.h"

namespace {

// The longest label accepted; the longest in common use is far shorter.
constexpr size_t LABEL_MAX = 40;

const iconv_t LABEL_NO_CONVERTER = reinterpret_cast<iconv_t>(-1);

// The bytes a label may consist of.
bool IsLabelByte(unsigned char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '_' || c == '.' || c == ':';
}

// One label of the table: what it means when read, and when written.
struct SLabelRow {
    const char* m_pszLabel;  // lower case
    EEncodingKind m_nInput;
    EEncodingKind m_nOutput;
};

const SLabelRow LABEL_TABLE[] = {
    {"shift_jis", ENC_SHIFT_JIS, ENC_SHIFT_JIS},
    {"shift-jis", ENC_SHIFT_JIS, ENC_SHIFT_JIS},
    {"sjis", ENC_SHIFT_JIS, ENC_SHIFT_JIS},
    {"x-sjis", ENC_SHIFT_JIS, ENC_SHIFT_JIS},
    {"ms_kanji", ENC_SHIFT_JIS, ENC_SHIFT_JIS},
    {"csshiftjis", ENC_SHIFT_JIS, ENC_SHIFT_JIS},
    {"windows-31j", ENC_SHIFT_JIS, ENC_SHIFT_JIS},
    {"ms932", ENC_SHIFT_JIS, ENC_SHIFT_JIS},
    {"cp932", ENC_SHIFT_JIS, ENC_SHIFT_JIS},

    {"utf-8", ENC_UTF8, ENC_UTF8},
    {"utf8", ENC_UTF8, ENC_UTF8},
    {"unicode-1-1-utf-8", ENC_UTF8, ENC_UTF8},
    {"unicode11utf8", ENC_UTF8, ENC_UTF8},
    {"unicode20utf8", ENC_UTF8, ENC_UTF8},
    {"x-unicode20utf8", ENC_UTF8, ENC_UTF8},

    // Pages labelled ASCII or Latin-1 are read as windows-1252, as browsers
    // read them; only when writing does ASCII mean ASCII.
    {"ansi_x3.4-1968", ENC_WINDOWS_1252, ENC_ASCII},
    {"ascii", ENC_WINDOWS_1252, ENC_ASCII},
    {"cp1252", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"cp819", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"csisolatin1", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"ibm819", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"iso-8859-1", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"iso-ir-100", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"iso8859-1", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"iso88591", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"iso_8859-1", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"iso_8859-1:1987", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"l1", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"latin1", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"us-ascii", ENC_WINDOWS_1252, ENC_ASCII},
    {"windows-1252", ENC_WINDOWS_1252, ENC_WINDOWS_1252},
    {"x-cp1252", ENC_WINDOWS_1252, ENC_WINDOWS_1252},

    // UTF-16 without a byte order is little-endian, as browsers take it.
    {"utf-16", ENC_UTF16LE, ENC_UTF16LE},
    {"utf-16le", ENC_UTF16LE, ENC_UTF16LE},
    {"utf16", ENC_UTF16LE, ENC_UTF16LE},
    {"utf16le", ENC_UTF16LE, ENC_UTF16LE},
    {"ucs-2", ENC_UTF16LE, ENC_UTF16LE},
    {"unicode", ENC_UTF16LE, ENC_UTF16LE},
    {"csunicode", ENC_UTF16LE, ENC_UTF16LE},
    {"iso-10646-ucs-2", ENC_UTF16LE, ENC_UTF16LE},
    {"unicodefeff", ENC_UTF16LE, ENC_UTF16LE},
    {"utf-16be", ENC_UTF16BE, ENC_UTF16BE},
    {"utf16be", ENC_UTF16BE, ENC_UTF16BE},
    {"unicodefffe", ENC_UTF16BE, ENC_UTF16BE},

    {"euc-jp", ENC_EUC_JP, ENC_EUC_JP},
    {"x-euc-jp", ENC_EUC_JP, ENC_EUC_JP},
    {"cseucpkdfmtjapanese", ENC_EUC_JP, ENC_EUC_JP},
};

// The iconv name of each kind the table gives.
const char* IconvNameOf(EEncodingKind kind)
{
    switch (kind) {
    case ENC_SHIFT_JIS:
        return "CP932";
    case ENC_UTF8:
        return "UTF-8";
    case ENC_WINDOWS_1252:
        return "CP1252";
    case ENC_ASCII:
        return "ASCII";
    case ENC_UTF16LE:
        return "UTF-16LE";
    case ENC_UTF16BE:
        return "UTF-16BE";
    case ENC_EUC_JP:
        return "EUC-JP-MS";
    case ENC_OTHER:
        break;
    }
    return "";
}

// Whether iconv can open a converter between the two names; it is closed
// again at once.
bool CanOpenConverter(const char* to, const char* from)
{
    const iconv_t converter = iconv_open(to, from);
    if (converter == LABEL_NO_CONVERTER)
        return false;
    iconv_close(converter);
    return true;
}

// The look-up for either direction. Nothing is shared but the constant
// table, so any number of threads may call it at once.
bool LookUpLabel(std::string_view label, bool bOutput, SEncoding& encoding)
{
    std::string_view trimmed;
    if (!TrimLabel(label, trimmed))
        return false;
    const std::string name(trimmed);
    for (const SLabelRow& row : LABEL_TABLE) {
        if (StrICmp(name.c_str(), row.m_pszLabel) == 0) {
            encoding.m_nKind = bOutput ? row.m_nOutput : row.m_nInput;
            encoding.m_strIconvName = IconvNameOf(encoding.m_nKind);
            return true;
        }
    }
    if (!(bOutput ? CanOpenConverter(name.c_str(), "UTF-8") : CanOpenConverter("UTF-8", name.c_str())))
        return false;
    encoding.m_nKind = ENC_OTHER;
    encoding.m_strIconvName = name;
    return true;
}

}  // namespace

bool TrimLabel(std::string_view label, std::string_view& name)
{
    size_t begin = 0;
    size_t end = label.size();
    while (begin < end && IsLabelSpace(static_cast<unsigned char>(label[begin])))
        ++begin;
    while (end > begin && IsLabelSpace(static_cast<unsigned char>(label[end - 1])))
        --end;
    if (end == begin || end - begin > LABEL_MAX)
        return false;
    for (size_t i = begin; i < end; ++i) {
        if (!IsLabelByte(static_cast<unsigned char>(label[i])))
            return false;
    }
    name = label.substr(begin, end - begin);
    return true;
}

bool LookUpInputLabel(std::string_view label, SEncoding& encoding)
{
    return LookUpLabel(label, false, encoding);
}

bool LookUpOutputLabel(std::string_view label, SEncoding& encoding)
{
    return LookUpLabel(label, true, encoding);
}

std::string EncodingStandardName(const SEncoding& encoding)
{
    switch (encoding.m_nKind) {
    case ENC_SHIFT_JIS:
        return "Shift_JIS";
    case ENC_UTF8:
        return "UTF-8";
    case ENC_WINDOWS_1252:
    case ENC_ASCII:
        return "windows-1252";
    case ENC_UTF16LE:
        return "UTF-16LE";
    case ENC_UTF16BE:
        return "UTF-16BE";
    case ENC_EUC_JP:
        return "EUC-JP";
    case ENC_OTHER:
        break;
    }
    // The standard's names of the other labels pages use most.
    static const struct {
        const char* m_pszLabel;  // lower case
        const char* m_pszName;
    } OTHER_NAMES[] = {
        {"gbk", "GBK"},           {"gb2312", "GBK"},          {"x-gbk", "GBK"},
        {"gb18030", "gb18030"},   {"big5", "Big5"},           {"big5-hkscs", "Big5"},
        {"euc-kr", "EUC-KR"},     {"ks_c_5601-1987", "EUC-KR"}, {"iso-2022-jp", "ISO-2022-JP"},
        {"koi8-r", "KOI8-R"},     {"koi8-u", "KOI8-U"},       {"iso-8859-2", "ISO-8859-2"},
        {"iso-8859-5", "ISO-8859-5"}, {"iso-8859-7", "ISO-8859-7"}, {"iso-8859-15", "ISO-8859-15"},
        {"windows-1250", "windows-1250"}, {"windows-1251", "windows-1251"},
        {"windows-1253", "windows-1253"}, {"windows-1254", "windows-1254"},
        {"windows-1255", "windows-1255"}, {"windows-1256", "windows-1256"},
        {"windows-874", "windows-874"},
    };
    std::string label = encoding.m_strIconvName;
    StrLwr(label.data());
    for (const auto& row : OTHER_NAMES) {
        if (label == row.m_pszLabel)
            return row.m_pszName;
    }
    return label;
}
