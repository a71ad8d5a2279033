// Start-up of the companion program `pelto-ui`: the dialog and the batches of
// named files, with the stored options. `pelto` starts it with its own
// arguments; run by itself it does all that `pelto` does.

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/StartUp.h"
#include "batch/BatchRunner.h"
#include "batch/BatchWorker.h"
#include "batch/ConsoleServices.h"
#include "batch/CrawlConversion.h"
#include "batch/MirrorPath.h"
#include "batch/UserTexts.h"
#include "platform/StopRequest.h"
#include "platform/StopSignals.h"
#include "ui/DialogApp.h"
#include "ui/Settings.h"

namespace {

// One batch of the named files on its workers, with the stored options and
// the overrides; status and messages on standard error. A stop signal ends
// it with one line and the status 128 + the signal's number.
int RunConsole(const std::string& program, const std::vector<std::string>& files, const COptionOverrides& overrides,
               bool bSummary)
{
    COptions options = LoadOptions();
    overrides.Apply(options);
    auto* worker = new CBatchWorker;
    worker->m_files = files;

    CConsoleServices console(2, 0, bSummary);
    if (!StartConversion(worker, options, &console))
        return EXIT_SOME_FAILED;
    console.WaitForDone(1);
    WaitForAllBatches();
    if (int signal = StopSignal()) {
        const int converted = ConvertedFileCount();
        const std::string line = FormatText(UserText(IDS_STOPPED, UserLanguage()).c_str(), program.c_str(), signal,
                                            strsignal(signal), converted, files.size() - static_cast<size_t>(converted));
        std::fprintf(stderr, "%s\n", line.c_str());
        return StopExitStatus(signal);
    }
    // A run over crawls ends with the counts of its records too; a record
    // that could not be converted fails the run.
    const SCrawlTally tally = CrawlTally();
    if (tally.m_nRead > 0 && (bSummary || console.ShowsProgress()))
        std::fprintf(stderr, "%s\n", CrawlSummaryLine(tally, UserLanguage()).c_str());
    return FailedFileCount() == 0 && tally.m_nFailed == 0 ? EXIT_ALL_CONVERTED : EXIT_SOME_FAILED;
}

}  // namespace

int main(int argc, char** argv)
{
    // First of all, before any other thread exists: a stop signal is taken
    // by a thread of its own, which stops the batches (and the dialog).
    StartStopSignalThread([](int) { StopMainDialog(); });

    std::setlocale(LC_ALL, "");
    SetSettingsProgramName(argc > 0 && argv[0] ? argv[0] : "pelto");
    const std::string program = ProgramName(argc > 0 ? argv[0] : nullptr);
    CCommandLine line;
    if (std::optional<int> status = RunWithoutToolkit(argc, argv, line))
        return *status;

    // The mirror root as a real path, once: every output's folder is found
    // against it.
    if (line.m_overrides.m_strMirrorRoot) {
        std::string resolved;
        std::string error;
        if (!ResolveMirrorRoot(*line.m_overrides.m_strMirrorRoot, resolved, error)) {
            std::fprintf(stderr, "%s: cannot use the mirror root \"%s\": %s\n", program.c_str(),
                         line.m_overrides.m_strMirrorRoot->c_str(), error.c_str());
            return EXIT_USAGE;
        }
        line.m_overrides.m_strMirrorRoot = resolved;
    }

    std::vector<std::string> files;
    files.reserve(line.m_files.size());
    for (const std::string& name : line.m_files)
        files.push_back(ExpandLongName(name));
    // Listed names are taken as they are, without wildcards.
    if (line.m_bFilesFrom) {
        std::string error;
        if (!ReadNameList(line.m_strFilesFrom, line.m_bNull, files, error)) {
            std::fprintf(stderr, "%s: %s\n", program.c_str(), error.c_str());
            return EXIT_USAGE;
        }
    }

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
        if (files.empty()) {
            if (line.m_bFilesFrom) {
                std::fprintf(stderr, "%s: the name list holds no names\n", program.c_str());
                return EXIT_ALL_CONVERTED;
            }
            return Usage(program, std::string());
        }
        status = RunConsole(program, files, line.m_overrides, line.m_bSummary);
    }
    WaitForAllBatches();
    if (int signal = StopSignal())
        return StopExitStatus(signal);
    return status;
}
