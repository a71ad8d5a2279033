// The option table: each row says what the texts made from it need.

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "batch/OptionTable.h"

TEST(OptionTable, RowsAreComplete)
{
    std::set<std::string> names;
    for (size_t i = 0; i < OPTION_COUNT; ++i) {
        const COptionRow& row = OPTION_TABLE[i];
        const std::string name = row.m_pszName;
        SCOPED_TRACE(name);
        EXPECT_EQ(name.compare(0, 2, "--"), 0);
        EXPECT_TRUE(names.insert(name).second) << "named twice";
        EXPECT_EQ(FindOption(name), &row);
        // --help's text: no blank line, no line end at its end.
        const std::string help = row.m_pszHelp;
        EXPECT_FALSE(help.empty());
        EXPECT_NE(help.back(), '\n');
        EXPECT_EQ(help.find("\n\n"), std::string::npos);
        // The manual's paragraph: whole lines, none of them empty (roff
        // would take it for a blank line).
        const std::string manual = row.m_pszManual;
        ASSERT_FALSE(manual.empty());
        EXPECT_EQ(manual.back(), '\n');
        EXPECT_EQ(manual.find("\n\n"), std::string::npos);
        // The completion offers values only for an option that takes one.
        EXPECT_EQ(OptionTakesValue(row), row.m_eValues != EOptionValues::NONE);
        EXPECT_EQ(row.m_eValues == EOptionValues::WORDS, row.m_pszWords[0] != '\0');
        // An option of a stored key says its default; one without a key
        // can only join the README's row of the option above it.
        if (row.m_pszStoredKey[0]) {
            EXPECT_NE(row.m_pszDefault[0], '\0');
            EXPECT_NE(row.m_eReadme, EReadmeRow::JOIN);
        }
    }
    EXPECT_EQ(FindOption("--no-such-option"), nullptr);
    EXPECT_EQ(FindOption("-"), nullptr);
}

TEST(OptionTable, OptionsOfOneKeyAgreeOnItsDefault)
{
    for (const char* key : STORED_KEYS) {
        SCOPED_TRACE(key);
        const char* fallback = nullptr;
        for (size_t i = 0; i < OPTION_COUNT; ++i) {
            const COptionRow& row = OPTION_TABLE[i];
            if (std::string(row.m_pszStoredKey) != key)
                continue;
            if (!fallback)
                fallback = row.m_pszDefault;
            EXPECT_STREQ(row.m_pszDefault, fallback) << row.m_pszName;
        }
        EXPECT_NE(fallback, nullptr) << "no option overrides this key";
    }
}
