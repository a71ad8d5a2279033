// The output encoder as a table: source mode, target, line ends, the pieces
// handed to Encode, and the exact bytes after Finish. Every row must also
// come out the same when its text arrives whole or one byte at a time.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/TestBytes.h"
#include "encoding/OutputEncoder.h"

namespace {

const SEncoding TARGET_UTF8{ENC_UTF8, "UTF-8"};
const SEncoding TARGET_SHIFT_JIS{ENC_SHIFT_JIS, "CP932"};
const SEncoding TARGET_EUC_JP{ENC_EUC_JP, "EUC-JP-MS"};
const SEncoding TARGET_UTF16LE{ENC_UTF16LE, "UTF-16LE"};
const SEncoding TARGET_UTF16BE{ENC_UTF16BE, "UTF-16BE"};
const SEncoding TARGET_WINDOWS_1252{ENC_WINDOWS_1252, "CP1252"};
const SEncoding TARGET_ASCII{ENC_ASCII, "ASCII"};
const SEncoding TARGET_ISO_2022_JP{ENC_OTHER, "ISO-2022-JP"};
const SEncoding TARGET_MISSING{ENC_OTHER, "PELTO-NO-SUCH-ENCODING"};
const SEncoding TARGET_NO_NAME{ENC_OTHER, ""};

// Characters used below, in the bytes of each encoding.
#define U8_A "\xE3\x81\x82"        // U+3042 HIRAGANA A
#define U8_KAN "\xE6\xBC\xA2"      // U+6F22, a kanji
#define U8_KATA_A "\xE3\x82\xA2"   // U+30A2 KATAKANA A
#define U8_HALF_A "\xEF\xBD\xB1"   // U+FF71 HALFWIDTH KATAKANA A
#define U8_E_ACUTE "\xC3\xA9"      // U+00E9
#define U8_EURO "\xE2\x82\xAC"     // U+20AC
#define U8_SMILE "\xF0\x9F\x98\x80"  // U+1F600, outside the BMP
#define U8_FFFD "\xEF\xBF\xBD"     // U+FFFD
#define SJ_A "\x82\xA0"
#define SJ_KAN "\x8A\xBF"
#define SJ_KATA_A "\x83\x41"
#define ESC_JIS "\x1B$B"            // ISO-2022-JP: to JIS X 0208
#define ESC_ASCII "\x1B(B"          // ISO-2022-JP: back to ASCII

std::string Bytes(const char* data, size_t size)
{
    return std::string(data, size);
}

struct SEncodeRow {
    const char* m_pszName;
    bool m_bUnicodeSource;
    const SEncoding* m_pTarget;
    bool m_bLf;
    std::vector<std::string> m_vecPieces;  // one Encode call each
    std::string m_strExpected;             // every byte Encode and Finish write
    bool m_bBegins;                        // what Begin returns
};

std::string EncodeRow(COutputEncoder& encoder, const SEncodeRow& row, const std::vector<std::string>& pieces)
{
    if (encoder.Begin(row.m_bUnicodeSource, row.m_pTarget, row.m_bLf) != row.m_bBegins)
        return row.m_bBegins ? "(Begin failed)" : "(Begin succeeded)";
    std::string out;
    for (const std::string& piece : pieces)
        encoder.Encode(piece.data(), piece.size(), out);
    encoder.Finish(out);
    return out;
}

std::vector<std::string> OneBytePieces(const std::string& text)
{
    std::vector<std::string> pieces;
    for (char c : text)
        pieces.emplace_back(1, c);
    return pieces;
}

std::vector<SEncodeRow> EncodeRows()
{
    const std::string longUtf8 = Repeat("a" U8_A "\n", 30000);
    return {
        // Unicode source, written as it is.
        {"utf8 none lf", true, nullptr, true, {"a\n" U8_A "\n\xFF"}, "a\n" U8_A "\n\xFF", true},
        {"utf8 utf8 crlf", true, &TARGET_UTF8, false, {"a\nb\n\n", "\xE3\x81"}, "a\r\nb\r\n\r\n\xE3\x81", true},
        {"utf8 utf8 lf", true, &TARGET_UTF8, true, {"a\r\nb"}, "a\r\nb", true},

        // Unicode source to Shift_JIS: what code page 932 lacks becomes a reference.
        {"utf8 sjis", true, &TARGET_SHIFT_JIS, false, {U8_KATA_A U8_A U8_HALF_A "\n" U8_KAN},
         SJ_KATA_A SJ_A "\xB1\r\n" SJ_KAN, true},
        {"utf8 sjis missing", true, &TARGET_SHIFT_JIS, true, {"x" U8_E_ACUTE U8_SMILE "y\n"},
         "x&#233;&#128512;y\n", true},
        {"utf8 sjis ill-formed", true, &TARGET_SHIFT_JIS, true, {"a\xFF" "b\xE3\x81" "c\xED\xA0\x80"},
         "a&#65533;b&#65533;c&#65533;&#65533;&#65533;", true},
        {"utf8 sjis cut at the end", true, &TARGET_SHIFT_JIS, true, {"a\xF0\x9F\x98"}, "a&#65533;", true},

        {"utf8 euc-jp", true, &TARGET_EUC_JP, false, {U8_A U8_KAN U8_HALF_A "\n"},
         "\xA4\xA2\xB4\xC1\x8E\xB1\r\n", true},

        // UTF-16: the line ends in UTF-16 too, no byte-order mark.
        {"utf8 utf16le crlf", true, &TARGET_UTF16LE, false, {"a" U8_A "\n" U8_SMILE},
         Bytes("a\0\x42\x30\r\0\n\0\x3D\xD8\x00\xDE", 12), true},
        {"utf8 utf16be lf", true, &TARGET_UTF16BE, true, {"a" U8_A "\n"}, Bytes("\0a\x30\x42\0\n", 6), true},
        {"utf8 utf16le ill-formed", true, &TARGET_UTF16LE, true, {"\xFF" "a\xE3\x81"},
         Bytes("\xFD\xFF" "a\0\xFD\xFF", 6), true},
        {"utf8 utf16le long", true, &TARGET_UTF16LE, false, {longUtf8},
         Repeat(Bytes("a\0\x42\x30\r\0\n\0", 8), 30000), true},

        // windows-1252 as browsers write it: the five C1 holes are bytes.
        {"utf8 windows-1252", true, &TARGET_WINDOWS_1252, false,
         {U8_E_ACUTE U8_EURO "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D" U8_KAN "\xC2\x80\n"},
         "\xE9\x80\x81\x8D\x8F\x90\x9D&#28450;&#128;\r\n", true},

        {"utf8 ascii", true, &TARGET_ASCII, false, {"a" U8_E_ACUTE "\x7F" U8_A "\n"},
         "a&#233;\x7F&#12354;\r\n", true},
        {"utf8 ascii long", true, &TARGET_ASCII, true, {Repeat(U8_KAN, 20000)}, Repeat("&#28450;", 20000), true},

        // A stateful target ends in its initial state; a reference is written in ASCII.
        {"utf8 iso-2022-jp", true, &TARGET_ISO_2022_JP, true, {"a" U8_A}, "a" ESC_JIS "\x24\x22" ESC_ASCII, true},
        {"utf8 iso-2022-jp line end", true, &TARGET_ISO_2022_JP, false, {U8_A "\n" U8_A},
         ESC_JIS "\x24\x22" ESC_ASCII "\r\n" ESC_JIS "\x24\x22" ESC_ASCII, true},
        {"utf8 iso-2022-jp missing", true, &TARGET_ISO_2022_JP, true, {U8_KATA_A U8_HALF_A U8_KAN},
         ESC_JIS "\x25\x22" ESC_ASCII "&#65393;" ESC_JIS "\x34\x41" ESC_ASCII, true},

        // Shift_JIS source, decoded first; what is not code page 932 becomes U+FFFD.
        {"sjis utf8", false, &TARGET_UTF8, false, {SJ_A SJ_KAN "\xB1\n"}, U8_A U8_KAN U8_HALF_A "\r\n", true},
        {"sjis utf8 invalid pairs", false, &TARGET_UTF8, true, {"\x85\x40" "a\x81\xFD" "b\x81\n"},
         U8_FFFD "@a" U8_FFFD "b" U8_FFFD "\n", true},
        {"sjis utf8 invalid single bytes", false, &TARGET_UTF8, true, {"\xA0" "a\xFD" "b"},
         U8_FFFD "a" U8_FFFD "b", true},
        {"sjis utf8 lone lead byte at the end", false, &TARGET_UTF8, true, {"a" SJ_A "\x82"},
         "a" U8_A U8_FFFD, true},
        {"sjis utf16le", false, &TARGET_UTF16LE, false, {SJ_A "\n"}, Bytes("\x42\x30\r\0\n\0", 6), true},
        {"sjis utf16le invalid", false, &TARGET_UTF16LE, true, {"\xA0\x82"}, Bytes("\xFD\xFF\xFD\xFF", 4), true},
        {"sjis euc-jp", false, &TARGET_EUC_JP, true, {SJ_A SJ_KAN}, "\xA4\xA2\xB4\xC1", true},
        // A control byte behind a lead byte is part of the refused pair; a
        // TAB or a line end is not. An ESC let through would shift a
        // stateful target.
        {"sjis iso-2022-jp lead and escape", false, &TARGET_ISO_2022_JP, true, {"\x92\x1B$Bi"},
         "&#65533;$Bi", true},
        {"sjis utf8 lead and control bytes", false, &TARGET_UTF8, false, {"\x92\x01" "a\x92\t" "b\x92\n"},
         U8_FFFD "a" U8_FFFD "\tb" U8_FFFD "\r\n", true},
        {"sjis ascii", false, &TARGET_ASCII, true, {"a" SJ_A "\xA0"}, "a&#12354;&#65533;", true},

        // Shift_JIS to itself: every byte kept, invalid or cut.
        {"sjis sjis crlf", false, &TARGET_SHIFT_JIS, false, {"\x85\x40\xFF\n", "\x82"}, "\x85\x40\xFF\r\n\x82", true},
        {"sjis none lf", false, nullptr, true, {"\x85\x40\xFF\n\x82"}, "\x85\x40\xFF\n\x82", true},

        // Characters cut between pieces.
        {"utf8 split 2+1", true, &TARGET_UTF16LE, true, {"\xE3\x81", "\x82"}, Bytes("\x42\x30", 2), true},
        {"utf8 split 1+2+1", true, &TARGET_SHIFT_JIS, true, {"\xF0", "\x9F\x98", "\x80z"}, "&#128512;z", true},
        {"utf8 split ill-formed", true, &TARGET_SHIFT_JIS, true, {"\xE3\x81", "A"}, "&#65533;A", true},
        {"sjis split lead", false, &TARGET_UTF8, true, {"a\x82", "\xA2" "b"}, "a\xE3\x81\x84" "b", true},
        {"sjis split lead and line end", false, &TARGET_UTF8, false, {"\x82", "\n"}, U8_FFFD "\r\n", true},

        // No converter: the text as it is, with the chosen line ends.
        {"utf8 missing encoding", true, &TARGET_MISSING, false, {"a" U8_A "\n"}, "a" U8_A "\r\n", false},
        {"sjis missing encoding", false, &TARGET_MISSING, true, {"a" SJ_A "\n\x82"}, "a" SJ_A "\n\x82", false},
        {"utf8 no name", true, &TARGET_NO_NAME, true, {"a" U8_A}, "a" U8_A, false},
    };
}

TEST(OutputEncoderTable, EveryRow)
{
    COutputEncoder encoder;  // one for all rows, as in a batch
    for (const SEncodeRow& row : EncodeRows()) {
        const std::string actual = EncodeRow(encoder, row, row.m_vecPieces);
        EXPECT_TRUE(actual == row.m_strExpected)
            << row.m_pszName << "\n expected \"" << Escape(row.m_strExpected.substr(0, 200)) << "\" ("
            << row.m_strExpected.size() << " bytes)\n actual   \"" << Escape(actual.substr(0, 200)) << "\" ("
            << actual.size() << " bytes)";

        std::string whole;
        for (const std::string& piece : row.m_vecPieces)
            whole += piece;
        EXPECT_TRUE(EncodeRow(encoder, row, {whole}) == actual) << row.m_pszName << ": whole text";
        if (whole.size() < 1000) {
            const std::string bytewise = EncodeRow(encoder, row, OneBytePieces(whole));
            EXPECT_TRUE(bytewise == actual)
                << row.m_pszName << ": one byte at a time\n actual \"" << Escape(bytewise) << "\"";
        }
    }
}

TEST(OutputEncoderTable, IsPlain)
{
    struct SRow {
        bool m_bUnicodeSource;
        const SEncoding* m_pTarget;
        bool m_bLf;
        bool m_bPlain;
    };
    const SRow rows[] = {
        {false, nullptr, false, true},
        {false, &TARGET_SHIFT_JIS, false, true},
        {false, &TARGET_SHIFT_JIS, true, false},
        {false, &TARGET_UTF8, false, false},
        {true, nullptr, false, true},
        {true, &TARGET_UTF8, false, true},
        {true, &TARGET_UTF8, true, false},
        {true, &TARGET_SHIFT_JIS, false, false},
        {true, &TARGET_MISSING, false, true},  // nothing to convert with: written the usual way
        {true, &TARGET_MISSING, true, false},
    };
    COutputEncoder encoder;
    EXPECT_TRUE(encoder.IsPlain());
    for (const SRow& row : rows) {
        encoder.Begin(row.m_bUnicodeSource, row.m_pTarget, row.m_bLf);
        EXPECT_EQ(encoder.IsPlain(), row.m_bPlain)
            << "unicode " << row.m_bUnicodeSource << " target "
            << (row.m_pTarget ? row.m_pTarget->m_strIconvName : "none") << " lf " << row.m_bLf;
    }
}

// Begin starts each file afresh: a cut character, a shift state or the
// target of the last file are not carried over.
TEST(OutputEncoderReuse, BeginForgetsTheLastFile)
{
    COutputEncoder encoder;
    std::string out;
    ASSERT_TRUE(encoder.Begin(true, &TARGET_ISO_2022_JP, true));
    encoder.Encode(U8_A "\xE3\x81", 5, out);  // left in JIS X 0208, a character cut; no Finish
    EXPECT_EQ(Escape(out), Escape(ESC_JIS "\x24\x22"));

    out.clear();
    ASSERT_TRUE(encoder.Begin(true, &TARGET_ISO_2022_JP, true));
    encoder.Encode("a", 1, out);
    encoder.Finish(out);
    EXPECT_EQ(Escape(out), "a");

    out.clear();
    ASSERT_TRUE(encoder.Begin(false, &TARGET_UTF16LE, false));
    encoder.Encode("\x82", 1, out);
    ASSERT_TRUE(encoder.Begin(false, &TARGET_UTF16LE, false));
    encoder.Encode(SJ_KAN, 2, out);
    encoder.Finish(out);
    EXPECT_EQ(Escape(out), Escape(Bytes("\x22\x6F", 2)));

    out.clear();
    ASSERT_TRUE(encoder.Begin(true, &TARGET_SHIFT_JIS, false));
    encoder.Encode(U8_A "\n", 4, out);
    ASSERT_TRUE(encoder.Begin(true, &TARGET_EUC_JP, true));
    encoder.Encode(U8_A "\n", 4, out);
    ASSERT_TRUE(encoder.Begin(true, nullptr, false));
    encoder.Encode(U8_A "\n", 4, out);
    encoder.Finish(out);
    EXPECT_EQ(Escape(out), Escape(SJ_A "\r\n\xA4\xA2\n" U8_A "\r\n"));
}

// Finish may end one file and Encode go on with a fresh state after it.
TEST(OutputEncoderReuse, EncodeAfterFinish)
{
    COutputEncoder encoder;
    std::string out;
    ASSERT_TRUE(encoder.Begin(true, &TARGET_ISO_2022_JP, true));
    encoder.Encode(U8_A "\xE3", 4, out);
    encoder.Finish(out);
    encoder.Encode("\x81\x82", 2, out);  // the cut character went with Finish
    encoder.Finish(out);
    EXPECT_EQ(Escape(out), Escape(ESC_JIS "\x24\x22" ESC_ASCII "&#65533;&#65533;&#65533;"));
}

}  // namespace
