#pragma once
// The command line: options, the file names that follow them, and the
// expansion of a wildcard name into the path of its first match.

#include <string>
#include <vector>

#include "batch/OptionTable.h"
#include "batch/Options.h"

struct CCommandLine {
    COptionOverrides m_overrides;     // options given for this run only
    std::vector<std::string> m_files; // the names, in order, as given
    bool m_bFilter = false;           // "-": standard input to standard output
    bool m_bFilesFrom = false;        // --files-from: more names in a list
    std::string m_strFilesFrom;       // the list's path; "-" for standard input
    bool m_bNull = false;             // --null: the list's names end in NUL, not in LF
    bool m_bConsole = false;          // --console: never open the dialog
    bool m_bSummary = false;          // --summary: the counts at the end of a console run, always
    bool m_bHelp = false;             // --help
    bool m_bVersion = false;          // --version
};

// Parses argv[1..argc-1]. False on a bad option or value, with a short
// description of the problem in `error`.
bool ParseCommandLine(int argc, char** argv, CCommandLine& result, std::string& error);

// Reads the names of a --files-from list from `path` ("-": standard input):
// one a line (LF, or CR LF, which loses its CR), or each ended by a NUL with
// `bNull`; empty names are passed over, a last name without an end is
// taken. Names are bytes, kept as they are. False, with the problem in
// `error` and `names` unchanged, when the list cannot be read or a line
// holds a NUL byte.
bool ReadNameList(const std::string& path, bool bNull, std::vector<std::string>& names, std::string& error);

// The one-line usage text (no line end).
std::string UsageLine(const std::string& program);
// The text of --help.
std::string HelpText(const std::string& program);
// One option's lines of --help: the name and argument, then its text from
// the 27th column (on the next line when the name leaves no two blanks
// before it), each line of the text starting there.
std::string HelpEntry(const COptionRow& row);

// A name whose last part holds '*', '?' or '[' becomes the path of its first
// match in sorted order; any other name, and one that matches nothing, is
// returned unchanged.
std::string ExpandLongName(const std::string& path);
