// The declarations inside a page as tables: the <meta> prescan and the XML
// declaration, each row a page and the encoding found in it (if any).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestBytes.h"
#include "encoding/EncodingPrescan.h"

namespace {

struct SDeclarationRow {
    std::string m_strPage;
    const char* m_pszIconvName;  // null: nothing found
    EEncodingKind m_nKind = ENC_OTHER;
};

// The page in a buffer of exactly its size, so that reading beyond it is caught.
std::vector<unsigned char> ExactCopy(const std::string& page)
{
    return std::vector<unsigned char>(page.begin(), page.end());
}

std::string Describe(bool bFound, const SEncoding& encoding)
{
    if (!bFound)
        return "nothing";
    return std::to_string(encoding.m_nKind) + " " + encoding.m_strIconvName;
}

std::string Expected(const SDeclarationRow& row)
{
    return row.m_pszIconvName ? Describe(true, SEncoding{row.m_nKind, row.m_pszIconvName}) : "nothing";
}

std::string Prescan(const std::string& page, size_t size)
{
    const std::vector<unsigned char> bytes = ExactCopy(page.substr(0, size));
    SEncoding encoding;
    const bool bFound = PrescanMetaDeclaration(bytes.data(), bytes.size(), encoding);
    return Describe(bFound, encoding);
}

std::string ReadXml(const std::string& page)
{
    const std::vector<unsigned char> bytes = ExactCopy(page);
    SEncoding encoding;
    const bool bFound = ReadXmlDeclaration(bytes.data(), bytes.size(), encoding);
    return Describe(bFound, encoding);
}

// n bytes of text that hold no markup.
std::string Filler(size_t n)
{
    return std::string(n, 'x');
}

}  // namespace

TEST(MetaPrescanTable, EveryRow)
{
    const char* SJIS = "CP932";
    const char* UTF8 = "UTF-8";
    const char* EUC = "EUC-JP-MS";
    const std::string DECLARATION = "<meta charset=utf-8>";  // 20 bytes
    const SDeclarationRow rows[] = {
        // charset=
        {"<meta charset=\"shift_jis\">", SJIS, ENC_SHIFT_JIS},
        {"<meta charset=utf-8>", UTF8, ENC_UTF8},
        {"<meta charset='euc-jp'>", EUC, ENC_EUC_JP},
        {"<META CHARSET=\"UTF-8\">", UTF8, ENC_UTF8},
        {"<MeTa\tChArSeT = \"Shift_JIS\" >", SJIS, ENC_SHIFT_JIS},
        {"<meta/charset=utf-8>", UTF8, ENC_UTF8},
        {"<meta\ncharset=utf-8/>", nullptr},                 // the unquoted value takes the '/'
        {"<meta charset=\" utf-8\t\">", UTF8, ENC_UTF8},     // whitespace around the label
        {"<meta charset=\"utf 8\">", nullptr},               // whitespace inside it
        {"<meta charset=\"utf-16be\">", "UTF-16BE", ENC_UTF16BE},  // given as the table has it
        {"<meta charset=\"ISO-2022-JP\">", "iso-2022-jp", ENC_OTHER},  // values are lower-cased
        {"<meta name=x charset=euc-jp content=y>", EUC, ENC_EUC_JP},
        // http-equiv and content=
        {"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=Shift_JIS\">", SJIS, ENC_SHIFT_JIS},
        {"<meta content=\"text/html; charset=utf-8\" http-equiv=content-type>", UTF8, ENC_UTF8},
        {"<meta http-equiv=content-type content=\"text/html;charset='euc-jp'\">", EUC, ENC_EUC_JP},
        {"<meta http-equiv=content-type content='text/html; charset=\"utf-8\"'>", UTF8, ENC_UTF8},
        {"<meta http-equiv=content-type content=\"text/html; CHARSET = utf-8; x=y\">", UTF8, ENC_UTF8},
        {"<meta http-equiv=content-type content=\"charset shift_jis; charset=utf-8\">", UTF8, ENC_UTF8},
        {"<meta http-equiv=content-type content=\"text/html; charset='utf-8\">", nullptr},  // unmatched quote
        {"<meta http-equiv=content-type content=\"text/html; charset=\">", nullptr},
        {"<meta http-equiv=content-type content=\"text/html\">", nullptr},
        {"<meta content=\"text/html; charset=utf-8\">", nullptr},  // no http-equiv
        {"<meta http-equiv=refresh content=\"text/html; charset=utf-8\">", nullptr},
        {"<meta http-equiv=\" content-type\" content=\"charset=utf-8\">", nullptr},
        // one tag with several declarations
        {"<meta content=\"charset=euc-jp\" charset=utf-8>", UTF8, ENC_UTF8},  // charset= needs no pragma
        {"<meta charset=x-no-such content=\"charset=utf-8\" http-equiv=content-type>", nullptr},
        {"<meta charset=x-no-such charset=utf-8>", nullptr},  // only the first of a name counts
        {"<meta http-equiv=refresh http-equiv=content-type content=\"charset=utf-8\">", nullptr},
        {"<meta http-equiv=content-type content=\"charset=x-no-such\" content=\"charset=utf-8\">", nullptr},
        // several tags
        {"<meta charset=\"x-no-such\"><meta charset=\"utf-8\">", UTF8, ENC_UTF8},
        {"<meta content=\"charset=utf-8\"><meta charset=euc-jp>", EUC, ENC_EUC_JP},
        {"<meta charset=shift_jis><meta charset=utf-8>", SJIS, ENC_SHIFT_JIS},
        {"<metadata charset=utf-8>", nullptr},               // another tag
        {"<div title=\"<meta charset=utf-8>\"><meta charset=euc-jp>", EUC, ENC_EUC_JP},
        {"</p title='<meta charset=utf-8>'><meta charset=euc-jp>", EUC, ENC_EUC_JP},
        {"<p title=\"x><meta charset=utf-8>", nullptr},      // unclosed quote in another tag
        {"<!DOCTYPE html><html><head><meta charset=utf-8>", UTF8, ENC_UTF8},
        {"<?php x ?><meta charset=utf-8>", UTF8, ENC_UTF8},
        {"<?x <meta charset=euc-jp><meta charset=utf-8>", UTF8, ENC_UTF8},  // "<?" skips to the first '>'
        {"</ <meta charset=euc-jp><meta charset=utf-8>", UTF8, ENC_UTF8},
        {"a < b <1 <meta charset=utf-8>", UTF8, ENC_UTF8},
        // comments
        {"<!-- <meta charset=utf-8> --><meta charset=euc-jp>", EUC, ENC_EUC_JP},
        {"<!-- a -- > <meta charset=utf-8> --><meta charset=euc-jp>", EUC, ENC_EUC_JP},
        {"<!--><meta charset=utf-8>", UTF8, ENC_UTF8},       // the opening dashes close it
        {"<!---><meta charset=utf-8>", UTF8, ENC_UTF8},
        {"<!-- <meta charset=utf-8>", nullptr},              // unclosed comment
        // cut short
        {"<meta charset=\"utf-8>", nullptr},
        {"<meta charset=\"utf-8\"", nullptr},
        {"<meta charset=utf-8", nullptr},
        {"abc<meta", nullptr},
        {"abc<meta ", nullptr},
        {"<", nullptr},
        {"", nullptr},
        // the first 1024 bytes
        {Filler(1000) + DECLARATION, UTF8, ENC_UTF8},
        {Filler(1004) + DECLARATION, UTF8, ENC_UTF8},        // its '>' is byte 1023
        {Filler(1005) + DECLARATION, nullptr},               // its '>' is byte 1024
        {Filler(2000) + DECLARATION, nullptr},
        {"<!--" + Filler(1100) + "-->" + DECLARATION, nullptr},
    };
    for (const SDeclarationRow& row : rows) {
        EXPECT_EQ(Prescan(row.m_strPage, row.m_strPage.size()), Expected(row))
            << "page: " << Escape(row.m_strPage.substr(0, 120));
    }
}

