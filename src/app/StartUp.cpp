#include "app/StartUp.h"

#include <cstdio>
#include <cstdlib>

#include "batch/FilterConversion.h"
#include "batch/Version.h"

std::string ProgramName(const char* argv0)
{
    std::string name = argv0 && *argv0 ? argv0 : "pelto";
    size_t slash = name.rfind('/');
    return slash == std::string::npos ? name : name.substr(slash + 1);
}

bool HasDisplay()
{
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    return (x11 && *x11) || (wayland && *wayland);
}

int Usage(const std::string& program, const std::string& error)
{
    std::string line = error.empty() ? UsageLine(program)
                                     : program + ": " + error + "; " + UsageLine(program);
    std::fprintf(stderr, "%s\n", line.c_str());
    return EXIT_USAGE;
}

std::optional<int> RunWithoutToolkit(int argc, char** argv, CCommandLine& line)
{
    const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
    std::string error;
    if (!ParseCommandLine(argc, argv, line, error))
        return Usage(program, error);
    if (line.m_bHelp) {
        std::fputs(HelpText(program).c_str(), stdout);
        return std::fflush(stdout) == 0 ? EXIT_ALL_CONVERTED : EXIT_SOME_FAILED;
    }
    if (line.m_bVersion) {
        std::puts(VERSION_TEXT);
        return std::fflush(stdout) == 0 ? EXIT_ALL_CONVERTED : EXIT_SOME_FAILED;
    }
    if (line.m_bFilter) {
        // The filter form reads no stored options: the defaults and the overrides.
        COptions options;
        line.m_overrides.Apply(options);
        return ConvertStandardStreams(options);
    }
    // No names and no dialog to open: nothing to do.
    if (line.m_files.empty() && !line.m_bFilesFrom && (line.m_bConsole || !HasDisplay()))
        return Usage(program, std::string());
    return std::nullopt;
}
