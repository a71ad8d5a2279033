#pragma once
// The stored options and window position: an INI file kept by QSettings in
// the user's config folder, $XDG_CONFIG_HOME (else ~/.config)
// /Kestrova/<program>.conf, group "Settings".

#include <string>

#include "batch/Options.h"

// The program's name as the settings file is named after it: the program
// file's name without its extension. Set once at start-up from argv[0].
void SetSettingsProgramName(const std::string& argv0);
// The full path of the settings file.
std::string SettingsFilePath();

// The options (the keys of STORED_KEYS, the rows of batch/OptionWords.h
// read by walking them); the defaults for any value that is absent,
// unreadable or not one the option takes, and for a missing or corrupt file.
COptions LoadOptions();
// Writes the options, replacing the file whole; other keys it holds are
// kept. False when it could not be written.
bool SaveOptions(const COptions& options);

// The stored "WindowPos" text, empty when absent.
std::string LoadWindowPosText();
// Stores "WindowPos" as "%d,%d". False when it could not be written.
bool SaveWindowPos(int left, int top);
