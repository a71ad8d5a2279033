// Start-up of the companion program `pelto-ui`: the dialog and the batches of
// named files, with the stored options. `pelto` starts it with its own
// arguments; run by itself it does all that `pelto` does.

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "app/StartUp.h"
#include "convert/BatchRunner.h"
#include "convert/ConversionJob.h"
#include "platform/ConsoleServices.h"
#include "ui/DialogApp.h"
#include "ui/Settings.h"

namespace {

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
    CCommandLine line;
    if (std::optional<int> status = RunWithoutToolkit(argc, argv, line))
        return *status;

    std::vector<std::string> files;
    files.reserve(line.m_files.size());
    for (const std::string& name : line.m_files)
        files.push_back(ExpandLongName(name));

    const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
    int status = -1;
    if (!line.m_bConsole && HasDisplay()) {
        status = RunMainDialog(argc, argv, files, line.m_overrides);
        // A display was named but no window could open there: say so once,
        // in place of the toolkit's warnings, before the console form.
        if (status == -1)
            std::fprintf(stderr, "%s: no window system could be reached%s\n", program.c_str(),
                         files.empty() ? "" : "; converting on the terminal");
    }
    if (status == -1) {
        if (files.empty())
            return Usage(program, std::string());
        status = RunConsole(files, line.m_overrides);
    }
    WaitForAllBatches();
    return status;
}
