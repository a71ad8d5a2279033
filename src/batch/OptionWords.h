#pragma once
// The options whose value is one of a few words (--layout auto|classic|html5,
// --line-ends crlf|lf, ...), one row each: its name, its stored key, its
// words with the values they stand for, the message for any other value and
// the members it sets in COptions and COptionOverrides. The command line,
// the overrides and the stored settings read and write these options by
// walking the rows, so such an option is added by adding its row here (and
// its row of OPTION_TABLE for the texts).

#include <cstddef>
#include <optional>
#include <string_view>

#include "batch/Options.h"

struct CWordChoice {
    const char* m_pszWord;  // lower case, as stored and shown
    int m_nValue;           // the value it stands for (0 or 1 for a yes/no member)
};

struct CWordOption {
    const char* m_pszName;       // "--layout"
    const char* m_pszStoredKey;  // KEY_LAYOUT
    const CWordChoice* m_pChoices;  // the first is written for a value that is none of them
    size_t m_nChoices;
    // The message for a value it does not take: m_pszWhat, the value in
    // quotes, then m_pszNotOne ("layout \"x\" is none of auto, classic and html5").
    const char* m_pszWhat;
    const char* m_pszNotOne;
    // The member it sets: an int one, or else a yes/no one.
    int COptions::*m_pnValue;
    std::optional<int> COptionOverrides::*m_pnOverride;
    bool COptions::*m_pbValue;
    std::optional<bool> COptionOverrides::*m_pbOverride;
};

extern const CWordOption WORD_OPTIONS[];
extern const size_t WORD_OPTION_COUNT;

// The row of the option named `name` ("--layout"), or nullptr.
const CWordOption* FindWordOption(std::string_view name);

// The value of one of the row's words, in any case, blanks around it
// allowed. False for anything else, with `value` unchanged.
bool ParseWord(const CWordOption& option, std::string_view text, int& value);
// The word of a value; the first word for a value that has none.
const char* WordName(const CWordOption& option, int value);

// The member of the row in the options, as an int.
int WordValue(const CWordOption& option, const COptions& options);
void SetWordValue(const CWordOption& option, COptions& options, int value);
// Sets the row's override.
void SetWordOverride(const CWordOption& option, COptionOverrides& overrides, int value);
// Puts the row's override, where one is given, into the options.
void ApplyWordOverride(const CWordOption& option, const COptionOverrides& overrides, COptions& options);

// The value of --line-ends and of the stored LineEnds: "crlf" or "lf" in any
// case. False for anything else, with bLf unchanged.
bool ParseLineEnds(std::string_view text, bool& bLf);
// The value of --layout and of the stored Layout. False for anything else,
// with nLayout unchanged.
bool ParseLayout(std::string_view text, int& nLayout);
// The stored and shown form of a layout.
const char* LayoutName(int nLayout);
// The value of --ruby and of the stored Ruby. False for anything else, with
// nRuby unchanged.
bool ParseRuby(std::string_view text, int& nRuby);
// The stored and shown form of a ruby choice.
const char* RubyName(int nRuby);
// The stored and shown form of a format.
const char* FormatName(int nFormat);

// The yes/no options, one row a stored key: the option that turns it on and
// the one that turns it off (nullptr where the command line has none of its
// own), the members it sets and its key, stored as 1 or 0.
struct CSwitchOption {
    const char* m_pszOnName;   // "--comments"
    const char* m_pszOffName;  // "--no-comments"
    const char* m_pszStoredKey;
    bool COptions::*m_pbValue;
    std::optional<bool> COptionOverrides::*m_pbOverride;
};

extern const CSwitchOption SWITCH_OPTIONS[];
extern const size_t SWITCH_OPTION_COUNT;

// The row that the option named `name` turns on or off, with `bOn` set to
// which; nullptr for any other name.
const CSwitchOption* FindSwitchOption(std::string_view name, bool& bOn);
// Puts the row's override, where one is given, into the options.
void ApplySwitchOverride(const CSwitchOption& option, const COptionOverrides& overrides, COptions& options);

// The encoding options: a label that the row's parser takes, or auto; the
// text is kept as the parser gives it, and stored as it is.
struct CLabelOption {
    const char* m_pszName;       // "--encoding"
    const char* m_pszStoredKey;  // KEY_ENCODING
    bool (*m_pParse)(std::string_view text, std::string& value);
    const char* m_pszUnknown;    // the message for a value it does not take, before the value in quotes
    std::string COptions::*m_pstrValue;
    std::optional<std::string> COptionOverrides::*m_pstrOverride;
};

extern const CLabelOption LABEL_OPTIONS[];
extern const size_t LABEL_OPTION_COUNT;

// The row of the option named `name` ("--encoding"), or nullptr.
const CLabelOption* FindLabelOption(std::string_view name);
