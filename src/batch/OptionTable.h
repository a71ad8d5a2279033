#pragma once
// The command line's options, one row each, in the order `--help` lists
// them. The parser takes the names and whether an option has a value from
// here, the stored settings take their keys, and `--help`, the manual page's
// OPTIONS section, the bash completion's option and value lists and the
// README's options table are all made from these rows.
//
// Adding an option:
//   1. Add its row to OPTION_TABLE in OptionTable.cpp (a new stored key gets
//      its KEY_ constant below and its place in STORED_KEYS), and a member
//      for it in COptions and COptionOverrides (Options.h).
//   2. An option whose value is one of a few words gets its row in
//      WORD_OPTIONS (OptionWords.cpp), a stored yes/no option (with its
//      --x and --no-x) its row in SWITCH_OPTIONS there: the command line,
//      the overrides and the stored settings take it from there. Any other
//      option: read its value in app/CommandLine.cpp (TakeValue for an
//      option with an argument, TakeFlag for one without), and load and save
//      its key in ui/Settings.cpp when it has one.
//   3. Run `bash scripts/gen_option_docs.sh` and commit what it rewrites
//      (data/pelto.1.in, data/pelto.bash-completion, README.md); the test
//      option_docs fails while any of them is stale.
//   4. Add its lines to the --help text that tests/batch/CommandLineTest.cpp
//      pins (HelpIsTheSameTextAsEver), and test what the option does;
//      EveryOptionOfTheTableIsTaken there runs the new row by itself.

#include <cstddef>
#include <string>

// The keys of the stored options, in the settings file's group "Settings".
inline constexpr char KEY_PAGE_WIDTH[] = "PageWidth";
inline constexpr char KEY_SCRIPT_STRING[] = "ScriptString";
inline constexpr char KEY_COMMENT[] = "Comment";
inline constexpr char KEY_SAME_FOLDER[] = "SameFolder";
inline constexpr char KEY_SAVE_FOLDER[] = "SaveFolder";
inline constexpr char KEY_RENAME_SAVE[] = "RenameSave";
inline constexpr char KEY_ENCODING[] = "Encoding";
inline constexpr char KEY_OUTPUT_ENCODING[] = "OutputEncoding";
inline constexpr char KEY_LINE_ENDS[] = "LineEnds";
inline constexpr char KEY_JOBS[] = "Jobs";
inline constexpr char KEY_SYNC[] = "Sync";
inline constexpr char KEY_LAYOUT[] = "Layout";
inline constexpr char KEY_RUBY[] = "Ruby";
inline constexpr char KEY_HIDDEN[] = "Hidden";
inline constexpr char KEY_IMAGES[] = "Images";
inline constexpr char KEY_LINKS[] = "Links";
inline constexpr char KEY_FORMAT[] = "Format";
inline constexpr char KEY_CONTENT[] = "Content";
inline constexpr char KEY_WINDOW_POS[] = "WindowPos";

// The options' keys in the order they are read and written.
inline constexpr const char* STORED_KEYS[] = {KEY_PAGE_WIDTH, KEY_SCRIPT_STRING, KEY_COMMENT,
                                              KEY_SAME_FOLDER, KEY_SAVE_FOLDER, KEY_RENAME_SAVE,
                                              KEY_ENCODING, KEY_OUTPUT_ENCODING, KEY_LINE_ENDS,
                                              KEY_JOBS, KEY_SYNC, KEY_LAYOUT, KEY_RUBY, KEY_HIDDEN,
                                              KEY_IMAGES, KEY_LINKS, KEY_FORMAT, KEY_CONTENT};

// What the bash completion offers for an option's value.
enum class EOptionValues {
    NONE,     // the option takes no value
    NOTHING,  // a value that cannot be guessed (a number): nothing is offered
    FOLDERS,  // folder names
    FILES,    // file names
    WORDS,    // the words of m_pszWords
};

// How an option appears in the README's options table. Its rows follow
// STORED_KEYS, each naming every option of that key (--comments and
// --no-comments in one row), and the options without a key come last.
enum class EReadmeRow {
    NONE,  // not in the table (the text below it tells of it)
    ROW,   // in the table
    JOIN,  // an option without a key, named in the row of the one above it
};

struct COptionRow {
    const char* m_pszName;       // "--page-width"
    const char* m_pszArgument;   // "N", "DIR", "crlf|lf"; empty when it takes no value
    const char* m_pszStoredKey;  // the settings key it overrides (KEY_...); empty when none
    const char* m_pszDefault;    // the stored value's default, as the README says it; empty for none
    const char* m_pszHelp;       // the text of --help; '\n' starts an indented line
    const char* m_pszManual;     // the manual page's paragraph (roff), lines ended by '\n'
    EOptionValues m_eValues;     // what the completion offers for the value
    const char* m_pszWords;      // the words offered, for EOptionValues::WORDS
    EReadmeRow m_eReadme;        // how the README's table shows it
    const char* m_pszReadmeNote; // after the option in the README, as " (0 to 1024)"
    const char* m_pszControl;    // the dialog's control, in the README; empty for "—"
};

// The rows, in the order --help lists them.
extern const COptionRow OPTION_TABLE[];
extern const size_t OPTION_COUNT;

// The row of the option named `name` ("--jobs"), or nullptr.
const COptionRow* FindOption(const std::string& name);
// Whether the row's option takes a value.
inline bool OptionTakesValue(const COptionRow& row)
{
    return row.m_pszArgument[0] != '\0';
}
