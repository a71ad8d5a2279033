/*
 * Keeps the tables of the options that take a word, are switched on or off, or name an encoding,
 * with the walks over them. A row holds pointers to members of COptions and COptionOverrides, so
 * one routine can read or set whichever member the row names. A word passes from FindWordOption
 * through ParseWord to an int, which SetWordValue or SetWordOverride puts into the member;
 * WordValue and WordName lead back to the word. COptionOverrides::Apply walks the same tables to
 * lay the given overrides over the options.
 */
#include "batch/OptionWords.h"

#include "batch/OptionTable.h"

namespace {

// The values are those of m_bLfLineEnds, so crlf is 0. In the word lists the first entry is also
// what WordName falls back to, so changing the order can change what is written for an unknown
// value.
constexpr CWordChoice LINE_ENDS_WORDS[] = {{"crlf", 0}, {"lf", 1}};
constexpr CWordChoice LAYOUT_WORDS[] = {{"auto", LAYOUT_AUTO}, {"classic", LAYOUT_CLASSIC}, {"html5", LAYOUT_HTML5}};
constexpr CWordChoice RUBY_WORDS[] = {{"base", RUBY_BASE}, {"paren", RUBY_PAREN}};
// keep is 1 because the member is m_bKeepHidden; a word's place in its list has no bearing on its
// value.
constexpr CWordChoice HIDDEN_WORDS[] = {{"keep", 1}, {"drop", 0}};
constexpr CWordChoice IMAGES_WORDS[] = {{"none", IMAGES_NONE}, {"alt", IMAGES_ALT}};
constexpr CWordChoice LINKS_WORDS[] = {{"none", LINKS_NONE}, {"inline", LINKS_INLINE}, {"refs", LINKS_REFS}};
constexpr CWordChoice FORMAT_WORDS[] = {{"text", FORMAT_TEXT}, {"jsonl", FORMAT_JSONL}, {"wet", FORMAT_WET}};
constexpr CWordChoice CONTENT_WORDS[] = {{"all", CONTENT_ALL}, {"main", CONTENT_MAIN}};

// N is deduced from the array, so the count cannot drift from the list. The row keeps only a
// pointer to the choices, which must therefore live as long as the row. The two null pointers at
// the end mark it as an int row.
template <size_t N>
constexpr CWordOption IntRow(const char* name, const char* key, const CWordChoice (&choices)[N],
                             const char* what, const char* notOne, int COptions::*value,
                             std::optional<int> COptionOverrides::*override)
{
    return {name, key, choices, N, what, notOne, value, override, nullptr, nullptr};
}

// The null int pointers are what send the functions below to the bool members. The choices should
// use only 0 and 1, since any other non-zero value would be read back as 1.
template <size_t N>
constexpr CWordOption BoolRow(const char* name, const char* key, const CWordChoice (&choices)[N],
                              const char* what, const char* notOne, bool COptions::*value,
                              std::optional<bool> COptionOverrides::*override)
{
    return {name, key, choices, N, what, notOne, nullptr, nullptr, value, override};
}

}  // namespace

