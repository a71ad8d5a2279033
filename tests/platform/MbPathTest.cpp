// The last-byte search over multibyte characters.

#include <gtest/gtest.h>

#include <clocale>
#include <string>

#include "platform/MbPath.h"

namespace {

class CLocale {
public:
    explicit CLocale(const char* name) : m_strSaved(std::setlocale(LC_ALL, nullptr))
    {
        m_bOk = std::setlocale(LC_ALL, name) != nullptr;
    }
    ~CLocale() { std::setlocale(LC_ALL, m_strSaved.c_str()); }
    bool Ok() const { return m_bOk; }

private:
    std::string m_strSaved;
    bool m_bOk = false;
};

}  // namespace

TEST(MbPath, PlainSearchInSingleByteAndUtf8Locales)
{
    for (const char* name : {"C", "C.UTF-8"}) {
        CLocale locale(name);
        if (!locale.Ok())
            continue;
        EXPECT_EQ(MbFindLast(std::string("a/b/c"), '/'), 3u) << name;
        EXPECT_EQ(MbFindLast(std::string("abc"), '/'), std::string::npos) << name;
        EXPECT_EQ(MbFindLast(std::string("/"), '/'), 0u) << name;
        EXPECT_EQ(MbFindLast(std::string(""), '/'), std::string::npos) << name;
        EXPECT_EQ(MbFindLast(std::string("d/\xE3\x83\x95.txt"), '.'), 5u) << name;
        // Bytes that are not UTF-8 count one by one.
        EXPECT_EQ(MbFindLast(std::string("d/\x83\\"), '\\'), 3u) << name;
    }
}

TEST(MbPath, ShiftJisSecondBytesAreNoSeparators)
{
    CLocale locale("ja_JP.SJIS");
    if (!locale.Ok())
        GTEST_SKIP() << "no Shift_JIS locale on this machine";
    // "表" is 0x95 0x5C: its second byte is a backslash.
    const std::string name = "web\\\x95\\";
    EXPECT_EQ(MbFindLast(name, '\\'), 3u);
    EXPECT_EQ(MbFindLast(std::string("\x95\\"), '\\'), std::string::npos);
    EXPECT_EQ(MbFindLast(std::string("a\\\x95\\\\"), '\\'), 4u);
    // The second byte of "ソ" (0x83 0x5C) and a dot behind it.
    EXPECT_EQ(MbFindLast(std::string("\x83\\.txt"), '.'), 2u);
    // A lead byte at the very end stands alone.
    EXPECT_EQ(MbFindLast(std::string("a.\x83"), '.'), 1u);
    EXPECT_EQ(MbFindLast(std::string("a/b"), '/'), 1u);
}
