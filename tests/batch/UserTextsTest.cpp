// The language of messages: which one the locale names, the table's two
// texts of each string, and the lines a console run writes under Japanese,
// English and C locales.

#include <gtest/gtest.h>
#include <iconv.h>
#include <locale.h>

#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "batch/ChildProcess.h"
#include "batch/StringTable.h"
#include "batch/UserTexts.h"

namespace {

// Comparing these words rather than the ELanguage values makes a failed EXPECT_STREQ show
// "Japanese" against "English". Every value other than Japanese reads as "English".
const char* LanguageName(ELanguage language)
{
    return language == ELanguage::Japanese ? "Japanese" : "English";
}

// Sets (or, with nullopt, unsets) one variable for the life of the object.
class CScopedVariable {
public:
    // Keeps the pointer `name` without copying it, so the name must outlive the object; the
    // callers pass string literals.
    CScopedVariable(const char* name, const std::optional<std::string>& value) : m_pszName(name)
    {
        // The old value is copied before the variable is changed, because setenv and unsetenv may
        // invalidate the pointer that getenv returned.
        if (const char* old = std::getenv(name))
            m_strSaved = old;
        // An empty string is not the same as nullopt here: "" leaves the variable set but empty,
        // nullopt removes it. The locale tests need both states.
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    // Puts back the exact earlier state: a variable that was unset is removed again, not left
    // behind as an empty one.
    ~CScopedVariable()
    {
        if (m_strSaved)
            setenv(m_pszName, m_strSaved->c_str(), 1);
        else
            unsetenv(m_pszName);
    }

private:
    const char* m_pszName;
    // Stays nullopt when the variable did not exist at construction, which tells the destructor to
    // unset it.
    std::optional<std::string> m_strSaved;
};

// Whether the system has the locale `name`.
bool HasLocale(const char* name)
{
    // Builds a separate locale object, so the locale of the test process stays as it is. A null
    // result means that the name could not be loaded for all categories.
    locale_t locale = newlocale(LC_ALL_MASK, name, nullptr);
    if (!locale)
        return false;
    freelocale(locale);
    return true;
}

// UTF-8 text in Shift_JIS, converted here apart from the program's own code.
std::string InShiftJis(const std::string& text)
{
    // iconv_open takes the target encoding first and the source second.
    iconv_t cd = iconv_open("SHIFT_JIS", "UTF-8");
    EXPECT_NE(cd, reinterpret_cast<iconv_t>(-1));
    // Shift_JIS needs at most two bytes for a character and UTF-8 at least one, so twice the input
    // length always has room and iconv cannot stop for lack of output space.
    std::string result(text.size() * 2 + 8, '\0');
    // iconv takes a pointer to non-const char for its input although it only reads the text, hence
    // the cast.
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* out = result.data();
    size_t outLeft = result.size();
    EXPECT_NE(iconv(cd, &in, &inLeft, &out, &outLeft), static_cast<size_t>(-1));
    iconv_close(cd);
    // outLeft is the part of the buffer iconv did not use. For "件変換", 9 bytes of UTF-8, the buffer
    // has 26 bytes, 6 are written, outLeft is 20 and the result is cut to 6.
    result.resize(result.size() - outLeft);
    return result;
}

// The printf conversions of a format, in order ("%s", "%llu", ...).
std::vector<std::string> Conversions(const std::string& format)
{
    std::vector<std::string> conversions;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        // Skips flags, width, precision and length letters up to the letter that ends the
        // conversion: "%llu" passes both l and stops at u. The search starts after the first %, so
        // "%%" comes out as one entry, and "%.1f%%" gives "%.1f" and "%%".
        size_t end = format.find_first_of("sdiufxXc%", i + 1);
        // A % with no ending letter after it takes the rest of the string as its entry, which also
        // ends the loop.
        if (end == std::string::npos)
            end = format.size() - 1;
        conversions.push_back(format.substr(i, end - i + 1));
        // Continuing after the ending letter keeps the second % of "%%" from being read as the
        // start of another conversion.
        i = end;
    }
    return conversions;
}

// The list is kept by hand. A new string id is checked for its two texts and matching arguments
// only once it is added here.
const unsigned ALL_STRINGS[] = {IDS_ABOUTBOX,          IDS_OVERWRITE,         IDS_REGISTRY_KEY,
                                IDS_CANNOT_OPEN,       IDS_SELECT_FOLDER,     IDS_TOO_MANY_FILES,
                                IDS_CANNOT_WRITE,      IDS_CANNOT_START,      IDS_UNKNOWN_INPUT_ENCODING,
                                IDS_UNKNOWN_OUTPUT_ENCODING, IDS_OUTSIDE_MIRROR_ROOT, IDS_SUMMARY,
                                IDS_STOPPED,           IDS_CANNOT_READ_STDIN, IDS_CANNOT_WRITE_STDOUT,
                                IDS_STDOUT_WRITE_FAILED, IDS_PROGRESS,
                                IDS_CLOSE, IDS_DROP_HINT, IDS_DROP_HERE, IDS_READY, IDS_CONVERTING, IDS_DONE,
                                IDS_PAGE_WIDTH, IDS_CHARACTERS, IDS_SCRIPT, IDS_COMMENT, IDS_SAME_FOLDER,
                                IDS_SAVE_FOLDER, IDS_BROWSE, IDS_RENAME_SAVE, IDS_OPTION_GROUP, IDS_LAYOUT,
                                IDS_LAYOUT_AUTO, IDS_LAYOUT_CLASSIC, IDS_RUBY, IDS_RUBY_BASE, IDS_RUBY_PAREN,
                                IDS_INPUT_ENCODING, IDS_OUTPUT_ENCODING, IDS_LINE_ENDS, IDS_JOBS, IDS_AUTOMATIC,
                                IDS_MENU_CLOSE, IDS_ABOUT_TITLE, IDS_ABOUT_NOTICE, IDS_OK, IDS_CANCEL,
                                IDS_OVERWRITE_ALL, IDS_SKIP_ALL, IDS_STOP, IDS_PAGE_WIDTH_RANGE, IDS_RESULT,
                                IDS_RESULT_STOPPED, IDS_RESULT_SKIPPED, IDS_RESULT_FAILED,
                                IDS_RESULT_NOT_CONVERTED, IDS_FIRST_MESSAGE, IDS_FIRST_MESSAGE_MORE,
                                IDS_NO_SAVE_FOLDER, IDS_CREATE_FOLDER, IDS_CREATE, IDS_CANNOT_CREATE_FOLDER,
                                IDS_FOLDER_NOT_WRITABLE, IDS_LAYOUT_TIP, IDS_HIDDEN, IDS_HIDDEN_DROP,
                                IDS_HIDDEN_KEEP, IDS_HIDDEN_TIP};

// Whether UTF-8 `text` holds a half-width katakana (U+FF61 to U+FF9F: EF BD A1
// to EF BE 9F).
bool HasHalfWidthKana(const std::string& text)
{
    // Written as i + 2 < size() rather than i < size() - 2, because the unsigned subtraction would
    // wrap for texts shorter than two bytes.
    for (size_t i = 0; i + 2 < text.size(); ++i) {
        // Where plain char is signed, the byte EF would be negative and never equal 0xEF, so the
        // bytes are compared as unsigned.
        const auto b0 = static_cast<unsigned char>(text[i]);
        const auto b1 = static_cast<unsigned char>(text[i + 1]);
        const auto b2 = static_cast<unsigned char>(text[i + 2]);
        // One bound for each second byte is enough, since continuation bytes run from 80 to BF.
        // "ｱ" (EF BD B1) matches, while the full-width "！" (EF BC 81) does not. EF can only be a
        // lead byte, so valid text gives no match from the middle of a character.
        if (b0 == 0xEF && ((b1 == 0xBD && b2 >= 0xA1) || (b1 == 0xBE && b2 <= 0x9F)))
            return true;
    }
    return false;
}

}  // namespace

