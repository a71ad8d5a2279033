// The list stack, the marker conversion and the small string helpers as tables.

#include <gtest/gtest.h>

#include <cstring>
#include <sstream>
#include <string>

#include "EngineTestUtil.h"
#include "encoding/AsciiText.h"
#include "encoding/ShiftJis.h"
#include "engine/ConversionJob.h"
#include "engine/ListStack.h"

namespace {

// Runs a script of list-stack operations, separated by blanks, and gives the
// results, separated by blanks:
//   uN push type N (depth)   o pop (depth)   m marker (text, bullet as *)
//   i indent   I indent with m_bMarker set   d+ / d- SetDefinition   c Clear
std::string RunListScript(const std::string& script)
{
    CListStack stack;
    std::istringstream in(script);
    std::string op;
    std::string result;
    while (in >> op) {
        std::string out;
        if (op[0] == 'u') {
            out = std::to_string(stack.Push(std::stoi(op.substr(1))));
        } else if (op == "o") {
            out = std::to_string(stack.Pop());
        } else if (op == "m") {
            char marker[LIST_MARKER_SIZE];
            const size_t length = stack.GetMarker(marker);
            out.assign(marker, length);
            if (out.size() != std::strlen(marker))
                out = "?length";
            else if (out == "\x81\x45")
                out = "*";
        } else if (op == "i") {
            out = std::to_string(stack.GetIndent());
        } else if (op == "I") {
            stack.m_bMarker = true;
            out = std::to_string(stack.GetIndent());
            stack.m_bMarker = false;
        } else if (op == "d+" || op == "d-") {
            stack.SetDefinition(op == "d+");
            continue;
        } else if (op == "c") {
            stack.m_bMarker = true;
            stack.Clear();
            out = stack.m_bMarker ? "marker" : std::to_string(stack.GetDepth());
        } else {
            out = "?" + op;
        }
        result += (result.empty() ? "" : " ") + out;
    }
    return result;
}

}  // namespace

TEST(ListStackTable, EveryRow)
{
    struct SRow {
        const char* m_pszScript;
        const char* m_pszExpected;
    };
    const SRow rows[] = {
        {"i I m o d+ i", "0 0 * 0 0"},                 // empty stack
        {"u2 i I m m", "1 5 3 * *"},                   // one unordered list
        {"u1 m m m", "1 1. 2. 3."},                    // numbered
        {"u1 m m m m m m m m m m m", "1 1. 2. 3. 4. 5. 6. 7. 8. 9. 10. 11."},  // two digits
        {"u1 m u1 m m o m", "1 1. 2 1. 2. 1 2."},      // inner list counts anew
        {"u2 u4 i I", "1 2 10 8"},                     // two levels
        {"u1 u2 o m", "1 2 1 1."},                     // pop removes the innermost
        {"u3 i I m d+ i I d- i", "1 0 -2 * 5 3 0"},    // definition list
        {"u2 u3 i d+ i", "1 2 5 10"},                  // definition list inside a list
        {"u3 d+ u2 d- i o i", "1 2 10 1 5"},           // SetDefinition only on the innermost
        {"u2 d+ i", "1 5"},                            // not a definition list
        {"u5 o o o", "1 0 0 0"},                       // surplus pops
        {"u1 u3 d+ c i m", "1 2 0 0 *"},               // clear
    };
    for (const SRow& row : rows) {
        EXPECT_EQ(RunListScript(row.m_pszScript), row.m_pszExpected)
            << "script: " << row.m_pszScript;
    }
}

