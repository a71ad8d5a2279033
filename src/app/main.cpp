// Start-up: the filter form, the console run and the dialog.

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/CommandLine.h"
#include "convert/BatchRunner.h"
#include "convert/ConversionJob.h"
#include "convert/FilterConversion.h"
#include "platform/ConsoleServices.h"
#include "ui/DialogApp.h"
#include "ui/Settings.h"

namespace {

const char* const VERSION_TEXT = "Pelto Version 1.22";

constexpr int EXIT_ALL_CONVERTED = 0;
constexpr int EXIT_SOME_FAILED = 1;
constexpr int EXIT_USAGE = 2;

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

// One batch of the named files on a worker, with the stored options and the
// overrides; status and messages on standard error.
int RunConsole(const std::vector<std::string>& files, const COptionOverrides& overrides)
{
    COptions options = LoadOptions();
    overrides.Apply(options);
    auto* job = new CConversionJob;
    job->m_files = files;

    CConsoleServices console;
    if (!StartConversion(job, options, &console))
        return EXIT_SOME_FAILED;
    console.WaitForDone(1);
    WaitForAllBatches();
    return FailedFileCount() == 0 ? EXIT_ALL_CONVERTED : EXIT_SOME_FAILED;
}

}  // namespace

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    SetSettingsProgramName(argc > 0 && argv[0] ? argv[0] : "pelto");
    std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);

    CCommandLine line;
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

    std::vector<std::string> files;
    files.reserve(line.m_files.size());
    for (const std::string& name : line.m_files)
        files.push_back(ExpandLongName(name));

    int status = -1;
    if (files.empty()) {
        if (!line.m_bConsole && HasDisplay())
            status = RunMainDialog(argc, argv, files, line.m_overrides);
        if (status == -1)
            return Usage(program, std::string());
    } else {
        if (!line.m_bConsole && HasDisplay())
            status = RunMainDialog(argc, argv, files, line.m_overrides);
        if (status == -1)
            status = RunConsole(files, line.m_overrides);
    }
    WaitForAllBatches();
    return status;
}
