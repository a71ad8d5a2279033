#pragma once
// The part of start-up that needs no window toolkit: the command line,
// --help, --version, usage errors and the filter form. Both programs begin
// with it: `pelto`, which starts its companion for everything else, and the
// companion itself.

#include <optional>
#include <string>

#include "app/CommandLine.h"

constexpr int EXIT_ALL_CONVERTED = 0;
constexpr int EXIT_SOME_FAILED = 1;
constexpr int EXIT_USAGE = 2;

// The program's name for messages: the last part of argv[0].
std::string ProgramName(const char* argv0);
// Whether a window system is there to show the dialog on.
bool HasDisplay();
// Writes the usage line (after the error, if any) and returns EXIT_USAGE.
int Usage(const std::string& program, const std::string& error);

// Parses the command line into `line` and runs what needs no toolkit.
// Returns the exit status when the run is over; nothing when the named
// files are to be converted or the dialog is to open.
std::optional<int> RunWithoutToolkit(int argc, char** argv, CCommandLine& line);