// The language must be exactly "ja", followed by the end of the name or by one of "_", "." and
// "@". "jam" and "j" guard against a bare prefix comparison, and a null or empty name must give
// English.
TEST(UserTexts, LanguageOfALocaleName)
{
    const struct {
        const char* name;
        ELanguage language;
    } rows[] = {
        {"ja_JP.UTF-8", ELanguage::Japanese}, {"ja_JP.utf8", ELanguage::Japanese},
        {"ja_JP.SJIS", ELanguage::Japanese},  {"ja_JP.eucJP", ELanguage::Japanese},
        {"ja_JP", ELanguage::Japanese},       {"ja", ELanguage::Japanese},
        {"ja.UTF-8", ELanguage::Japanese},    {"ja@x", ELanguage::Japanese},
        {"C", ELanguage::English},            {"POSIX", ELanguage::English},
        {"C.UTF-8", ELanguage::English},      {"en_US.UTF-8", ELanguage::English},
        {"de_DE", ELanguage::English},        {"jam", ELanguage::English},
        {"j", ELanguage::English},            {"", ELanguage::English},
        {nullptr, ELanguage::English},
    };
    for (const auto& row : rows)
        EXPECT_STREQ(LanguageName(LanguageOfLocaleName(row.name)), LanguageName(row.language))
            << (row.name ? row.name : "(null)");
}

