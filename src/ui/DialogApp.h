#pragma once
// The desktop form of the program: the main dialog over a QApplication.

#include <QString>
#include <QTranslator>

#include <string>
#include <vector>

#include "ui/Settings.h"

// Runs the main dialog until it closes. `files` non-empty makes the run
// unattended: they are converted as one batch and the dialog closes itself
// afterwards. Returns the exit status, or -1 when no dialog can be shown
// (the caller then runs the console form).
int RunMainDialog(int argc, char** argv, const std::vector<std::string>& files,
                  const COptionOverrides& overrides);

// Loads the toolkit's Japanese translation (qtbase_ja.qm) from `folder` (at
// start the toolkit's own translations folder) into `translator` and
// installs it for as long as `translator` lives. False, with nothing
// changed, when it is not there.
bool LoadToolkitTranslation(QTranslator& translator, const QString& folder);