// The compiler checks only the types of the member pointers, so a row that paired the value of one
// option with the override of another would still build.
const CWordOption WORD_OPTIONS[] = {
    BoolRow("--line-ends", KEY_LINE_ENDS, LINE_ENDS_WORDS, "line ends", " are neither crlf nor lf",
            &COptions::m_bLfLineEnds, &COptionOverrides::m_bLfLineEnds),
    IntRow("--layout", KEY_LAYOUT, LAYOUT_WORDS, "layout", " is none of auto, classic and html5",
           &COptions::m_nLayout, &COptionOverrides::m_nLayout),
    IntRow("--ruby", KEY_RUBY, RUBY_WORDS, "ruby", " is neither base nor paren", &COptions::m_nRuby,
           &COptionOverrides::m_nRuby),
    BoolRow("--hidden", KEY_HIDDEN, HIDDEN_WORDS, "hidden", " is neither keep nor drop",
            &COptions::m_bKeepHidden, &COptionOverrides::m_bKeepHidden),
    IntRow("--images", KEY_IMAGES, IMAGES_WORDS, "images", " is neither none nor alt", &COptions::m_nImages,
           &COptionOverrides::m_nImages),
    IntRow("--links", KEY_LINKS, LINKS_WORDS, "links", " is none of none, inline and refs",
           &COptions::m_nLinks, &COptionOverrides::m_nLinks),
    IntRow("--format", KEY_FORMAT, FORMAT_WORDS, "format", " is none of text, jsonl and wet",
           &COptions::m_nFormat, &COptionOverrides::m_nFormat),
    IntRow("--content", KEY_CONTENT, CONTENT_WORDS, "content", " is neither all nor main",
           &COptions::m_nContent, &COptionOverrides::m_nContent),
};

// Counted here because the header declares the array without a size, so sizeof cannot be used on
// it elsewhere.
const size_t WORD_OPTION_COUNT = sizeof WORD_OPTIONS / sizeof WORD_OPTIONS[0];

const CWordOption* FindWordOption(std::string_view name)
{
    for (size_t i = 0; i < WORD_OPTION_COUNT; ++i) {
        // The name must match exactly, dashes and case included: "--Layout" finds no row, although
        // the option's words are taken in any case.
        if (name == WORD_OPTIONS[i].m_pszName)
            return &WORD_OPTIONS[i];
    }
    return nullptr;
}

bool ParseWord(const CWordOption& option, std::string_view text, int& value)
{
    for (size_t i = 0; i < option.m_nChoices; ++i) {
        // " HTML5 " matches "html5" for --layout and gives LAYOUT_HTML5. Since value is written
        // only on a match, a caller can keep its default there.
        if (IsOptionWord(text, option.m_pChoices[i].m_pszWord)) {
            value = option.m_pChoices[i].m_nValue;
            return true;
        }
    }
    return false;
}

const char* WordName(const CWordOption& option, int value)
{
    for (size_t i = 0; i < option.m_nChoices; ++i) {
        if (option.m_pChoices[i].m_nValue == value)
            return option.m_pChoices[i].m_pszWord;
    }
    // Reached only when no choice has the value: an unknown layout number comes out as "auto". A
    // row therefore needs at least one choice.
    return option.m_pChoices[0].m_pszWord;
}

int WordValue(const CWordOption& option, const COptions& options)
{
    // A row has either the int pointer or the bool one, so a null int pointer means that the bool
    // one is set.
    if (option.m_pnValue)
        return options.*option.m_pnValue;
    return options.*option.m_pbValue ? 1 : 0;
}

void SetWordValue(const CWordOption& option, COptions& options, int value)
{
    if (option.m_pnValue)
        options.*option.m_pnValue = value;
    else
        options.*option.m_pbValue = value != 0;
}

void SetWordOverride(const CWordOption& option, COptionOverrides& overrides, int value)
{
    // Assigning makes the optional hold a value even for 0, so `--hidden drop` counts as given and
    // can turn off a stored keep.
    if (option.m_pnOverride)
        overrides.*option.m_pnOverride = value;
    else
        overrides.*option.m_pbOverride = value != 0;
}

void ApplyWordOverride(const CWordOption& option, const COptionOverrides& overrides, COptions& options)
{
    if (option.m_pnOverride) {
        // The condition asks whether an override was given, not whether it is non-zero;
        // LAYOUT_AUTO, say, is applied like any other value.
        if (const std::optional<int>& given = overrides.*option.m_pnOverride)
            options.*option.m_pnValue = *given;
    } else if (const std::optional<bool>& given = overrides.*option.m_pbOverride) {
        options.*option.m_pbValue = *given;
    }
}