TEST(ConvertMarkersTable, EveryRow)
{
    struct SRow {
        std::string m_strSource;
        bool m_bFlagIn;
        std::string m_strExpected;
        bool m_bFlagOut;
    };
    const SRow rows[] = {
        {"", true, "", true},                                   // empty: flag untouched
        {"abc", true, "abc", false},
        {"a\xff\xa0" "b", false, "a b", false},                 // hard space
        {"\xff\xa0\xff\xa0", false, "  ", false},               // two hard spaces
        {"a\xff\xa1" "b", false, "a b", false},                 // soft break
        {"a \xff\xa1" "b", false, "a b", false},                // soft break after a blank
        {"\x82\xa0\xff\xa1\x82\xa2", false, "\x82\xa0\x82\xa2", true},  // between double-byte
        {"\x82\xa0\xff\xa1" "b", false, "\x82\xa0 b", false},
        {"\xff\xa1\x82\xa2", true, "\x82\xa2", true},           // joins the previous piece
        {"\xff\xa1\x82\xa2", false, " \x82\xa2", true},
        {"\xff\xa1" "b", true, " b", false},
        {"\xff\xa1", false, " ", false},                        // soft break alone
        {"\xff\x41", false, "\xff\x41", false},                 // other byte after 0xFF
        {"a\xff", true, "a\xff", false},                        // 0xFF at the end
        {"\x82", false, "\x82", true},                          // lead byte at the end
        {"\x81\xff\xa0", false, "\x81\xff\xa0", false},        // partner 0xFF, then a byte
        {"\xb1\xff\xa1\xb2", false, "\xb1 \xb2", false},        // kana are single bytes
        {"\x81\x81\xff\xa1\x82\xa0", false, "\x81\x81\x82\xa0", true},  // pair of lead bytes
        {"\x81\x81\x81\xff\xa1", false, "\x81\x81\x81\xff\xa1", false},  // 0xFF as a trail byte
        {"a\x82\xa0\xff\xa1\x82\xa2", false, "a\x82\xa0\x82\xa2", true},  // trail byte below 0xE0
        {"\x82\x82\xa0\xff\xa1\x82\xa2", true, "\x82\x82\xa0 \x82\xa2", true},  // 0xA0 single
        {"\xff\xa0\x82\xff\xa1", false, " \x82\xff\xa1", false},  // marker, then a pair with 0xFF
    };
    for (const SRow& row : rows) {
        std::string buffer = row.m_strSource + '\x7f';  // room for the terminator
        bool flag = row.m_bFlagIn;
        unsigned char* data = reinterpret_cast<unsigned char*>(buffer.data());
        const size_t n = ConvertMarkers(data, row.m_strSource.size(), data, flag);
        EXPECT_EQ(std::string(buffer.data(), n), row.m_strExpected)
            << "source: " << Escape(row.m_strSource);
        EXPECT_EQ(buffer[n], '\0') << "source: " << Escape(row.m_strSource);
        EXPECT_EQ(flag, row.m_bFlagOut) << "source: " << Escape(row.m_strSource);
    }
}

TEST(ReadTagNameTable, EveryRow)
{
    struct SRow {
        std::string m_strSource;
        std::string m_strName;
        size_t m_nCopied;
    };
    const SRow rows[] = {
        {"BR>", "br", 2},
        {"p align=center>", "p", 1},
        {"/UL>", "/ul", 3},
        {"br/>", "br/", 3},
        {" p>", "", 0},
        {"!DOCTYPE html>", "!doctype", 8},
        {"ab\x82\xa0>", "ab", 2},
        {"a\tb>", "a", 1},
        {std::string(70, 'X') + ">", std::string(63, 'x'), 63},
        {"END", "end", 3},
    };
    for (const SRow& row : rows) {
        char name[TAG_NAME_SIZE];
        const unsigned char* source = reinterpret_cast<const unsigned char*>(row.m_strSource.c_str());
        const unsigned char* rest = ReadTagName(source, name, TAG_NAME_SIZE);
        EXPECT_EQ(std::string(name), row.m_strName) << "source: " << Escape(row.m_strSource);
        EXPECT_EQ(size_t(rest - source), row.m_nCopied) << "source: " << Escape(row.m_strSource);
    }
}

TEST(StringHelpers, CompareAndLowerAsciiOnly)
{
    EXPECT_EQ(StrNICmp("LTx", "lt", 2), 0);
    EXPECT_NE(StrNICmp("l", "lt", 2), 0);
    EXPECT_EQ(StrNICmp("ab", "ab", 10), 0);
    EXPECT_LT(StrNICmp("a", "b", 1), 0);
    EXPECT_EQ(StrICmp("Index.HTML", "index.html"), 0);
    EXPECT_NE(StrICmp("\xc3\x89", "\xc3\xa9"), 0);  // no case outside ASCII
    char text[] = "AbZ\xc9[";
    EXPECT_STREQ(StrLwr(text), "abz\xc9[");
    EXPECT_EQ(StrToInt("  -42x"), -42);
    EXPECT_EQ(StrToInt("+7"), 7);
    EXPECT_EQ(StrToInt("x1"), 0);
    EXPECT_EQ(StrToInt("99999999999999999999"), 2147483647);
}

// The encoder keeps its last results by code point modulo a table size: code
// points that share a slot, in turns and more than once, each keep their own
// bytes, those the encoding lacks included.
TEST(CharsetEncoderTable, CodePointsSharingASlot)
{
    struct SRow {
        uint32_t m_nCodePoint;
        const char* m_pszBytes;  // empty: not encoded
    };
    const SRow rows[] = {
        {0x3042, "\x82\xA0"}, {0x3142, ""},     {0x3042, "\x82\xA0"}, {0x3142, ""},
        {0xFF71, "\xB1"},     {0xFE71, ""},     {0xFF71, "\xB1"},     {0x4E00, "\x88\xEA"},
        {0x4F00, "\xFA\x6B"}, {0x4E00, "\x88\xEA"}, {0xA0, ""},       {0xD800, ""},
        {0x110000, ""},       {0x4F00, "\xFA\x6B"},
    };
    CShiftJisEncoder encoder;
    for (const SRow& row : rows) {
        unsigned char bytes[CHARSET_MAX_BYTES] = {};
        const size_t n = encoder.Encode(row.m_nCodePoint, bytes);
        EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), n), row.m_pszBytes)
            << "U+" << std::hex << row.m_nCodePoint;
    }
}
