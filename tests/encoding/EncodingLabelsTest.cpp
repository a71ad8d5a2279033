// The encoding labels as tables: the shape of a label, each family of the
// table in both directions, and labels only the system converter knows.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "common/TestBytes.h"
#include "encoding/EncodingLabels.h"

using namespace std::string_literals;

namespace {

std::string Upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

// What a look-up gave: "false", or the kind's number and the iconv name.
std::string Describe(bool bFound, const SEncoding& encoding)
{
    if (!bFound)
        return "false";
    return std::to_string(encoding.m_nKind) + " " + encoding.m_strIconvName;
}

std::string LookUpInput(const std::string& label)
{
    SEncoding encoding;
    const bool bFound = LookUpInputLabel(label, encoding);
    return Describe(bFound, encoding);
}

std::string LookUpOutput(const std::string& label)
{
    SEncoding encoding;
    const bool bFound = LookUpOutputLabel(label, encoding);
    return Describe(bFound, encoding);
}

std::string Expect(EEncodingKind kind, const std::string& iconvName)
{
    return Describe(true, SEncoding{kind, iconvName});
}

}  // namespace

TEST(LabelShapeTable, EveryRow)
{
    struct SRow {
        std::string m_strLabel;
        const char* m_pszName;  // what is left after trimming; null: no label
    };
    const std::string forty(40, 'a');
    const SRow rows[] = {
        {"utf-8", "utf-8"},
        {" \t\n\f\rShift_JIS \r\n", "Shift_JIS"},          // the five whitespace bytes
        {"a.b_c-d:9", "a.b_c-d:9"},                        // every punctuation allowed
        {forty, forty.c_str()},                            // the longest
        {forty + "a", nullptr},
        {"  " + forty + "\t", forty.c_str()},              // the length counts after trimming
        {"", nullptr},
        {" \t\r\n", nullptr},                              // whitespace alone
        {"shift_jis/", nullptr},
        {"utf-8//TRANSLIT", nullptr},
        {"utf-8,x", nullptr},
        {"utf 8", nullptr},                                // whitespace inside
        {"\vutf-8", nullptr},                              // vertical tab is not trimmed
        {"utf\0-8"s, nullptr},
        {"utf-8\x80", nullptr},
        {"\xe3\x81\x82", nullptr},
    };
    for (const SRow& row : rows) {
        std::string_view name = "unchanged";
        const bool bLabel = TrimLabel(row.m_strLabel, name);
        EXPECT_EQ(bLabel, row.m_pszName != nullptr) << "label: " << Escape(row.m_strLabel);
        if (bLabel && row.m_pszName) {
            EXPECT_EQ(name, row.m_pszName) << "label: " << Escape(row.m_strLabel);
        }
    }
}

// Every label of a family, as written, in upper case and surrounded by
// whitespace, gives the family's encoding in each direction.
TEST(LabelFamilyTable, EveryLabel)
{
    struct SFamily {
        std::vector<std::string> m_labels;
        std::string m_strInput;
        std::string m_strOutput;
    };
    const std::string SJIS = Expect(ENC_SHIFT_JIS, "CP932");
    const std::string UTF8 = Expect(ENC_UTF8, "UTF-8");
    const std::string LATIN = Expect(ENC_WINDOWS_1252, "CP1252");
    const std::string ASCII = Expect(ENC_ASCII, "ASCII");
    const std::string LE = Expect(ENC_UTF16LE, "UTF-16LE");
    const std::string BE = Expect(ENC_UTF16BE, "UTF-16BE");
    const std::string EUC = Expect(ENC_EUC_JP, "EUC-JP-MS");
    const SFamily families[] = {
        {{"shift_jis", "shift-jis", "sjis", "x-sjis", "ms_kanji", "csshiftjis", "windows-31j", "ms932", "cp932"},
         SJIS, SJIS},
        {{"utf-8", "utf8", "unicode-1-1-utf-8", "unicode11utf8", "unicode20utf8", "x-unicode20utf8"}, UTF8, UTF8},
        {{"cp1252", "cp819", "csisolatin1", "ibm819", "iso-8859-1", "iso-ir-100", "iso8859-1", "iso88591",
          "iso_8859-1", "iso_8859-1:1987", "l1", "latin1", "windows-1252", "x-cp1252"},
         LATIN, LATIN},
        {{"ansi_x3.4-1968", "ascii", "us-ascii"}, LATIN, ASCII},  // ASCII only when writing
        {{"utf-16", "utf-16le", "utf16", "utf16le", "ucs-2", "unicode", "csunicode", "iso-10646-ucs-2",
          "unicodefeff"},
         LE, LE},
        {{"utf-16be", "utf16be", "unicodefffe"}, BE, BE},
        {{"euc-jp", "x-euc-jp", "cseucpkdfmtjapanese"}, EUC, EUC},
    };
    for (const SFamily& family : families) {
        for (const std::string& label : family.m_labels) {
            for (const std::string& written : {label, Upper(label), " \t" + label + "\r\n\f"}) {
                EXPECT_EQ(LookUpInput(written), family.m_strInput) << "label: " << Escape(written);
                EXPECT_EQ(LookUpOutput(written), family.m_strOutput) << "label: " << Escape(written);
            }
        }
    }
}

