// Each option whose value is one of a few words, and each yes/no one, walked
// from its row: every word is taken on the command line in both forms and in
// any case, lands in the member the row names and in no other, and any other
// word is refused; a yes/no option sets its member and no other.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/CommandLine.h"
#include "batch/OptionWords.h"

namespace {

bool Parse(std::vector<std::string> args, CCommandLine& result, std::string& error)
{
    args.insert(args.begin(), "pelto");
    std::vector<char*> argv;
    for (std::string& arg : args)
        argv.push_back(arg.data());
    return ParseCommandLine(static_cast<int>(argv.size()), argv.data(), result, error);
}

std::string Upper(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return text;
}

// The options after the overrides are put into the defaults, with the
// member of `option` put back to its default: what the word changed beyond
// its own member shows as a difference from the defaults.
COptions OthersAfter(const CWordOption& option, const CCommandLine& line)
{
    COptions options;
    line.m_overrides.Apply(options);
    SetWordValue(option, options, WordValue(option, COptions()));
    return options;
}

// Every member of the options, one by one.
bool SameOptions(const COptions& a, const COptions& b)
{
    return a.m_nPageWidth == b.m_nPageWidth && a.m_bScriptString == b.m_bScriptString &&
           a.m_bComment == b.m_bComment && a.m_bSameFolder == b.m_bSameFolder &&
           a.m_strSaveFolder == b.m_strSaveFolder && a.m_bRenameSave == b.m_bRenameSave &&
           a.m_strEncoding == b.m_strEncoding && a.m_strOutputEncoding == b.m_strOutputEncoding &&
           a.m_bLfLineEnds == b.m_bLfLineEnds && a.m_nJobs == b.m_nJobs &&
           a.m_strMirrorRoot == b.m_strMirrorRoot && a.m_bSync == b.m_bSync &&
           a.m_bOverwrite == b.m_bOverwrite && a.m_nLayout == b.m_nLayout && a.m_nRuby == b.m_nRuby &&
           a.m_bKeepHidden == b.m_bKeepHidden && a.m_nImages == b.m_nImages && a.m_nLinks == b.m_nLinks &&
           a.m_nFormat == b.m_nFormat && a.m_nContent == b.m_nContent;
}

}  // namespace

TEST(WordOptions, EveryWordOfEveryRowIsTakenIntoItsOwnMember)
{
    ASSERT_GT(WORD_OPTION_COUNT, 0u);
    for (size_t i = 0; i < WORD_OPTION_COUNT; ++i) {
        const CWordOption& option = WORD_OPTIONS[i];
        const std::string name = option.m_pszName;
        ASSERT_NE(FindOption(name), nullptr) << name;
        for (size_t w = 0; w < option.m_nChoices; ++w) {
            const CWordChoice& choice = option.m_pChoices[w];
            const std::vector<std::vector<std::string>> forms = {
                {name, choice.m_pszWord},
                {name + "=" + choice.m_pszWord},
                {name, " " + Upper(choice.m_pszWord) + "\t"},
            };
            for (const std::vector<std::string>& args : forms) {
                CCommandLine line;
                std::string error;
                ASSERT_TRUE(Parse(args, line, error)) << name << ": " << error;
                COptions options;
                line.m_overrides.Apply(options);
                EXPECT_EQ(WordValue(option, options), choice.m_nValue) << name << " " << choice.m_pszWord;
                EXPECT_STREQ(WordName(option, WordValue(option, options)), choice.m_pszWord) << name;
                EXPECT_TRUE(SameOptions(OthersAfter(option, line), COptions()))
                    << name << " " << choice.m_pszWord << " changes another option";
            }
        }
        // The words are told apart: each stands for a value of its own.
        for (size_t w = 0; w < option.m_nChoices; ++w) {
            for (size_t v = w + 1; v < option.m_nChoices; ++v)
                EXPECT_NE(option.m_pChoices[w].m_nValue, option.m_pChoices[v].m_nValue) << name;
        }
    }
}

