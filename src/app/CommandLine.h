#pragma once
// The command line: options, the file names that follow them, and the
// expansion of a wildcard name into the path of its first match.

#include <string>
#include <vector>

#include "convert/Options.h"

struct CCommandLine {
    COptionOverrides m_overrides;     // options given for this run only
    std::vector<std::string> m_files; // the names, in order, as given
    bool m_bFilter = false;           // "-": standard input to standard output
    bool m_bConsole = false;          // --console: never open the dialog
    bool m_bHelp = false;             // --help
    bool m_bVersion = false;          // --version
};

// Parses argv[1..argc-1]. False on a bad option or value, with a short
// description of the problem in `error`.
bool ParseCommandLine(int argc, char** argv, CCommandLine& result, std::string& error);

// The one-line usage text (no line end).
std::string UsageLine(const std::string& program);
// The text of --help.
std::string HelpText(const std::string& program);

// A name whose last part holds '*', '?' or '[' becomes the path of its first
// match in sorted order; any other name, and one that matches nothing, is
// returned unchanged.
std::string ExpandLongName(const std::string& path);
