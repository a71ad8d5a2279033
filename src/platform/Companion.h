#pragma once
// Starting the program's companion: the part of Pelto that needs the window
// toolkit (the dialog, the batches of named files and the stored options)
// is a program of its own, so that the filter form loads no toolkit at all.

#include <string>

// The name of the companion program.
constexpr const char* COMPANION_PROGRAM = "pelto-ui";

// Replaces this process by the companion program, with the same arguments
// (argv[0] included, so that it goes by this program's name). It is looked
// for beside this program's file, then in ../libexec/pelto from there.
// Returns only when it cannot be started, with the reason in `error`.
void ExecCompanion(char** argv, std::string& error);
