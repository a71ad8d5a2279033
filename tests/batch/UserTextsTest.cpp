// The language of messages: which one the locale names, and the table's two
// texts of each string.

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "batch/StringTable.h"
#include "batch/UserTexts.h"

namespace {

const char* LanguageName(ELanguage language)
{
    return language == ELanguage::Japanese ? "Japanese" : "English";
}

// Sets (or, with nullopt, unsets) one variable for the life of the object.
class CScopedVariable {
public:
    CScopedVariable(const char* name, const std::optional<std::string>& value) : m_pszName(name)
    {
        if (const char* old = std::getenv(name))
            m_strSaved = old;
        if (value)
            setenv(name, value->c_str(), 1);
        else
            unsetenv(name);
    }
    ~CScopedVariable()
    {
        if (m_strSaved)
            setenv(m_pszName, m_strSaved->c_str(), 1);
        else
            unsetenv(m_pszName);
    }

private:
    const char* m_pszName;
    std::optional<std::string> m_strSaved;
};

// The printf conversions of a format, in order ("%s", "%llu", ...).
std::vector<std::string> Conversions(const std::string& format)
{
    std::vector<std::string> conversions;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%')
            continue;
        size_t end = format.find_first_of("sdiufxXc%", i + 1);
        if (end == std::string::npos)
            end = format.size() - 1;
        conversions.push_back(format.substr(i, end - i + 1));
        i = end;
    }
    return conversions;
}

const unsigned ALL_STRINGS[] = {IDS_ABOUTBOX,          IDS_OVERWRITE,         IDS_REGISTRY_KEY,
                                IDS_CANNOT_OPEN,       IDS_SELECT_FOLDER,     IDS_TOO_MANY_FILES,
                                IDS_CANNOT_WRITE,      IDS_CANNOT_START,      IDS_UNKNOWN_INPUT_ENCODING,
                                IDS_UNKNOWN_OUTPUT_ENCODING, IDS_OUTSIDE_MIRROR_ROOT, IDS_SUMMARY,
                                IDS_STOPPED,           IDS_CANNOT_READ_STDIN, IDS_CANNOT_WRITE_STDOUT,
                                IDS_STDOUT_WRITE_FAILED};

}  // namespace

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
        EXPECT_EQ(Conversions(japanese), Conversions(english)) << id;
        for (char c : english)
            EXPECT_TRUE(static_cast<unsigned char>(c) < 0x80) << id << ": " << english;
        // The dialog's texts are the Japanese ones.
        EXPECT_EQ(LoadResString(id), japanese) << id;
    }
    EXPECT_EQ(LoadResString(IDS_REGISTRY_KEY, ELanguage::English), "Kestrova");
    EXPECT_EQ(LoadResString(999, ELanguage::English), "");
}