// A declaration counts only when every byte up to its tag's '>' is given:
// each shorter prefix of the page finds nothing.
TEST(MetaPrescan, EveryPrefixShortOfTheTagEnd)
{
    const std::string pages[] = {
        "<meta charset=\"utf-8\">",
        "<!-- x --><p a='1' b=2 c><meta http-equiv=content-type content=\"text/html; charset=utf-8\">",
        "<!DOCTYPE html><?x?></x><meta\tcharset = utf-8 >",
    };
    for (const std::string& page : pages) {
        for (size_t size = 0; size <= page.size(); ++size) {
            const std::string expected = size == page.size() ? "1 UTF-8" : "nothing";
            EXPECT_EQ(Prescan(page, size), expected) << "page: " << Escape(page) << " size " << size;
        }
    }
}

TEST(XmlDeclarationTable, EveryRow)
{
    const SDeclarationRow rows[] = {
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>", "CP932", ENC_SHIFT_JIS},
        {"<?xml version='1.0' encoding='euc-jp'?>", "EUC-JP-MS", ENC_EUC_JP},
        {"<?xml encoding \t\r\n= \"utf-8\"?>", "UTF-8", ENC_UTF8},
        {"<?xml encoding=\"ISO-2022-JP\"?>", "ISO-2022-JP", ENC_OTHER},  // the label as written
        {"<?xml encoding=\"utf-16\"?>", "UTF-16LE", ENC_UTF16LE},          // given as the table has it
        {"<?xml version=\"1.0\"?><meta charset=utf-8>", nullptr},
        {"<?xml encoding=utf-8?>", nullptr},                  // no quotes
        {"<?xml encoding=\"utf-8'?>", nullptr},               // quotes that do not match
        {"<?xml encoding=\" utf-8\"?>", nullptr},             // a blank inside the quotes
        {"<?xml encoding=\"x-no-such\"?>", nullptr},
        {"<?xml encoding\"utf-8\"?>", nullptr},               // no '='
        {"<?xml Encoding=\"utf-8\"?>", nullptr},              // the word is case-sensitive
        {"<?xml x-encoding-y=\"?\" encoding=\"utf-8\"?>", nullptr},  // only the first "encoding" counts
        {" <?xml encoding=\"utf-8\"?>", nullptr},             // not at the first byte
        {"\xef\xbb\xbf<?xml encoding=\"utf-8\"?>", nullptr},
        {"<?XML encoding=\"utf-8\"?>", nullptr},
        {"<?xml version=\"1.0\"><x encoding=\"utf-8\">", nullptr},  // '>' before encoding
        {"<?xml encoding=\"utf>-8\"?>", nullptr},             // '>' inside the value
        {"<?xml encoding=\"utf-8\"?", nullptr},               // no '>' at all
        {"<?xm", nullptr},
        {"", nullptr},
        {"<?xml " + Filler(1000) + " encoding=\"utf-8\">", "UTF-8", ENC_UTF8},  // '>' is byte 1023
        {"<?xml " + Filler(1001) + " encoding=\"utf-8\">", nullptr},            // '>' is byte 1024
    };
    for (const SDeclarationRow& row : rows) {
        EXPECT_EQ(ReadXml(row.m_strPage), Expected(row)) << "page: " << Escape(row.m_strPage.substr(0, 120));
    }
}