// The first variable that is set and not empty decides alone, even when it names no Japanese
// locale: LC_ALL=C beats Japanese in both others. An empty one counts as unset, so LC_ALL="" hands
// the choice on to LC_MESSAGES.
TEST(UserTexts, LcAllThenLcMessagesThenLang)
{
    using V = std::optional<std::string>;
    const struct {
        V all, messages, lang;
        ELanguage language;
    } rows[] = {
        {"ja_JP.UTF-8", "C", "C", ELanguage::Japanese},
        {"C", "ja_JP.UTF-8", "ja_JP.UTF-8", ELanguage::English},
        {"", "ja_JP.UTF-8", "C", ELanguage::Japanese},
        {std::nullopt, "en_US.UTF-8", "ja_JP.UTF-8", ELanguage::English},
        {std::nullopt, "", "ja_JP.UTF-8", ELanguage::Japanese},
        {std::nullopt, std::nullopt, "ja_JP.SJIS", ELanguage::Japanese},
        {std::nullopt, std::nullopt, "en_US.UTF-8", ELanguage::English},
        {std::nullopt, std::nullopt, std::nullopt, ELanguage::English},
    };
    for (const auto& row : rows) {
        // All three variables are set or removed for each row, so nothing from the tester's own
        // environment shows through, and they are restored at the end of each pass. UserLanguage
        // has to read the environment on every call; an answer remembered from the first row would
        // fail the second.
        CScopedVariable all("LC_ALL", row.all), messages("LC_MESSAGES", row.messages), lang("LANG", row.lang);
        EXPECT_STREQ(LanguageName(UserLanguage()), LanguageName(row.language))
            << row.all.value_or("-") << " " << row.messages.value_or("-") << " " << row.lang.value_or("-");
    }
}

