#pragma once
// The texts of the string table as a run on the terminal writes them: in
// the user's language, in the encoding of the user's locale.

#include <string>

#include "batch/StringTable.h"

// The language of a locale name ("ja_JP.UTF-8", "C", ...): Japanese for
// "ja" alone or followed by "_", "." or "@", English for anything else
// (null and empty included).
ELanguage LanguageOfLocaleName(const char* name);

// The language the user reads messages in: that of the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty.
ELanguage UserLanguage();

// Converts UTF-8 text into the encoding of the current locale (the
// character type of setlocale); false (text unchanged) when the locale's
// encoding cannot hold it.
bool ConvertToLocaleEncoding(std::string& text);

// The text of string `id` in `language`, converted to the locale's
// encoding; the English text when the encoding cannot hold that language's
// (a Japanese locale that the system lacks gives the C locale, plain ASCII).
std::string UserText(unsigned id, ELanguage language);
