// Decoding through iconv: what each kind of fault becomes, per encoding,
// and that long inputs come out whole.

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "common/TestBytes.h"
#include "encoding/InputDecoder.h"

using namespace std::string_view_literals;

namespace {

#define FFFD "\xEF\xBF\xBD"

SEncoding Named(EEncodingKind kind, const char* pszIconvName)
{
    SEncoding encoding;
    encoding.m_nKind = kind;
    encoding.m_strIconvName = pszIconvName;
    return encoding;
}

bool Decode(std::string_view bytes, const SEncoding& encoding, std::string& out, uint64_t& errors)
{
    return DecodeToUtf8(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), encoding, out, &errors);
}

}  // namespace

TEST(InputDecoder, FaultTable)
{
    struct SRow {
        EEncodingKind m_nKind;
        const char* m_pszIconvName;
        std::string_view m_bytes;
        std::string_view m_decoded;
        uint64_t m_nErrors;
    };
    const SRow rows[] = {
        {ENC_WINDOWS_1252, "CP1252", "caf\xE9 \x80 \x9F"sv, "caf\xC3\xA9 \xE2\x82\xAC \xC5\xB8"sv, 0},
        // The five holes are C1 controls, not faults.
        {ENC_WINDOWS_1252, "CP1252", "\x81\x8D\x8F\x90\x9D"sv, "\xC2\x81\xC2\x8D\xC2\x8F\xC2\x90\xC2\x9D"sv, 0},
        {ENC_EUC_JP, "EUC-JP-MS", "\xA4\xA2\xC6\xFC\x8E\xB1"sv, "\xE3\x81\x82\xE6\x97\xA5\xEF\xBD\xB1"sv, 0},
        {ENC_EUC_JP, "EUC-JP-MS", "\xA4" "A\xA4\xA2"sv, FFFD "A\xE3\x81\x82"sv, 1},  // lead before ASCII
        {ENC_EUC_JP, "EUC-JP-MS", "\xFF\xA4\xA2"sv, FFFD "\xE3\x81\x82"sv, 1},
        {ENC_EUC_JP, "EUC-JP-MS", "a\xA4"sv, "a" FFFD ""sv, 1},                   // cut at the end
        {ENC_EUC_JP, "EUC-JP-MS", "a\x8F\xA1"sv, "a" FFFD FFFD ""sv, 2},          // one per byte
        {ENC_UTF16LE, "UTF-16LE", "<\0p\0>\0B0"sv, "<p>\xE3\x81\x82"sv, 0},
        {ENC_UTF16BE, "UTF-16BE", "\0<0B"sv, "<\xE3\x81\x82"sv, 0},
        {ENC_UTF16LE, "UTF-16LE", "\0\0A\0\0\0"sv, "\0A\0"sv, 0},                // NUL stays
        {ENC_UTF16LE, "UTF-16LE", "A\0B"sv, "A" FFFD ""sv, 1},                    // odd byte count
        {ENC_UTF16LE, "UTF-16LE", "=\xD8\0\xDE"sv, "\xF0\x9F\x98\x80"sv, 0},      // a pair
        {ENC_UTF16LE, "UTF-16LE", "\0\xD8" "A\0"sv, FFFD "A"sv, 1},               // lone high surrogate
        {ENC_UTF16LE, "UTF-16LE", "\0\xDC" "A\0"sv, FFFD "A"sv, 1},               // lone low surrogate
        {ENC_UTF16LE, "UTF-16LE", "A\0\0\xD8"sv, "A" FFFD ""sv, 1},               // high surrogate at the end
        {ENC_UTF16LE, "UTF-16LE", "\0\xD8\0\xD8\0\xDC"sv, FFFD "\xF0\x90\x80\x80"sv, 1},
        {ENC_UTF16BE, "UTF-16BE", "\xD8\0\xD8\0"sv, FFFD FFFD ""sv, 2},
        {ENC_UTF16LE, "UTF-16LE", "\xFF\xFE" "A\0"sv, "\xEF\xBB\xBF" "A"sv, 0},    // a mark is text here
        {ENC_OTHER, "ISO-2022-JP", "a\x1B$B$\"\x1B(Bb"sv, "a\xE3\x81\x82" "b"sv, 0},
        // A value the converter gives although it is no character.
        {ENC_OTHER, "UCS-4BE", "\0\0\0A\0\x11\0\0"sv, "A" FFFD FFFD FFFD FFFD ""sv, 4},
        {ENC_OTHER, "UCS-4BE", "\0\0\xD8\0"sv, FFFD FFFD FFFD FFFD ""sv, 4},
        {ENC_UTF16LE, "UTF-16LE", ""sv, ""sv, 0},
    };
    for (const SRow& row : rows) {
        const std::string input(row.m_bytes);
        std::string out;
        uint64_t errors = 99;
        ASSERT_TRUE(Decode(row.m_bytes, Named(row.m_nKind, row.m_pszIconvName), out, errors))
            << row.m_pszIconvName << ": " << Escape(input);
        EXPECT_EQ(Escape(out), Escape(std::string(row.m_decoded))) << row.m_pszIconvName << ": " << Escape(input);
        EXPECT_EQ(errors, row.m_nErrors) << row.m_pszIconvName << ": " << Escape(input);
    }
}