TEST(UserTexts, EveryStringHasBothTextsWithTheSameArguments)
{
    for (unsigned id : ALL_STRINGS) {
        const std::string japanese = LoadResString(id, ELanguage::Japanese);
        const std::string english = LoadResString(id, ELanguage::English);
        EXPECT_FALSE(japanese.empty()) << id;
        EXPECT_FALSE(english.empty()) << id;
        // Both texts are formatted with the same arguments, so their conversions must agree in
        // kind and in order. A translation that swaps a "%s" and a "%d" would read the wrong
        // argument.
        EXPECT_EQ(Conversions(japanese), Conversions(english)) << id;
        // English is also what the C and POSIX locales get, so its texts must stay within ASCII.
        for (char c : english)
            EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << id << ": " << english;
        // The dialog's texts are the Japanese ones, in full-width kana.
        EXPECT_EQ(LoadResString(id), japanese) << id;
        EXPECT_FALSE(HasHalfWidthKana(japanese)) << id << ": " << japanese;
    }
    EXPECT_EQ(LoadResString(IDS_REGISTRY_KEY, ELanguage::English), "Kestrova");
    // An id that is not in the table gives an empty string.
    EXPECT_EQ(LoadResString(999, ELanguage::English), "");
}

namespace {

// A console run under one locale and the lines it must write.
struct SMessageRow {
    // Also becomes the last part of the test's name, so it must be unique and made of characters
    // GoogleTest accepts there. ConsoleLines compares it for one row as well.
    const char* name;
    std::vector<std::string> env;       // variables of the run (a bare name removes it)
    // If one of them is missing on the machine, the row is skipped rather than failed.
    std::vector<const char*> locales;   // the locales the row needs
    bool bJapanese;                     // Japanese texts, or English ones
    // Read only when bJapanese is set.
    bool bShiftJis;                     // the Japanese in Shift_JIS
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// SMessageRow. Without it, a failure would print the row as raw bytes.
void PrintTo(const SMessageRow& row, std::ostream* out)
{
    *out << row.name;
}

class MessageLanguage : public CChildFolderTest, public ::testing::WithParamInterface<SMessageRow> {};

// Rows that test LC_MESSAGES or LANG remove LC_ALL by its bare name, since an inherited LC_ALL
// would outrank them. The mixed rows take the language from LC_MESSAGES and the character set from
// LANG: Japanese appears on C.UTF-8 but gives way to English on C.
const SMessageRow MESSAGE_ROWS[] = {
    {"JapaneseUtf8", {"LC_ALL=ja_JP.UTF-8"}, {"ja_JP.UTF-8"}, true, false},
    {"JapaneseShiftJis", {"LC_ALL=ja_JP.SJIS"}, {"ja_JP.SJIS"}, true, true},
    {"C", {"LC_ALL=C"}, {}, false, false},
    {"Posix", {"LC_ALL=POSIX"}, {}, false, false},
    {"EnglishUtf8", {"LC_ALL=en_US.UTF-8"}, {"en_US.UTF-8"}, false, false},
    {"LangAlone", {"LC_ALL", "LC_MESSAGES", "LANG=ja_JP.UTF-8"}, {"ja_JP.UTF-8"}, true, false},
    {"MessagesBeforeLang", {"LC_ALL", "LC_MESSAGES=C", "LANG=ja_JP.UTF-8"}, {"ja_JP.UTF-8"}, false, false},
    {"JapaneseMessagesOnUtf8", {"LC_ALL", "LC_MESSAGES=ja_JP.UTF-8", "LANG=C.UTF-8"}, {"ja_JP.UTF-8"}, true, false},
    // Japanese messages on an ASCII terminal: English ones.
    {"JapaneseMessagesOnC", {"LC_ALL", "LC_MESSAGES=ja_JP.UTF-8", "LANG=C"}, {"ja_JP.UTF-8"}, false, false},
    // A Japanese locale the system lacks leaves the C locale.
    {"JapaneseNotOnTheSystem", {"LC_ALL=ja_ZZ.UTF-8"}, {}, false, false},
};

}  // namespace

TEST_P(MessageLanguage, ConsoleLines)
{
    const SMessageRow& row = GetParam();
    // GTEST_SKIP returns from the whole test body, not just from the loop, so the first missing
    // locale ends the row.
    for (const char* locale : row.locales) {
        if (!HasLocale(locale))
            GTEST_SKIP() << "no " << locale << " locale on this machine";
    }
    // This row is the reverse of the others: it only means something where its locale is absent.
    if (std::string(row.name) == "JapaneseNotOnTheSystem" && HasLocale("ja_ZZ.UTF-8"))
        GTEST_SKIP() << "this machine has a ja_ZZ.UTF-8 locale";
    WriteFileBytes(Work("a.html"), "a");
    WriteFileBytes(Work("taken.html"), "t");
    WriteFileBytes(Work("taken.txt"), "old");

    // One input for each outcome: missing.html fails, taken.html is skipped because taken.txt
    // exists, and a.html is converted. With one job, the expected text can list them in the order
    // given.
    CChildSetup setup = Setup({"--console", "--summary", "--jobs", "1", "missing.html", "taken.html", "a.html"});
    setup.m_env = row.env;
    CChildProcess child(setup);
    // The status is 1 although a.html was converted.
    EXPECT_EQ(child.Wait(), 1);

    std::string lines, summary, end;
    if (row.bJapanese) {
        lines = "ファイル \"missing.html\" が開けません。\ntaken.html\n"
                "ファイル \"taken.txt\" が存在します。\n上書きしてよろしいですか?\n";
        summary = "1 件変換、1 件スキップ、1 件失敗 (";
        end = " 秒)\n";
        // The child writes in its locale's character set, so the expected pieces are converted
        // before comparing. The ASCII parts, such as the file names, are the same bytes in both
        // encodings.
        if (row.bShiftJis) {
            lines = InShiftJis(lines);
            summary = InShiftJis(summary);
            end = InShiftJis(end);
        }
    } else {
        lines = "Cannot open file \"missing.html\".\ntaken.html\n"
                "File \"taken.txt\" already exists.\nOverwrite it?\n";
        summary = "1 converted, 1 skipped, 1 failed in ";
        end = " s\n";
    }
    // "Converting..." and "Done." are expected in English under every locale.
    const std::string begin = "Converting...\nmissing.html\n" + lines + "a.html\nDone.\n" + summary;
    const std::string err = child.Err();
    // Must be an ASSERT: with a shorter output, the size subtractions below would wrap and substr
    // would throw.
    ASSERT_GE(err.size(), begin.size() + end.size()) << Escaped(err);
    EXPECT_EQ(Escaped(err.substr(0, begin.size())), Escaped(begin));
    EXPECT_EQ(Escaped(err.substr(err.size() - end.size())), Escaped(end));
    // Between them, the seconds alone.
    const std::string seconds = err.substr(begin.size(), err.size() - begin.size() - end.size());
    // The time differs from run to run, so only its characters are checked. The comma allows for
    // locales that use it as the decimal sign.
    EXPECT_EQ(seconds.find_first_not_of("0123456789.,"), std::string::npos) << Escaped(err);
    EXPECT_TRUE(FileExists(Work("a.txt")));
    EXPECT_EQ(ReadFileBytes(Work("taken.txt")), "old");
}

// The name function gives tests such as Locales/MessageLanguage.ConsoleLines/JapaneseUtf8, so one
// locale can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Locales, MessageLanguage, ::testing::ValuesIn(MESSAGE_ROWS),
                         [](const ::testing::TestParamInfo<SMessageRow>& info) { return info.param.name; });

