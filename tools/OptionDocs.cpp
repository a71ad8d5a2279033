// Makes the option texts that are committed beside the code from the option
// table: the manual page's OPTIONS entries, the bash completion's option and
// value lists and the README's options table. Each file holds its part
// between a line with "BEGIN OPTIONS" and the next line with "END OPTIONS";
// the program prints the file with that part made anew. Not installed:
// scripts/gen_option_docs.sh runs it and writes the files, and the test
// option_docs runs it to find a stale copy.
//
// Usage: pelto_option_docs manual|completion|readme FILE

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "batch/OptionTable.h"

namespace {

// The text with each '-' written as roff's minus sign, "\-".
std::string RoffName(const std::string& text)
{
    std::string roff;
    for (char c : text) {
        if (c == '-')
            roff += '\\';
        roff += c;
    }
    return roff;
}

// The words of a text separated by `separator`.
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> words;
    std::istringstream in(text);
    std::string word;
    while (std::getline(in, word, separator)) {
        if (!word.empty())
            words.push_back(word);
    }
    return words;
}

// The words, separated by blanks, in lines of at most 96 columns; every line
// after the first starts with `indent`.
std::string WrapWords(const std::vector<std::string>& words, const std::string& indent, size_t firstColumn)
{
    std::string text;
    size_t column = firstColumn;
    for (size_t i = 0; i < words.size(); ++i) {
        if (i > 0 && column + 1 + words[i].size() > 96) {
            text += '\n' + indent;
            column = indent.size();
        } else if (i > 0) {
            text += ' ';
            ++column;
        }
        text += words[i];
        column += words[i].size();
    }
    return text;
}

// The tag line of an option's manual entry: the name in bold, a placeholder
// in italics, a choice of words in bold between roman bars.
std::string ManualTag(const COptionRow& row)
{
    if (!OptionTakesValue(row))
        return ".B " + RoffName(row.m_pszName);
    const std::string argument = row.m_pszArgument;
    if (argument.find('|') == std::string::npos)
        return ".BI " + RoffName(row.m_pszName) + " \" " + argument + "\"";
    std::vector<std::string> choices = Split(argument, '|');
    std::string tag = ".BR \"" + RoffName(row.m_pszName) + " " + RoffName(choices[0]) + "\"";
    for (size_t i = 1; i < choices.size(); ++i)
        tag += " | " + RoffName(choices[i]);
    return tag;
}

// The OPTIONS section's entries, one .TP paragraph an option.
std::string ManualEntries()
{
    std::string text;
    for (size_t i = 0; i < OPTION_COUNT; ++i) {
        const COptionRow& row = OPTION_TABLE[i];
        text += ".TP\n" + ManualTag(row) + "\n" + row.m_pszManual;
    }
    return text;
}

// What one branch of the completion's case on the previous word offers.
std::string CompletionReply(const COptionRow& row)
{
    switch (row.m_eValues) {
    case EOptionValues::FOLDERS:
    case EOptionValues::FILES:
        return std::string("        local IFS=$'\\n'\n"
                           "        COMPREPLY=($(compgen ") +
               (row.m_eValues == EOptionValues::FOLDERS ? "-d" : "-f") +
               " -- \"$cur\"))\n"
               "        compopt -o filenames 2>/dev/null\n";
    case EOptionValues::WORDS:
        return "        COMPREPLY=($(compgen -W \"" +
               WrapWords(Split(row.m_pszWords, ' '), "            ", 30) + "\" -- \"$cur\"))\n";
    default:
        return "        COMPREPLY=()\n";
    }
}

// The completion's list of options and its case on the word before the one
// being completed: the options that offer the same values share a branch.
std::string CompletionLists()
{
    std::vector<std::string> names;
    for (size_t i = 0; i < OPTION_COUNT; ++i)
        names.push_back(OPTION_TABLE[i].m_pszName);
    std::string text = "    local options=\"" + WrapWords(names, "        ", 19) + "\"\n"
                       "    case $prev in\n";
    std::vector<bool> done(OPTION_COUNT, false);
    for (size_t i = 0; i < OPTION_COUNT; ++i) {
        const COptionRow& row = OPTION_TABLE[i];
        if (done[i] || row.m_eValues == EOptionValues::NONE)
            continue;
        std::string patterns = "    ";
        patterns += row.m_pszName;
        for (size_t j = i + 1; j < OPTION_COUNT; ++j) {
            const COptionRow& other = OPTION_TABLE[j];
            if (other.m_eValues == row.m_eValues && std::string(other.m_pszWords) == row.m_pszWords) {
                patterns += std::string(" | ") + other.m_pszName;
                done[j] = true;
            }
        }
        text += patterns + ")\n" + CompletionReply(row) + "        return 0\n        ;;\n";
    }
    return text + "    esac\n";
}

