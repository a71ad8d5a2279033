// Choosing the mode and the text per file: byte-order marks, declarations,
// the content, and the encodings a user names, as tables of whole files.
// Long pages hold the content test, which may stop before the end, against
// the answer the count of the whole page gives.

#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "common/TestBytes.h"
#include "encoding/EncodingDetect.h"
#include "encoding/Utf8Text.h"

using namespace std::string_view_literals;

namespace {

#define FFFD "\xEF\xBF\xBD"

// Japanese in each encoding: hiragana "あい" and kanji "日本".
#define UTF8_KANA "\xE3\x81\x82\xE3\x81\x84"
#define UTF8_KANJI "\xE6\x97\xA5\xE6\x9C\xAC"
#define EUC_KANA "\xA4\xA2\xA4\xA4"
#define EUC_KANJI "\xC6\xFC\xCB\xDC"
#define SJIS_KANA "\x82\xA0\x82\xA2"
#define SJIS_KANJI "\x93\xFA\x96\x7B"

// What a file became, in a form the rows spell out.
enum EMode {
    MODE_SJIS_ORIGINAL,  // the Shift_JIS mode on the original bytes
    MODE_UNICODE_SKIP,   // the Unicode mode on the original bytes, a mark passed over
    MODE_UNICODE_COPY,   // the Unicode mode on a decoded or repaired copy
};

struct SOutcome {
    EMode m_nMode;
    EEncodingKind m_nSource;
    std::string m_text;  // the bytes the engine reads
};

SOutcome Prepare(std::string_view bytes, const SEncoding* pForced)
{
    SPreparedInput prepared;
    PrepareInput(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), pForced, prepared);
    SOutcome outcome;
    outcome.m_nSource = prepared.m_source.m_nKind;
    if (!prepared.m_bUnicode) {
        outcome.m_nMode = MODE_SJIS_ORIGINAL;
        outcome.m_text = prepared.m_bReplaced ? "(replaced)" : std::string(bytes.substr(prepared.m_nSkip));
        EXPECT_EQ(prepared.m_nSkip, 0u) << Escape(std::string(bytes));
        return outcome;
    }
    outcome.m_nMode = prepared.m_bReplaced ? MODE_UNICODE_COPY : MODE_UNICODE_SKIP;
    outcome.m_text = prepared.m_bReplaced ? prepared.m_strText : std::string(bytes.substr(prepared.m_nSkip));
    if (prepared.m_bReplaced) {
        EXPECT_EQ(prepared.m_nSkip, 0u) << Escape(std::string(bytes));
    }
    // The Unicode mode's text is always well-formed, so it never holds 0xFF.
    uint64_t valid = 0;
    uint64_t invalid = 0;
    CountUtf8(reinterpret_cast<const unsigned char*>(outcome.m_text.data()), outcome.m_text.size(), valid, invalid);
    EXPECT_EQ(invalid, 0u) << Escape(std::string(bytes));
    return outcome;
}

struct SRow {
    std::string m_bytes;
    EMode m_nMode;
    EEncodingKind m_nSource;
    std::string m_text;  // the bytes the engine reads; the input itself when empty and the mode reads the original
};

void CheckRows(const SRow* rows, size_t count, const SEncoding* pForced)
{
    for (size_t i = 0; i < count; ++i) {
        const SRow& row = rows[i];
        const SOutcome outcome = Prepare(row.m_bytes, pForced);
        const std::string& text = row.m_text.empty() && row.m_nMode == MODE_SJIS_ORIGINAL ? row.m_bytes : row.m_text;
        EXPECT_EQ(outcome.m_nMode, row.m_nMode) << "row " << i << ": " << Escape(row.m_bytes);
        EXPECT_EQ(outcome.m_nSource, row.m_nSource) << "row " << i << ": " << Escape(row.m_bytes);
        EXPECT_EQ(Escape(outcome.m_text), Escape(text)) << "row " << i << ": " << Escape(row.m_bytes);
    }
}

std::string Bytes(std::string_view bytes)
{
    return std::string(bytes);
}

