// The lines of --help made from the option table's rows.

#include <gtest/gtest.h>

#include <string>

#include "app/CommandLine.h"

namespace {

// A row with only what --help reads set.
COptionRow HelpRow(const char* name, const char* argument, const char* help)
{
    COptionRow row{};
    row.m_pszName = name;
    row.m_pszArgument = argument;
    row.m_pszHelp = help;
    return row;
}

}  // namespace

TEST(HelpText, AnEntryIsLaidOutInTwoColumns)
{
    struct Row {
        const char* name;
        const char* argument;
        const char* help;
        std::string expected;
    };
    const Row rows[] = {
        {"--rename", "", "number it", "  --rename                number it\n"},
        {"--jobs", "N", "first\nsecond",
         "  --jobs N                first\n"
         "                          second\n"},
        // A name that just leaves two blanks keeps its text on its line.
        {"--output-encoding", "NAME", "text", "  --output-encoding NAME  text\n"},
        // A longer one has its text on the next line, in the same column.
        {"--output-encodings", "NAME", "text",
         "  --output-encodings NAME\n"
         "                          text\n"},
        {"--choice", "first|second|third", "one\ntwo",
         "  --choice first|second|third\n"
         "                          one\n"
         "                          two\n"},
    };
    for (const Row& row : rows)
        EXPECT_EQ(HelpEntry(HelpRow(row.name, row.argument, row.help)), row.expected) << row.name;
}

TEST(HelpText, EveryOptionOfTheTableIsListedInItsOrder)
{
    const std::string help = HelpText("pelto");
    size_t at = 0;
    for (size_t i = 0; i < OPTION_COUNT; ++i) {
        const std::string entry = HelpEntry(OPTION_TABLE[i]);
        const size_t found = help.find(entry, at);
        ASSERT_NE(found, std::string::npos) << OPTION_TABLE[i].m_pszName;
        at = found + entry.size();
    }
    EXPECT_EQ(help.substr(at), "\nThe options override the stored ones for this run only.\n");
}
