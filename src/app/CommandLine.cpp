#include "app/CommandLine.h"

#include <dirent.h>
#include <fcntl.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include "batch/OptionTable.h"
#include "batch/OptionWords.h"
#include "platform/MbPath.h"

namespace {

// An unsigned decimal number that fits in 32 bits: digits only.
bool ParseUnsigned(const std::string& text, unsigned& value)
{
    if (text.empty() || text.size() > 10)
        return false;
    unsigned long long n = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        n = n * 10 + static_cast<unsigned>(c - '0');
    }
    if (n > UINT_MAX)
        return false;
    value = static_cast<unsigned>(n);
    return true;
}

// The text as a message shows it: control bytes as \xNN, so that the
// message stays on one line whatever was given.
std::string Printable(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string shown;
    for (char c : text) {
        const unsigned char b = static_cast<unsigned char>(c);
        if (b < 0x20 || b == 0x7F) {
            shown += "\\x";
            shown += HEX[b >> 4];
            shown += HEX[b & 0x0F];
        } else {
            shown += c;
        }
    }
    return shown;
}

// A value as a message shows it, in double quotes.
std::string Quoted(const std::string& text)
{
    std::string quoted(1, '"');
    quoted += Printable(text);
    quoted += '"';
    return quoted;
}

// Reads the value of one of the options that take one ("--name value" or
// "--name=value") into the overrides. False, with the problem in `error`,
// for a value the option does not take.
bool TakeValue(const std::string& name, const std::string& value, COptionOverrides& overrides,
               std::string& error)
{
    if (const CWordOption* option = FindWordOption(name)) {
        int word = 0;
        if (!ParseWord(*option, value, word)) {
            error = option->m_pszWhat + (" " + Quoted(value)) + option->m_pszNotOne;
            return false;
        }
        SetWordOverride(*option, overrides, word);
    } else if (name == "--page-width") {
        unsigned width = 0;
        if (!ParseUnsigned(value, width) || width > PAGE_WIDTH_MAX) {
            error = "page width " + Quoted(value) + " is not a number from 0 to " + std::to_string(PAGE_WIDTH_MAX);
            return false;
        }
        overrides.m_nPageWidth = width;
    } else if (name == "--output-dir") {
        if (value.empty()) {
            error = "option --output-dir needs a folder";
            return false;
        }
        overrides.m_strSaveFolder = value;
        overrides.m_bSameFolder = false;
    } else if (name == "--mirror-root") {
        if (value.empty()) {
            error = "option --mirror-root needs a folder";
            return false;
        }
        overrides.m_strMirrorRoot = value;
    } else if (const CLabelOption* label = FindLabelOption(name)) {
        std::string encoding;
        if (!label->m_pParse(value, encoding)) {
            error = label->m_pszUnknown + Quoted(value);
            return false;
        }
        overrides.*label->m_pstrOverride = encoding;
    } else if (name == "--jobs") {
        unsigned nJobs = 0;
        if (!ParseJobs(value, nJobs)) {
            error = "worker count " + Quoted(value) + " is not a number from 0 (automatic) to " +
                    std::to_string(JOBS_LIMIT);
            return false;
        }
        overrides.m_nJobs = nJobs;
    } else {
        error = "unknown option " + Printable(name);
        return false;
    }
    return true;
}

// Sets what one of the options without a value asks for. False, with the
// problem in `error`, for a name that is no such option.
bool TakeFlag(const std::string& name, CCommandLine& result, std::string& error)
{
    bool bOn = false;
    if (const CSwitchOption* option = FindSwitchOption(name, bOn))
        result.m_overrides.*option->m_pbOverride = bOn;
    else if (name == "--rename" || name == "--no-rename" || name == "--overwrite") {
        // One choice for a taken name: number, ask or replace; the last one
        // given wins.
        result.m_overrides.m_bRenameSave = name == "--rename";
        result.m_overrides.m_bOverwrite = name == "--overwrite";
    } else if (name == "--null")
        result.m_bNull = true;
    else if (name == "--summary")
        result.m_bSummary = true;
    else if (name == "--console")
        result.m_bConsole = true;
    else if (name == "--help")
        result.m_bHelp = true;
    else if (name == "--version")
        result.m_bVersion = true;
    else {
        error = "unknown option " + Printable(name);
        return false;
    }
    return true;
}

}  // namespace