TEST(WordOptions, EachRowHasMembersAndAKeyOfItsOwn)
{
    for (size_t i = 0; i < WORD_OPTION_COUNT; ++i) {
        const CWordOption& a = WORD_OPTIONS[i];
        EXPECT_TRUE((a.m_pnValue && a.m_pnOverride && !a.m_pbValue && !a.m_pbOverride) ||
                    (!a.m_pnValue && !a.m_pnOverride && a.m_pbValue && a.m_pbOverride))
            << a.m_pszName;
        for (size_t j = i + 1; j < WORD_OPTION_COUNT; ++j) {
            const CWordOption& b = WORD_OPTIONS[j];
            EXPECT_STRNE(a.m_pszName, b.m_pszName);
            EXPECT_STRNE(a.m_pszStoredKey, b.m_pszStoredKey) << a.m_pszName << " " << b.m_pszName;
            EXPECT_FALSE(a.m_pnValue && a.m_pnValue == b.m_pnValue) << a.m_pszName << " " << b.m_pszName;
            EXPECT_FALSE(a.m_pbValue && a.m_pbValue == b.m_pbValue) << a.m_pszName << " " << b.m_pszName;
            EXPECT_FALSE(a.m_pnOverride && a.m_pnOverride == b.m_pnOverride) << a.m_pszName << " " << b.m_pszName;
            EXPECT_FALSE(a.m_pbOverride && a.m_pbOverride == b.m_pbOverride) << a.m_pszName << " " << b.m_pszName;
        }
    }
}

TEST(WordOptions, AWordOfNoRowIsRefusedWithTheValueNamed)
{
    for (size_t i = 0; i < WORD_OPTION_COUNT; ++i) {
        const std::string name = WORD_OPTIONS[i].m_pszName;
        for (const std::string bad : {"", "x", "auto1", "a\tb"}) {
            CCommandLine line;
            std::string error;
            EXPECT_FALSE(Parse({name + "=" + bad}, line, error)) << name << " " << bad;
            std::string shown = bad == "a\tb" ? "a\\x09b" : bad;
            EXPECT_NE(error.find(" \"" + shown + "\" "), std::string::npos) << error;
            COptions options;
            line.m_overrides.Apply(options);
            EXPECT_TRUE(SameOptions(options, COptions())) << name;
        }
    }
}

TEST(WordOptions, TheRowsWordsAreTheOnesTheOptionTableShows)
{
    // --help, the manual page and the completion show the words of the
    // option table's row; the row that reads them has the same ones, in the
    // same order, under the same stored key.
    for (size_t i = 0; i < WORD_OPTION_COUNT; ++i) {
        const CWordOption& option = WORD_OPTIONS[i];
        const COptionRow* row = FindOption(option.m_pszName);
        ASSERT_NE(row, nullptr) << option.m_pszName;
        std::string words;
        std::string argument;
        for (size_t w = 0; w < option.m_nChoices; ++w) {
            words += (w ? " " : "") + std::string(option.m_pChoices[w].m_pszWord);
            argument += (w ? "|" : "") + std::string(option.m_pChoices[w].m_pszWord);
        }
        EXPECT_EQ(words, row->m_pszWords) << option.m_pszName;
        EXPECT_EQ(argument, row->m_pszArgument) << option.m_pszName;
        EXPECT_STREQ(option.m_pszStoredKey, row->m_pszStoredKey) << option.m_pszName;
    }
    // And every option of the table that shows a choice of words has a row.
    for (size_t i = 0; i < OPTION_COUNT; ++i) {
        if (std::string(OPTION_TABLE[i].m_pszArgument).find('|') != std::string::npos) {
            EXPECT_NE(FindWordOption(OPTION_TABLE[i].m_pszName), nullptr) << OPTION_TABLE[i].m_pszName;
        }
    }
}

TEST(SwitchOptions, EachNameSetsItsOwnMemberTheLastOneWinning)
{
    ASSERT_GT(SWITCH_OPTION_COUNT, 0u);
    for (size_t i = 0; i < SWITCH_OPTION_COUNT; ++i) {
        const CSwitchOption& option = SWITCH_OPTIONS[i];
        struct Form {
            std::vector<std::string> args;
            bool bOn;
        };
        std::vector<Form> forms;
        if (option.m_pszOnName)
            forms.push_back({{option.m_pszOnName}, true});
        if (option.m_pszOffName)
            forms.push_back({{option.m_pszOffName}, false});
        if (option.m_pszOnName && option.m_pszOffName) {
            forms.push_back({{option.m_pszOnName, option.m_pszOffName}, false});
            forms.push_back({{option.m_pszOffName, option.m_pszOnName}, true});
        }
        for (const Form& form : forms) {
            bool bOn = !form.bOn;
            ASSERT_EQ(FindSwitchOption(form.args.back(), bOn), &option) << form.args.back();
            EXPECT_EQ(bOn, form.bOn) << form.args.back();
            CCommandLine line;
            std::string error;
            ASSERT_TRUE(Parse(form.args, line, error)) << form.args.back() << ": " << error;
            COptions options;
            line.m_overrides.Apply(options);
            EXPECT_EQ(options.*option.m_pbValue, form.bOn) << form.args.back();
            options.*option.m_pbValue = COptions().*option.m_pbValue;
            EXPECT_TRUE(SameOptions(options, COptions())) << form.args.back() << " changes another option";
        }
        for (size_t j = i + 1; j < SWITCH_OPTION_COUNT; ++j) {
            EXPECT_STRNE(option.m_pszStoredKey, SWITCH_OPTIONS[j].m_pszStoredKey);
            EXPECT_NE(option.m_pbValue, SWITCH_OPTIONS[j].m_pbValue) << option.m_pszStoredKey;
            EXPECT_NE(option.m_pbOverride, SWITCH_OPTIONS[j].m_pbOverride) << option.m_pszStoredKey;
        }
    }
}