// --rename and --no-rename are one choice with --overwrite, which the
// command line reads by itself; --output-dir turns the same folder off.
const CSwitchOption SWITCH_OPTIONS[] = {
    {nullptr, nullptr, KEY_RENAME_SAVE, &COptions::m_bRenameSave, &COptionOverrides::m_bRenameSave},
    {"--comments", "--no-comments", KEY_COMMENT, &COptions::m_bComment, &COptionOverrides::m_bComment},
    {"--script-strings", "--no-script-strings", KEY_SCRIPT_STRING, &COptions::m_bScriptString,
     &COptionOverrides::m_bScriptString},
    {"--same-folder", nullptr, KEY_SAME_FOLDER, &COptions::m_bSameFolder, &COptionOverrides::m_bSameFolder},
    {"--sync", "--no-sync", KEY_SYNC, &COptions::m_bSync, &COptionOverrides::m_bSync},
};

const size_t SWITCH_OPTION_COUNT = sizeof SWITCH_OPTIONS / sizeof SWITCH_OPTIONS[0];

const CSwitchOption* FindSwitchOption(std::string_view name, bool& bOn)
{
    for (size_t i = 0; i < SWITCH_OPTION_COUNT; ++i) {
        const CSwitchOption& option = SWITCH_OPTIONS[i];
        // The null test has to come first, because a string_view cannot be compared with a null
        // name.
        if (option.m_pszOnName && name == option.m_pszOnName) {
            bOn = true;
            return &option;
        }
        if (option.m_pszOffName && name == option.m_pszOffName) {
            bOn = false;
            return &option;
        }
    }
    // bOn is left as it was when no row matches.
    return nullptr;
}

void ApplySwitchOverride(const CSwitchOption& option, const COptionOverrides& overrides, COptions& options)
{
    // A given false is copied too, which is how --no-comments overrides a stored 1.
    if (const std::optional<bool>& given = overrides.*option.m_pbOverride)
        options.*option.m_pbValue = *given;
}

// The messages end in a blank because the quoted value follows them directly.
const CLabelOption LABEL_OPTIONS[] = {
    {"--encoding", KEY_ENCODING, ParseInputEncoding, "unknown input encoding ", &COptions::m_strEncoding,
     &COptionOverrides::m_strEncoding},
    {"--output-encoding", KEY_OUTPUT_ENCODING, ParseOutputEncoding, "unknown output encoding ",
     &COptions::m_strOutputEncoding, &COptionOverrides::m_strOutputEncoding},
};

const size_t LABEL_OPTION_COUNT = sizeof LABEL_OPTIONS / sizeof LABEL_OPTIONS[0];

const CLabelOption* FindLabelOption(std::string_view name)
{
    for (size_t i = 0; i < LABEL_OPTION_COUNT; ++i) {
        if (name == LABEL_OPTIONS[i].m_pszName)
            return &LABEL_OPTIONS[i];
    }
    return nullptr;
}

namespace {

// The result is dereferenced unchecked, so the name must be that of a row in WORD_OPTIONS;
// renaming or removing such a row means changing the callers below.
const CWordOption& Row(std::string_view name)
{
    return *FindWordOption(name);
}

}  // namespace

bool ParseLineEnds(std::string_view text, bool& bLf)
{
    // ParseWord writes an int while the caller has a bool, so the value goes through a local, and
    // bLf is touched only after a match.
    int value = 0;
    if (!ParseWord(Row("--line-ends"), text, value))
        return false;
    bLf = value != 0;
    return true;
}

bool ParseLayout(std::string_view text, int& nLayout)
{
    return ParseWord(Row("--layout"), text, nLayout);
}

const char* LayoutName(int nLayout)
{
    return WordName(Row("--layout"), nLayout);
}

bool ParseRuby(std::string_view text, int& nRuby)
{
    return ParseWord(Row("--ruby"), text, nRuby);
}

const char* RubyName(int nRuby)
{
    return WordName(Row("--ruby"), nRuby);
}

const char* FormatName(int nFormat)
{
    return WordName(Row("--format"), nFormat);
}