bool ParseCommandLine(int argc, char** argv, CCommandLine& result, std::string& error)
{
    bool bOptionsEnded = false;
    bool bDash = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (bOptionsEnded || arg.size() < 2 || arg[0] != '-') {
            if (!bOptionsEnded && arg == "-")
                bDash = true;
            else
                result.m_files.push_back(arg);
            continue;
        }
        if (arg == "--") {
            bOptionsEnded = true;
            continue;
        }
        // "--name=value" or "--name value" for the options with a value.
        std::string name = arg;
        std::string value;
        bool bHasValue = false;
        size_t eq = arg.find('=');
        if (arg.compare(0, 2, "--") == 0 && eq != std::string::npos) {
            name = arg.substr(0, eq);
            value = arg.substr(eq + 1);
            bHasValue = true;
        }
        if (name == "--files-from") {
            if (!bHasValue) {
                if (i + 1 >= argc) {
                    error = "option --files-from needs a file name (- for the standard input)";
                    return false;
                }
                value = argv[++i];
            }
            if (value.empty()) {
                error = "option --files-from needs a file name (- for the standard input)";
                return false;
            }
            result.m_bFilesFrom = true;
            result.m_strFilesFrom = value;
            continue;
        }
        const COptionRow* row = FindOption(name);
        if (row && OptionTakesValue(*row)) {
            if (!bHasValue) {
                if (i + 1 >= argc) {
                    error = "option " + name + " needs a value";
                    return false;
                }
                value = argv[++i];
            }
            if (!TakeValue(name, value, result.m_overrides, error))
                return false;
            continue;
        }
        if (bHasValue) {
            error = "option " + Printable(name) + " takes no value";
            return false;
        }
        if (!TakeFlag(name, result, error))
            return false;
    }
    if (bDash) {
        if (!result.m_files.empty()) {
            error = "\"-\" cannot be combined with file names";
            return false;
        }
        if (result.m_bFilesFrom) {
            error = "\"-\" cannot be combined with --files-from";
            return false;
        }
        result.m_bFilter = true;
    }
    // The mirrored folders go below the folder given with it; with the
    // outputs next to their inputs there would be nothing to mirror.
    if (result.m_overrides.m_strMirrorRoot &&
        (!result.m_overrides.m_strSaveFolder || result.m_overrides.m_bSameFolder.value_or(true))) {
        error = "option --mirror-root needs --output-dir";
        return false;
    }
    if (result.m_bNull && !result.m_bFilesFrom) {
        error = "option --null needs --files-from";
        return false;
    }
    return true;
}

bool ReadNameList(const std::string& path, bool bNull, std::vector<std::string>& names, std::string& error)
{
    const bool bStdin = path == "-";
    const std::string shown = bStdin ? std::string("the standard input") : Quoted(path);
    int fd = bStdin ? 0 : open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = "cannot open the name list " + shown + ": " + std::strerror(errno);
        return false;
    }
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        if (!bStdin)
            close(fd);
        error = "the name list " + shown + " is a folder";
        return false;
    }
    std::string text;
    char buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            error = "cannot read the name list " + shown + ": " + std::strerror(errno);
            if (!bStdin)
                close(fd);
            return false;
        }
        if (n == 0)
            break;
        text.append(buffer, static_cast<size_t>(n));
    }
    if (!bStdin)
        close(fd);

    std::vector<std::string> found;
    const char end = bNull ? '\0' : '\n';
    size_t line = 1;
    for (size_t start = 0; start < text.size(); ++line) {
        size_t stop = text.find(end, start);
        if (stop == std::string::npos)
            stop = text.size();
        std::string name = text.substr(start, stop - start);
        start = stop + 1;
        if (!bNull) {
            if (!name.empty() && name.back() == '\r')
                name.pop_back();
            if (name.find('\0') != std::string::npos) {
                error = "line " + std::to_string(line) + " of the name list " + shown +
                        " holds a NUL byte (--null reads names ended by NUL)";
                return false;
            }
        }
        if (!name.empty())
            found.push_back(std::move(name));
    }
    names.insert(names.end(), std::make_move_iterator(found.begin()), std::make_move_iterator(found.end()));
    return true;
}

std::string UsageLine(const std::string& program)
{
    return "usage: " + program + " [options] [--] FILE...  |  " + program +
           " [options] -  (" + program + " --help for the options)";
}

// The column where --help starts an option's text, and its lines after the first.
constexpr size_t HELP_TEXT_COLUMN = 26;

std::string HelpEntry(const COptionRow& row)
{
    std::string entry = "  ";
    entry += row.m_pszName;
    if (OptionTakesValue(row)) {
        entry += ' ';
        entry += row.m_pszArgument;
    }
    if (entry.size() + 2 > HELP_TEXT_COLUMN) {
        entry += '\n';
        entry.append(HELP_TEXT_COLUMN, ' ');
    } else {
        entry.append(HELP_TEXT_COLUMN - entry.size(), ' ');
    }
    for (const char* p = row.m_pszHelp; *p; ++p) {
        entry += *p;
        if (*p == '\n')
            entry.append(HELP_TEXT_COLUMN, ' ');
    }
    entry += '\n';
    return entry;
}

std::string HelpText(const std::string& program)
{
    std::string text = "usage: " + program + " [options] [--] FILE...\n"
                       "       " + program + " [options] -     (standard input to standard output)\n"
                       "Converts HTML files into text files.\n"
                       "\n";
    for (size_t i = 0; i < OPTION_COUNT; ++i)
        text += HelpEntry(OPTION_TABLE[i]);
    text += "\n"
            "The options override the stored ones for this run only.\n";
    return text;
}

std::string ExpandLongName(const std::string& path)
{
    size_t slash = MbFindLast(path, '/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    std::string pattern = path.substr(nameStart);
    if (pattern.find_first_of("*?[") == std::string::npos)
        return path;

    // Only the last part is a pattern; the folder part is taken as it is.
    // A backslash is an ordinary character, and a leading dot must be given.
    std::string folder = path.substr(0, nameStart);
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return path;
    std::string first;
    bool bFound = false;
    while (dirent* entry = readdir(dir)) {
        if (fnmatch(pattern.c_str(), entry->d_name, FNM_PERIOD | FNM_NOESCAPE) != 0)
            continue;
        if (!bFound || std::strcoll(entry->d_name, first.c_str()) < 0)
            first = entry->d_name;
        bFound = true;
    }
    closedir(dir);
    return bFound ? folder + first : path;
}