namespace {

class JapaneseTerminal : public CChildFolderTest {};

}  // namespace

TEST_F(JapaneseTerminal, ProgressLineAndSummary)
{
    const struct {
        const char* locale;
        bool bShiftJis;
    } rows[] = {{"ja_JP.UTF-8", false}, {"ja_JP.SJIS", true}};
    for (const auto& row : rows) {
        if (!HasLocale(row.locale)) {
            // A missing locale only drops its own row; GTEST_SKIP would also give up the row after
            // it.
            std::cout << "no " << row.locale << " locale on this machine: its row is left out\n";
            continue;
        }
        WriteFileBytes(Work("a.html"), "a");
        // The folder is shared by both rows. The output of the first would otherwise make the
        // second meet an existing a.txt instead of converting afresh.
        std::remove(Work("a.txt").c_str());
        CChildSetup setup = Setup({"--console", "a.html"});
        setup.m_env = {std::string("LC_ALL=") + row.locale};
        // The progress line is expected with standard error on a terminal; ConsoleLines, which
        // leaves this unset, expects plain lines instead.
        setup.m_bErrorTerminal = true;
        CChildProcess child(setup);
        EXPECT_EQ(child.Wait(), 0);
        // "\r" goes back to the start of the line and "\x1b[K" clears it, so each state is drawn
        // over the last. Before any file is done the remaining time is unknown and shows as
        // "-:--".
        std::string first = "\r\x1b[K0/1 ファイル  0%  0.0 MB/s  残り -:--";
        std::string summary = "\r\x1b[K1 件変換、0 件スキップ、0 件失敗 (";
        if (row.bShiftJis) {
            first = InShiftJis(first);
            summary = InShiftJis(summary);
        }
        const std::string err = child.Err();
        // rfind with position 0 can match only at the very start, so this tests that the output
        // begins with the progress line.
        EXPECT_EQ(err.rfind(first, 0), 0u) << row.locale << ": " << Escaped(err);
        // The summary is searched for anywhere, because the number of progress redraws before it
        // is not fixed.
        EXPECT_NE(err.find(summary), std::string::npos) << row.locale << ": " << Escaped(err);
    }
}