// The option as the README's table names it: in code quotes, a bar escaped.
std::string ReadmeName(const COptionRow& row)
{
    std::string name = std::string("`") + row.m_pszName;
    if (OptionTakesValue(row)) {
        name += ' ';
        for (const char* p = row.m_pszArgument; *p; ++p)
            name += *p == '|' ? std::string("\\|") : std::string(1, *p);
    }
    return name + "`" + row.m_pszReadmeNote;
}

// One row of the README's table: the options of a group, then the control,
// the key and the default of the first that has one ("—" when none has).
std::string ReadmeRow(const std::vector<const COptionRow*>& group)
{
    std::string options, control, key, fallback;
    for (const COptionRow* row : group) {
        options += (options.empty() ? "" : ", ") + ReadmeName(*row);
        if (control.empty())
            control = row->m_pszControl;
        if (key.empty() && row->m_pszStoredKey[0])
            key = std::string("`") + row->m_pszStoredKey + "`";
        if (fallback.empty())
            fallback = row->m_pszDefault;
    }
    auto cell = [](const std::string& text) { return text.empty() ? std::string("—") : text; };
    return "| " + options + " | " + cell(control) + " | " + cell(key) + " | " + cell(fallback) + " |\n";
}

// The README's options table: a row for each stored key, in the order they
// are stored, then the options without a key.
std::string ReadmeTable()
{
    std::string text = "| option | dialog control | stored as | default |\n"
                       "|---|---|---|---|\n";
    for (const char* key : STORED_KEYS) {
        std::vector<const COptionRow*> group;
        for (size_t i = 0; i < OPTION_COUNT; ++i) {
            const COptionRow& row = OPTION_TABLE[i];
            if (row.m_eReadme != EReadmeRow::NONE && std::string(row.m_pszStoredKey) == key)
                group.push_back(&row);
        }
        if (!group.empty())
            text += ReadmeRow(group);
    }
    std::vector<const COptionRow*> group;
    for (size_t i = 0; i < OPTION_COUNT; ++i) {
        const COptionRow& row = OPTION_TABLE[i];
        if (row.m_pszStoredKey[0] || row.m_eReadme == EReadmeRow::NONE)
            continue;
        if (row.m_eReadme == EReadmeRow::ROW && !group.empty()) {
            text += ReadmeRow(group);
            group.clear();
        }
        group.push_back(&row);
    }
    if (!group.empty())
        text += ReadmeRow(group);
    return text;
}

// The text with the lines between the "BEGIN OPTIONS" line and the next
// "END OPTIONS" line replaced by `part`. False when the markers are missing.
bool Replace(const std::string& text, const std::string& part, std::string& result)
{
    const size_t begin = text.find("BEGIN OPTIONS");
    if (begin == std::string::npos)
        return false;
    const size_t partStart = text.find('\n', begin);
    if (partStart == std::string::npos)
        return false;
    const size_t end = text.find("END OPTIONS", partStart);
    if (end == std::string::npos)
        return false;
    const size_t endLine = text.rfind('\n', end);
    result = text.substr(0, partStart + 1) + part + text.substr(endLine + 1);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string kind = argc == 3 ? argv[1] : "";
    std::string part;
    if (kind == "manual")
        part = ManualEntries();
    else if (kind == "completion")
        part = CompletionLists();
    else if (kind == "readme")
        part = ReadmeTable();
    else {
        std::fprintf(stderr, "usage: %s manual|completion|readme FILE\n", argc > 0 ? argv[0] : "pelto_option_docs");
        return 2;
    }
    std::ifstream in(argv[2], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "%s: cannot read %s\n", argv[0], argv[2]);
        return 1;
    }
    std::string result;
    if (!Replace(text.str(), part, result)) {
        std::fprintf(stderr, "%s: %s has no \"BEGIN OPTIONS\" line followed by an \"END OPTIONS\" line\n",
                     argv[0], argv[2]);
        return 1;
    }
    std::cout << result;
    std::cout.flush();
    return std::cout ? 0 : 1;
}