// Labels outside the table: the system converter decides, and the trimmed
// label as written becomes the iconv name.
TEST(LabelOtherTable, EveryRow)
{
    struct SRow {
        std::string m_strLabel;
        std::string m_strExpected;  // both directions
    };
    const SRow rows[] = {
        {"ISO-2022-JP", Expect(ENC_OTHER, "ISO-2022-JP")},
        {" GBK\t", Expect(ENC_OTHER, "GBK")},
        {"big5", Expect(ENC_OTHER, "big5")},
        {"EUC-JP-MS", Expect(ENC_OTHER, "EUC-JP-MS")},     // the iconv name, not a label of the table
        {"x-no-such-encoding", "false"},
        {"x-user-defined", "false"},
        {"shift_jis/", "false"},
        {"utf-8//TRANSLIT", "false"},                       // iconv would take it; the shape does not
        {"GBK//IGNORE", "false"},
        {"", "false"},
        {" ", "false"},
    };
    for (const SRow& row : rows) {
        EXPECT_EQ(LookUpInput(row.m_strLabel), row.m_strExpected) << "label: " << Escape(row.m_strLabel);
        EXPECT_EQ(LookUpOutput(row.m_strLabel), row.m_strExpected) << "label: " << Escape(row.m_strLabel);
    }
}

TEST(LabelLookUp, RefusedLabelLeavesTheEncodingAlone)
{
    for (const std::string label : {"x-no-such-encoding", "", "shift_jis/"}) {
        SEncoding input{ENC_UTF8, "UTF-8"};
        SEncoding output{ENC_EUC_JP, "EUC-JP-MS"};
        EXPECT_FALSE(LookUpInputLabel(label, input));
        EXPECT_FALSE(LookUpOutputLabel(label, output));
        EXPECT_EQ(Describe(true, input), Expect(ENC_UTF8, "UTF-8")) << "label: " << label;
        EXPECT_EQ(Describe(true, output), Expect(ENC_EUC_JP, "EUC-JP-MS")) << "label: " << label;
    }
}

// Threads looking labels up at once get what one thread alone gets.
TEST(LabelLookUp, SeveralThreadsAtOnce)
{
    const std::vector<std::string> labels = {"Shift_JIS", "ascii", "utf-16be", "GBK", "x-no-such-encoding",
                                             " euc-jp ", "big5", "l1"};
    std::vector<std::string> alone;
    for (const std::string& label : labels)
        alone.push_back(LookUpInput(label) + "/" + LookUpOutput(label));

    std::vector<std::vector<std::string>> results(6);
    std::vector<std::thread> threads;
    for (std::vector<std::string>& result : results) {
        threads.emplace_back([&labels, &result] {
            for (int round = 0; round < 50; ++round) {
                for (const std::string& label : labels)
                    result.push_back(LookUpInput(label) + "/" + LookUpOutput(label));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (const std::vector<std::string>& result : results) {
        ASSERT_EQ(result.size(), labels.size() * 50);
        for (size_t i = 0; i < result.size(); ++i)
            EXPECT_EQ(result[i], alone[i % labels.size()]) << "label: " << labels[i % labels.size()];
    }
}