namespace {

class FilterMessages : public CChildFolderTest {};

}  // namespace

TEST_F(FilterMessages, InEachLanguage)
{
    // How the filter's standard streams are spoilt, by the shell that starts it.
    const struct {
        // /dev/full opens normally but fails every write for lack of space, ">&-" starts the
        // program with standard output closed, and "<&-" with standard input closed. That is why
        // writing has two different messages.
        const char* redirection;
        const char* english;
        const char* japanese;
    } cases[] = {
        {">/dev/full", "pelto: writing to the standard output failed", "pelto: 標準出力への書き込みに失敗しました。"},
        {">&-", "pelto: cannot write to the standard output", "pelto: 標準出力に書き込めません。"},
        {"<&-", "pelto: cannot read the standard input", "pelto: 標準入力を読み込めません。"},
    };
    const struct {
        const char* locale;
        bool bJapanese;
        bool bShiftJis;
    } locales[] = {{"C", false, false}, {"en_US.UTF-8", false, false}, {"ja_JP.UTF-8", true, false},
                   {"ja_JP.SJIS", true, true}};
    for (const auto& locale : locales) {
        if (!HasLocale(locale.locale)) {
            std::cout << "no " << locale.locale << " locale on this machine: its rows are left out\n";
            continue;
        }
        for (const auto& row : cases) {
            // With sh -c, the argument after the command string becomes $0, so the program's path
            // needs no quoting inside the command. exec replaces the shell with the program, so
            // Wait sees the program's own exit status.
            CChildSetup setup = Setup({"-c", std::string("exec \"$0\" - ") + row.redirection, PELTO_BINARY});
            setup.m_strProgram = "/bin/sh";
            setup.m_strInput = "<p>a";
            setup.m_env = {std::string("LC_ALL=") + locale.locale};
            CChildProcess child(setup);
            EXPECT_EQ(child.Wait(), 1) << locale.locale << " " << row.redirection;
            std::string expected = std::string(locale.bJapanese ? row.japanese : row.english) + "\n";
            if (locale.bShiftJis)
                expected = InShiftJis(expected);
            // The whole of standard error is compared, so any additional line fails the case.
            EXPECT_EQ(Escaped(child.Err()), Escaped(expected)) << locale.locale << " " << row.redirection;
        }
    }
}