TEST(InputDecoder, NoConverterLeavesTheTextAlone)
{
    std::string out = "kept";
    uint64_t errors = 7;
    EXPECT_FALSE(Decode("abc"sv, Named(ENC_OTHER, "NO-SUCH-ENCODING-AT-ALL"), out, errors));
    EXPECT_EQ(out, "kept");
    ASSERT_TRUE(Decode("\xA4\xA2"sv, Named(ENC_EUC_JP, "EUC-JP-MS"), out, errors));
    EXPECT_EQ(out, "kept\xE3\x81\x82");
}

// Inputs whose output spans many of the converter's output pieces, with a
// fault far inside and one at the very end: nothing is lost or cut.
TEST(InputDecoder, LongInputsComeOutWhole)
{
    struct SRow {
        EEncodingKind m_nKind;
        const char* m_pszIconvName;
        std::string_view m_unit;     // repeated
        std::string_view m_decoded;  // what one unit decodes to
        std::string_view m_middle;   // a fault after half the units, or nothing
        std::string_view m_end;      // a fault at the end, or nothing
    };
    const SRow rows[] = {
        {ENC_EUC_JP, "EUC-JP-MS", "\xA4\xA2<b>"sv, "\xE3\x81\x82<b>"sv, "\xFF"sv, "\xA4"sv},
        {ENC_UTF16LE, "UTF-16LE", "B0<\0"sv, "\xE3\x81\x82<"sv, "\0\xDC"sv, "A"sv},
        {ENC_WINDOWS_1252, "CP1252", "\xE9\x81"sv, "\xC3\xA9\xC2\x81"sv, ""sv, ""sv},
    };
    const size_t repeat = 100000;
    for (const SRow& row : rows) {
        std::string input;
        std::string expected;
        uint64_t expectedErrors = 0;
        auto addFault = [&](std::string_view fault) {
            input += fault;
            expected += fault.empty() ? "" : FFFD;
            expectedErrors += !fault.empty();
        };
        for (size_t i = 0; i < repeat; ++i) {
            input += row.m_unit;
            expected += row.m_decoded;
            if (i == repeat / 2)
                addFault(row.m_middle);
        }
        addFault(row.m_end);
        std::string out;
        uint64_t errors = 0;
        ASSERT_TRUE(Decode(input, Named(row.m_nKind, row.m_pszIconvName), out, errors)) << row.m_pszIconvName;
        EXPECT_EQ(out.size(), expected.size()) << row.m_pszIconvName;
        EXPECT_TRUE(out == expected) << row.m_pszIconvName;
        EXPECT_EQ(errors, expectedErrors) << row.m_pszIconvName;
    }
}

// A page full of faults costs about what a page without them does: after
// the first fault of a UTF-7 run, each further byte is one. Decoded whole,
// such a page of many megabytes would take many minutes (the test's
// timeout stops it).
TEST(InputDecoder, PagesFullOfFaults)
{
    struct SRow {
        const char* m_pszIconvName;
        std::string m_start;  // the bytes that begin the page
        char m_fill;          // then repeated
    };
    const SRow rows[] = {
        {"UTF-7", "+", '9'},
        {"UTF-7-IMAP", "&", '9'},
    };
    const size_t shortFill = 64;
    const size_t longFill = 16 * 1024 * 1024;
    for (const SRow& row : rows) {
        const SEncoding encoding = Named(ENC_OTHER, row.m_pszIconvName);
        std::string start;
        uint64_t startErrors = 0;
        ASSERT_TRUE(Decode(row.m_start + std::string(shortFill, row.m_fill), encoding, start, startErrors))
            << row.m_pszIconvName;
        ASSERT_GT(startErrors, 0u) << row.m_pszIconvName;
        std::string out;
        uint64_t errors = 0;
        ASSERT_TRUE(Decode(row.m_start + std::string(longFill, row.m_fill), encoding, out, errors))
            << row.m_pszIconvName;
        std::string expected = start;
        for (size_t i = shortFill; i < longFill; ++i)
            expected += FFFD;
        EXPECT_EQ(out.size(), expected.size()) << row.m_pszIconvName;
        EXPECT_TRUE(out == expected) << row.m_pszIconvName;
        EXPECT_EQ(errors, startErrors + (longFill - shortFill)) << row.m_pszIconvName;
    }
}