// count copies of a well-formed three-byte sequence, then the given bytes.
std::string Utf8Run(size_t count, std::string_view tail)
{
    std::string text = "<p>";
    for (size_t i = 0; i < count; ++i)
        text += "\xE3\x81\x82";
    return text + std::string(tail);
}

SEncoding Named(EEncodingKind kind, const char* pszIconvName)
{
    SEncoding encoding;
    encoding.m_nKind = kind;
    encoding.m_strIconvName = pszIconvName;
    return encoding;
}

}  // namespace

TEST(EncodingDetect, ByteOrderMarks)
{
    const SRow rows[] = {
        {"\xEF\xBB\xBF<p>" UTF8_KANA, MODE_UNICODE_SKIP, ENC_UTF8, "<p>" UTF8_KANA},
        {"\xEF\xBB\xBF", MODE_UNICODE_SKIP, ENC_UTF8, ""},                                // a mark alone
        {"\xEF\xBB\xBF" "a\x80" SJIS_KANA, MODE_UNICODE_COPY, ENC_UTF8, "a" FFFD FFFD FFFD FFFD FFFD},
        {"\xEF\xBB\xBF\xEF\xBB\xBF", MODE_UNICODE_SKIP, ENC_UTF8, "\xEF\xBB\xBF"},      // only one is a mark
        {Bytes("\xFF\xFE<\0p\0>\0B0"sv), MODE_UNICODE_COPY, ENC_UTF16LE, "<p>\xE3\x81\x82"},
        {Bytes("\xFE\xFF\0<0B"sv), MODE_UNICODE_COPY, ENC_UTF16BE, "<\xE3\x81\x82"},
        {"\xFF\xFE", MODE_UNICODE_COPY, ENC_UTF16LE, ""},
        {"\xFF\xFE" "A", MODE_UNICODE_COPY, ENC_UTF16LE, FFFD},                         // odd byte count
        {Bytes("\xFF\xFE" "A\0\0\0B\0"sv), MODE_UNICODE_COPY, ENC_UTF16LE, Bytes("A\0B"sv)},  // NUL kept
        {Bytes("\xFF\xFE\0\xD8" "A\0"sv), MODE_UNICODE_COPY, ENC_UTF16LE, FFFD "A"},
        // UTF-16 without a mark is not recognised.
        {Bytes("<\0p\0>\0B0"sv), MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
    };
    CheckRows(rows, std::size(rows), nullptr);
}

TEST(EncodingDetect, Declarations)
{
    const std::string farAway(1100, ' ');
    const SRow rows[] = {
        // Shift_JIS declared: the Shift_JIS mode whatever the bytes.
        {"<meta charset=\"shift_jis\"><p>" UTF8_KANA, MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><p>" UTF8_KANA, MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        // UTF-8 declared: ASCII alone is enough; a fault with nothing valid is not.
        {"<meta charset=utf-8><p>plain", MODE_UNICODE_SKIP, ENC_UTF8, "<meta charset=utf-8><p>plain"},
        {"<meta charset=utf-8><p>\x80", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        {"<meta charset=utf-8>" + Utf8Run(100, "\x80"), MODE_UNICODE_COPY, ENC_UTF8,
         "<meta charset=utf-8>" + Utf8Run(100, FFFD)},
        {"<meta charset=utf-8><p>" SJIS_KANA SJIS_KANJI, MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        // UTF-16 declared: read as UTF-8.
        {"<meta charset=\"utf-16\"><p>" UTF8_KANJI, MODE_UNICODE_SKIP, ENC_UTF8,
         "<meta charset=\"utf-16\"><p>" UTF8_KANJI},
        // EUC-JP declared: kanji alone will do, a stray byte will not.
        {"<meta charset=euc-jp><p>" EUC_KANJI, MODE_UNICODE_COPY, ENC_EUC_JP, "<meta charset=euc-jp><p>" UTF8_KANJI},
        {"<?xml version=\"1.0\" encoding=\"euc-jp\"?>" EUC_KANJI, MODE_UNICODE_COPY, ENC_EUC_JP,
         "<?xml version=\"1.0\" encoding=\"euc-jp\"?>" UTF8_KANJI},
        {"<meta charset=euc-jp><p>" EUC_KANA "\x80", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        {"<meta charset=euc-jp><p>" EUC_KANA "\xA4", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        // A declaration ignored leaves the content to decide.
        {"<meta charset=euc-jp><p>" UTF8_KANA, MODE_UNICODE_SKIP, ENC_UTF8, "<meta charset=euc-jp><p>" UTF8_KANA},
        // windows-1252 declared: every byte is a character.
        {"<meta charset=windows-1252><p>caf\xE9\x81", MODE_UNICODE_COPY, ENC_WINDOWS_1252,
         "<meta charset=windows-1252><p>caf\xC3\xA9\xC2\x81"},
        // Another encoding iconv knows.
        {"<meta charset=iso-2022-jp><p>\x1B$B$\"\x1B(B", MODE_UNICODE_COPY, ENC_OTHER,
         "<meta charset=iso-2022-jp><p>\xE3\x81\x82"},
        // An encoding that does not read ASCII as ASCII cannot have been declared in it.
        {"<meta charset=ibm037><p>plain", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        {"<meta charset=utf-7><p>a+b", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        // Only the first 1024 bytes are looked at.
        {farAway + "<meta charset=euc-jp><p>" EUC_KANJI, MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        // An XML declaration counts only at the very start.
        {" <?xml version=\"1.0\" encoding=\"euc-jp\"?>" EUC_KANJI, MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
    };
    CheckRows(rows, std::size(rows), nullptr);
}

TEST(EncodingDetect, Content)
{
    const SRow rows[] = {
        {"", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        {"<p>plain ASCII</p>\r\n", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        {Bytes("<p>a\0b</p>"sv), MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        // UTF-8: one fault per hundred sequences is allowed and repaired.
        {"<p>" UTF8_KANA UTF8_KANJI, MODE_UNICODE_SKIP, ENC_UTF8, "<p>" UTF8_KANA UTF8_KANJI},
        {Utf8Run(100, "\x80"), MODE_UNICODE_COPY, ENC_UTF8, Utf8Run(100, FFFD)},
        {Utf8Run(100, "\x80\xFF"), MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        {Utf8Run(99, "\x80"), MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        // EUC-JP: recognised by its kana.
        {"<p>" EUC_KANA EUC_KANJI "\x8E\xB1", MODE_UNICODE_COPY, ENC_EUC_JP,
         "<p>" UTF8_KANA UTF8_KANJI "\xEF\xBD\xB1"},
        {"<p>" EUC_KANJI, MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        {"<p>" EUC_KANA "\x80", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        // Shift_JIS: never taken for UTF-8 or EUC-JP.
        {"<p>" SJIS_KANA SJIS_KANJI "\xB1\xB2", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        {"<p>\x82\xA4\x82\xA6\x82\xA8", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
        {"<p>\xE3\x81\x82\x81", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},  // one good, one bad
    };
    CheckRows(rows, std::size(rows), nullptr);
}

TEST(EncodingDetect, NamedEncodings)
{
    struct SForcedRows {
        SEncoding m_forced;
        std::vector<SRow> m_rows;
    };
    const SForcedRows tables[] = {
        {Named(ENC_SHIFT_JIS, "CP932"),
         {
             {"\xEF\xBB\xBF" SJIS_KANA, MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},  // the mark is text
             {"<p>" UTF8_KANA, MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
         }},
        {Named(ENC_UTF8, "UTF-8"),
         {
             {"\xEF\xBB\xBF" "a", MODE_UNICODE_SKIP, ENC_UTF8, "a"},
             {"<p>" UTF8_KANA, MODE_UNICODE_SKIP, ENC_UTF8, "<p>" UTF8_KANA},
             {"<p>plain", MODE_UNICODE_SKIP, ENC_UTF8, "<p>plain"},
             {"\xEF\xBB\xBF" "a\x80", MODE_UNICODE_COPY, ENC_UTF8, "a" FFFD},
             {SJIS_KANA, MODE_UNICODE_COPY, ENC_UTF8, FFFD FFFD FFFD FFFD},
             {"", MODE_UNICODE_SKIP, ENC_UTF8, ""},
         }},
        {Named(ENC_UTF16LE, "UTF-16LE"),
         {
             {Bytes("<\0B0"sv), MODE_UNICODE_COPY, ENC_UTF16LE, "<\xE3\x81\x82"},
             {Bytes("\xFF\xFE<\0"sv), MODE_UNICODE_COPY, ENC_UTF16LE, "<"},
             {Bytes("\xFE\xFF\0<0B"sv), MODE_UNICODE_COPY, ENC_UTF16BE, "<\xE3\x81\x82"},  // the mark decides
             {Bytes("<\0>"sv), MODE_UNICODE_COPY, ENC_UTF16LE, "<" FFFD},
         }},
        {Named(ENC_UTF16BE, "UTF-16BE"),
         {
             {Bytes("\0<0B"sv), MODE_UNICODE_COPY, ENC_UTF16BE, "<\xE3\x81\x82"},
             {Bytes("\xFF\xFE<\0"sv), MODE_UNICODE_COPY, ENC_UTF16LE, "<"},
         }},
        {Named(ENC_EUC_JP, "EUC-JP-MS"),
         {
             {"<p>" EUC_KANJI, MODE_UNICODE_COPY, ENC_EUC_JP, "<p>" UTF8_KANJI},
             {"<p>" EUC_KANJI "\xFF" EUC_KANA, MODE_UNICODE_COPY, ENC_EUC_JP, "<p>" UTF8_KANJI FFFD UTF8_KANA},
         }},
        {Named(ENC_WINDOWS_1252, "CP1252"),
         {
             {"caf\xE9\x9D", MODE_UNICODE_COPY, ENC_WINDOWS_1252, "caf\xC3\xA9\xC2\x9D"},
             {"\xEF\xBB\xBF", MODE_UNICODE_COPY, ENC_WINDOWS_1252, "\xC3\xAF\xC2\xBB\xC2\xBF"},
         }},
        // No converter: the Shift_JIS mode on the original bytes.
        {Named(ENC_OTHER, "NO-SUCH-ENCODING-AT-ALL"),
         {
             {"<p>" UTF8_KANA, MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, ""},
         }},
    };
    for (const SForcedRows& table : tables) {
        SCOPED_TRACE(table.m_forced.m_strIconvName);
        CheckRows(table.m_rows.data(), table.m_rows.size(), &table.m_forced);
    }
}

TEST(EncodingDetect, EucJpByteStructure)
{
    struct SEucRow {
        std::string_view m_bytes;
        bool m_bLooksLike;
    };
    const SEucRow rows[] = {
        {""sv, false},
        {"<p>plain"sv, false},
        {EUC_KANA ""sv, true},
        {"\xA5\xA1\xA5\xF6"sv, true},                    // katakana bounds
        {"\xA5\xF7"sv, false},                           // the same row past the kana
        {EUC_KANJI ""sv, false},                         // kanji alone
        {EUC_KANJI "\x8E\xB1\x8F\xB0\xA1"sv, false},     // half-width and JIS X 0212 are no kana
        {"\x8F\xA4\xA2"sv, false},                       // a JIS X 0212 character, not a kana pair
        {"\x8F\xA4\xA2" EUC_KANA ""sv, true},
        {EUC_KANA "\x80"sv, false},                      // a byte outside every sequence
        {EUC_KANA "\xA4"sv, false},                      // cut at the end
        {EUC_KANA "\xA4" "A"sv, false},
        {EUC_KANA "\x8E\xE0"sv, false},
        {EUC_KANA "\x8F\xA1"sv, false},
        {SJIS_KANA ""sv, false},
        {"\xA4\xA2\0"sv, true},
    };
    for (const SEucRow& row : rows) {
        EXPECT_EQ(LooksLikeEucJp(reinterpret_cast<const unsigned char*>(row.m_bytes.data()), row.m_bytes.size()),
                  row.m_bLooksLike)
            << Escape(std::string(row.m_bytes));
    }
}

namespace {

// What the content test must decide for an undeclared page: the answer the
// count of the whole page gives, and the text the Unicode mode then reads.
SOutcome DecidedByFullCount(const std::string& page)
{
    uint64_t valid = 0;
    uint64_t invalid = 0;
    CountUtf8(reinterpret_cast<const unsigned char*>(page.data()), page.size(), valid, invalid);
    SOutcome outcome;
    if (valid >= 1 && invalid * 100 <= valid) {
        outcome.m_nMode = invalid == 0 ? MODE_UNICODE_SKIP : MODE_UNICODE_COPY;
        outcome.m_nSource = ENC_UTF8;
        AppendRepairedUtf8(reinterpret_cast<const unsigned char*>(page.data()), page.size(), outcome.m_text);
    } else {
        outcome.m_nMode = MODE_SJIS_ORIGINAL;
        outcome.m_nSource = ENC_SHIFT_JIS;
        outcome.m_text = page;
    }
    return outcome;
}

std::string Repeated(std::string_view unit, size_t count)
{
    std::string text;
    text.reserve(unit.size() * count);
    for (size_t i = 0; i < count; ++i)
        text += unit;
    return text;
}

// Shift_JIS kana between ASCII: count times two kana, four ill-formed bytes.
std::string SjisProse(size_t count)
{
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += i % 8 == 7 ? SJIS_KANA "<br>\r\n" : SJIS_KANA " ";
    return text;
}

struct SLongRow {
    const char* m_pszName;
    std::string m_page;
    EMode m_nMode;  // what the count of the whole page decides
};

void CheckLongRows(const std::vector<SLongRow>& rows)
{
    for (const SLongRow& row : rows) {
        const SOutcome expected = DecidedByFullCount(row.m_page);
        ASSERT_EQ(expected.m_nMode, row.m_nMode) << row.m_pszName << ": the row does not test what it says";
        const SOutcome outcome = Prepare(row.m_page, nullptr);
        EXPECT_EQ(outcome.m_nMode, expected.m_nMode) << row.m_pszName;
        EXPECT_EQ(outcome.m_nSource, expected.m_nSource) << row.m_pszName;
        EXPECT_TRUE(outcome.m_text == expected.m_text) << row.m_pszName;
    }
}

}  // namespace

// Pages the first blocks settle, and pages whose later bytes turn the answer round.
TEST(EncodingDetect, ContentDecidedEarlyOrLate)
{
    const std::string kana = UTF8_KANA;  // two well-formed sequences
    std::vector<SLongRow> rows;
    rows.push_back({"Shift_JIS throughout", "<p>" + SjisProse(100000), MODE_SJIS_ORIGINAL});
    rows.push_back({"UTF-8 throughout", "<p>" + Repeated(kana + " ", 100000), MODE_UNICODE_SKIP});
    // 2000 faults in the first 3 KiB, then 200,000 sequences: just enough.
    rows.push_back({"Shift_JIS first, UTF-8 later",
                    "<p>" + SjisProse(500) + Repeated(kana, 100000), MODE_UNICODE_COPY});
    rows.push_back({"Shift_JIS first, one fault too many",
                    "<p>" + SjisProse(500) + Repeated(kana, 100000) + "\x80", MODE_SJIS_ORIGINAL});
    // The same faults spread over the first three blocks among ASCII.
    rows.push_back({"Shift_JIS over three blocks, UTF-8 later",
                    "<p>" + Repeated(std::string(400, 'a') + SJIS_KANA, 500) + Repeated(kana, 100000),
                    MODE_UNICODE_COPY});
    rows.push_back({"UTF-8 first, Shift_JIS later",
                    "<p>" + Repeated(kana, 50000) + SjisProse(600), MODE_SJIS_ORIGINAL});
    // After the first block the rest can at most just make up for the
    // faults: it is all two-byte sequences. The test must not stop there.
    rows.push_back({"only the best rest passes",
                    Repeated("\x80", 1000) + Repeated("\xC2\x80", 100000), MODE_UNICODE_COPY});
    rows.push_back({"only the best rest passes, the block cut inside a sequence",
                    "a" + Repeated("\x80", 1000) + Repeated("\xC2\x80", 100000), MODE_UNICODE_COPY});
    rows.push_back({"even the best rest fails",
                    Repeated("\x80", 1001) + Repeated("\xC2\x80", 100000), MODE_SJIS_ORIGINAL});
    CheckLongRows(rows);
}

// Faults across the end of the first block at every offset, on pages that
// pass with not one fault to spare: a block boundary that split a unit
// would count one fault more and turn the answer.
TEST(EncodingDetect, ContentBlocksSplitBetweenUnits)
{
    const std::string_view faults[] = {
        "\x80\x80\x80\x80\x80\x80"sv,      // continuations alone
        "\xF0\x9F\x98\x80\x80\x80"sv,      // a four-byte sequence, then continuations
        "\xF0\x9F\x98" "a"sv,               // a cut four-byte sequence
        "\xE3\x81\xE3\x81\x82\xC2"sv,      // a cut sequence, a whole one, a cut one
        "\xED\xA0\x80\xF4\x90\x80\x80"sv,  // surrogate, above U+10FFFF
    };
    for (const std::string_view fault : faults) {
        std::vector<SLongRow> rows;
        for (size_t shift = 0; shift <= fault.size() + 1; ++shift) {
            std::string page = std::string(64 * 1024 - shift, 'a') + std::string(fault);
            uint64_t valid = 0;
            uint64_t invalid = 0;
            CountUtf8(reinterpret_cast<const unsigned char*>(page.data()), page.size(), valid, invalid);
            page += Repeated("\xE3\x81\x82", invalid * 100 - valid);
            rows.push_back({"passes just", page, MODE_UNICODE_COPY});
            rows.push_back({"fails just", page + "\xFF", MODE_SJIS_ORIGINAL});
        }
        SCOPED_TRACE(Escape(std::string(fault)));
        CheckLongRows(rows);
    }
}

namespace {

struct SStepRow {
    std::string m_bytes;
    EMode m_nMode;
    EEncodingKind m_nSource;
    EDetectStep m_nStep;
};

void CheckSteps(const SStepRow* rows, size_t count, const SEncoding* pForced)
{
    for (size_t i = 0; i < count; ++i) {
        const SStepRow& row = rows[i];
        SPreparedInput prepared;
        PrepareInput(reinterpret_cast<const unsigned char*>(row.m_bytes.data()), row.m_bytes.size(), pForced,
                     prepared);
        const SOutcome outcome = Prepare(row.m_bytes, pForced);
        EXPECT_EQ(outcome.m_nMode, row.m_nMode) << "row " << i << ": " << Escape(row.m_bytes);
        EXPECT_EQ(outcome.m_nSource, row.m_nSource) << "row " << i << ": " << Escape(row.m_bytes);
        EXPECT_STREQ(DetectStepName(prepared.m_nStep), DetectStepName(row.m_nStep))
            << "row " << i << ": " << Escape(row.m_bytes);
        // The ASCII page is read as it is: no copy, nothing passed over.
        if (row.m_nStep == DETECT_STEP_ASCII_HTML5) {
            EXPECT_FALSE(prepared.m_bReplaced) << "row " << i << ": " << Escape(row.m_bytes);
            EXPECT_EQ(prepared.m_nSkip, 0u) << "row " << i << ": " << Escape(row.m_bytes);
        }
    }
}

}  // namespace

// A page of ASCII alone under the HTML5 doctype is UTF-8 when nothing else
// decided: no mark, no declaration that holds, no byte of 0x80 or above.
TEST(EncodingDetect, AllAsciiUnderTheHtml5Doctype)
{
    const std::string longAscii = "<!DOCTYPE html><p>" + std::string(200000, 'a');
    const SStepRow rows[] = {
        {"<!DOCTYPE html><p>&eacute;&rsquo;&#x2014;", MODE_UNICODE_SKIP, ENC_UTF8, DETECT_STEP_ASCII_HTML5},
        {"\r\n<!-- x --><?xml version=\"1.0\"?><!doctype HTML><p>a", MODE_UNICODE_SKIP, ENC_UTF8,
         DETECT_STEP_ASCII_HTML5},
        {"<!DOCTYPE html SYSTEM 'about:legacy-compat'>", MODE_UNICODE_SKIP, ENC_UTF8, DETECT_STEP_ASCII_HTML5},
        {longAscii, MODE_UNICODE_SKIP, ENC_UTF8, DETECT_STEP_ASCII_HTML5},
        {Bytes("<!DOCTYPE html><p>a\0b"sv), MODE_UNICODE_SKIP, ENC_UTF8, DETECT_STEP_ASCII_HTML5},
        // A declaration that holds still decides.
        {"<!DOCTYPE html><meta charset=Shift_JIS><p>a", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS,
         DETECT_STEP_DECLARATION},
        {"<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><!DOCTYPE html><p>a", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS,
         DETECT_STEP_DECLARATION},
        {"<!DOCTYPE html><meta charset=utf-8><p>a", MODE_UNICODE_SKIP, ENC_UTF8, DETECT_STEP_DECLARATION},
        {"<!DOCTYPE html><meta charset=euc-jp><p>a", MODE_UNICODE_COPY, ENC_EUC_JP, DETECT_STEP_DECLARATION},
        {"<!DOCTYPE html><meta charset=windows-1252><p>a", MODE_UNICODE_COPY, ENC_WINDOWS_1252,
         DETECT_STEP_DECLARATION},
        // A label that names no encoding, or a declaration that does not hold, counts as none.
        {"<!DOCTYPE html><meta charset=no-such-thing><p>a", MODE_UNICODE_SKIP, ENC_UTF8, DETECT_STEP_ASCII_HTML5},
        {"<!DOCTYPE html><meta charset=utf-32><p>a", MODE_UNICODE_SKIP, ENC_UTF8, DETECT_STEP_ASCII_HTML5},
        {"<!DOCTYPE html><meta charset=ibm037><p>a", MODE_UNICODE_SKIP, ENC_UTF8, DETECT_STEP_ASCII_HTML5},
        // One byte of 0x80 or above anywhere leaves the page to the content steps.
        {"<!DOCTYPE html><p>caf\xE9", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, DETECT_STEP_FALLBACK},
        {longAscii + "\x80", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, DETECT_STEP_FALLBACK},
        {longAscii.substr(0, 100000) + "\xFF" + longAscii.substr(100000), MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS,
         DETECT_STEP_FALLBACK},
        {"<!DOCTYPE html><p>" UTF8_KANA, MODE_UNICODE_SKIP, ENC_UTF8, DETECT_STEP_UTF8},
        {"<!DOCTYPE html><p>" EUC_KANA, MODE_UNICODE_COPY, ENC_EUC_JP, DETECT_STEP_EUC_JP},
        {"<!DOCTYPE html><p>" SJIS_KANA, MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, DETECT_STEP_FALLBACK},
        // Without the HTML5 doctype an ASCII page stays in the Shift_JIS mode.
        {"<p>&eacute;", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, DETECT_STEP_FALLBACK},
        {"<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><p>a", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS,
         DETECT_STEP_FALLBACK},
        {"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\" "
         "\"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\"><p>a",
         MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, DETECT_STEP_FALLBACK},
        {std::string(1100, ' ') + "<!DOCTYPE html><p>a", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, DETECT_STEP_FALLBACK},
        {"", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, DETECT_STEP_FALLBACK},
        // A mark decides before it.
        {"\xEF\xBB\xBF<!DOCTYPE html><p>a", MODE_UNICODE_SKIP, ENC_UTF8, DETECT_STEP_MARK},
        {Bytes("\xFF\xFE<\0p\0>\0"sv), MODE_UNICODE_COPY, ENC_UTF16LE, DETECT_STEP_MARK},
    };
    CheckSteps(rows, std::size(rows), nullptr);
}

// A named encoding skips every step of detection, this one too.
TEST(EncodingDetect, NamedEncodingSkipsTheAsciiStep)
{
    const SEncoding sjis = Named(ENC_SHIFT_JIS, "CP932");
    const SEncoding latin = Named(ENC_WINDOWS_1252, "CP1252");
    const SStepRow sjisRows[] = {
        {"<!DOCTYPE html><p>&eacute;", MODE_SJIS_ORIGINAL, ENC_SHIFT_JIS, DETECT_STEP_NAMED},
    };
    const SStepRow latinRows[] = {
        {"<!DOCTYPE html><p>&eacute;", MODE_UNICODE_COPY, ENC_WINDOWS_1252, DETECT_STEP_NAMED},
    };
    CheckSteps(sjisRows, std::size(sjisRows), &sjis);
    CheckSteps(latinRows, std::size(latinRows), &latin);
}

// The charset of a page's transport decides after a byte-order mark and
// before the page's own declaration, read as a named encoding; the U+FFFD
// the decoding puts in are counted.
TEST(EncodingDetect, TransportCharsetComesAfterTheMarkAndBeforeTheDeclaration)
{
    SEncoding eucJp;
    ASSERT_TRUE(LookUpInputLabel("euc-jp", eucJp));
    SEncoding sjis;
    ASSERT_TRUE(LookUpInputLabel("shift_jis", sjis));
    struct SRow {
        std::string m_bytes;
        const SEncoding* m_pTransport;
        EDetectStep m_nStep;
        EEncodingKind m_nSource;
        uint64_t m_nReplaced;
    } rows[] = {
        // The page declares Shift_JIS; the transport says EUC-JP and wins.
        {"<meta charset=shift_jis><p>\xA4\xA2", &eucJp, DETECT_STEP_TRANSPORT, ENC_EUC_JP, 0},
        // A byte-order mark wins over the transport.
        {"\xEF\xBB\xBF<p>\xE3\x81\x82", &eucJp, DETECT_STEP_MARK, ENC_UTF8, 0},
        // Without a transport charset the declaration decides as before.
        {"<meta charset=shift_jis><p>\x82\xA0", nullptr, DETECT_STEP_DECLARATION, ENC_SHIFT_JIS, 0},
        // Bytes the transport's encoding refuses become U+FFFD, counted.
        {"<p>\xA4\xA2\xFF\xA4", &eucJp, DETECT_STEP_TRANSPORT, ENC_EUC_JP, 2},
        {"<p>\x82\xA0", &sjis, DETECT_STEP_TRANSPORT, ENC_SHIFT_JIS, 0},
    };
    for (const SRow& row : rows) {
        SPreparedInput prepared;
        PrepareInput(reinterpret_cast<const unsigned char*>(row.m_bytes.data()), row.m_bytes.size(), nullptr,
                     prepared, row.m_pTransport);
        EXPECT_STREQ(DetectStepName(prepared.m_nStep), DetectStepName(row.m_nStep)) << Escape(row.m_bytes);
        EXPECT_EQ(prepared.m_source.m_nKind, row.m_nSource) << Escape(row.m_bytes);
        EXPECT_EQ(prepared.m_nReplaced, row.m_nReplaced) << Escape(row.m_bytes);
    }
    // A repaired UTF-8 page counts its faults too.
    SPreparedInput prepared;
    std::string bad = "<p>";
    for (int i = 0; i < 100; ++i)
        bad += "\xE3\x81\x82";
    bad += " \xFF";
    PrepareInput(reinterpret_cast<const unsigned char*>(bad.data()), bad.size(), nullptr, prepared);
    EXPECT_EQ(prepared.m_nStep, DETECT_STEP_UTF8);
    EXPECT_TRUE(prepared.m_bReplaced);
    EXPECT_EQ(prepared.m_nReplaced, 1u);
}

TEST(EncodingLabels, StandardNames)
{
    struct {
        const char* m_pszLabel;
        const char* m_pszName;
    } rows[] = {{"sjis", "Shift_JIS"}, {"utf8", "UTF-8"}, {"latin1", "windows-1252"}, {"x-euc-jp", "EUC-JP"},
                {"utf-16be", "UTF-16BE"}, {"GBK", "GBK"}, {"ISO-2022-JP", "ISO-2022-JP"}};
    for (const auto& row : rows) {
        SEncoding encoding;
        ASSERT_TRUE(LookUpInputLabel(row.m_pszLabel, encoding)) << row.m_pszLabel;
        EXPECT_EQ(EncodingStandardName(encoding), row.m_pszName) << row.m_pszLabel;
    }
}