TEST(SwitchOptions, TheRowsAreTheOptionTablesStoredOptionsWithoutAValue)
{
    // Each name of a row is an option of the table without a value, of the
    // row's key; each option of the table without a value and with a stored
    // key is a row's, but for the one choice of --rename, --no-rename and
    // --overwrite that the command line reads by itself.
    for (size_t i = 0; i < SWITCH_OPTION_COUNT; ++i) {
        for (const char* name : {SWITCH_OPTIONS[i].m_pszOnName, SWITCH_OPTIONS[i].m_pszOffName}) {
            if (!name)
                continue;
            const COptionRow* row = FindOption(name);
            ASSERT_NE(row, nullptr) << name;
            EXPECT_FALSE(OptionTakesValue(*row)) << name;
            EXPECT_STREQ(row->m_pszStoredKey, SWITCH_OPTIONS[i].m_pszStoredKey) << name;
        }
    }
    for (size_t i = 0; i < OPTION_COUNT; ++i) {
        const COptionRow& row = OPTION_TABLE[i];
        const std::string name = row.m_pszName;
        if (OptionTakesValue(row) || !*row.m_pszStoredKey || name == "--rename" || name == "--no-rename")
            continue;
        bool bOn = false;
        EXPECT_NE(FindSwitchOption(name, bOn), nullptr) << name;
    }
}

TEST(LabelOptions, EachRowTakesAutoAndALabelIntoItsOwnMember)
{
    ASSERT_GT(LABEL_OPTION_COUNT, 0u);
    for (size_t i = 0; i < LABEL_OPTION_COUNT; ++i) {
        const CLabelOption& option = LABEL_OPTIONS[i];
        const std::string name = option.m_pszName;
        const COptionRow* row = FindOption(name);
        ASSERT_NE(row, nullptr) << name;
        EXPECT_TRUE(OptionTakesValue(*row)) << name;
        EXPECT_STREQ(row->m_pszStoredKey, option.m_pszStoredKey) << name;
        const struct {
            std::string given;
            std::string taken;
        } rows[] = {{"AUTO", "auto"}, {" utf-8\t", "utf-8"}, {"UTF-16LE", "UTF-16LE"}, {"shift_jis", "shift_jis"}};
        for (const auto& r : rows) {
            CCommandLine line;
            std::string error;
            ASSERT_TRUE(Parse({name + "=" + r.given}, line, error)) << name << ": " << error;
            COptions options;
            line.m_overrides.Apply(options);
            EXPECT_EQ(options.*option.m_pstrValue, r.taken) << name;
            options.*option.m_pstrValue = COptions().*option.m_pstrValue;
            EXPECT_TRUE(SameOptions(options, COptions())) << name << " " << r.given << " changes another option";
        }
        CCommandLine line;
        std::string error;
        EXPECT_FALSE(Parse({name, "no-such-encoding"}, line, error)) << name;
        EXPECT_NE(error.find("\"no-such-encoding\""), std::string::npos) << error;
        for (size_t j = i + 1; j < LABEL_OPTION_COUNT; ++j) {
            EXPECT_STRNE(option.m_pszStoredKey, LABEL_OPTIONS[j].m_pszStoredKey);
            EXPECT_NE(option.m_pstrValue, LABEL_OPTIONS[j].m_pstrValue) << name;
            EXPECT_NE(option.m_pstrOverride, LABEL_OPTIONS[j].m_pstrOverride) << name;
        }
    }
}
