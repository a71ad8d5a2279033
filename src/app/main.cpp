// Start-up of `pelto`: what needs no window toolkit is done here (the filter
// form above all, which must start fast); the dialog and the batches of named
// files are left to the companion program, which replaces this process.

#include <clocale>
#include <cstdio>
#include <string>

#include "app/StartUp.h"
#include "platform/Companion.h"

int main(int argc, char** argv)
{
    std::setlocale(LC_ALL, "");
    CCommandLine line;
    if (std::optional<int> status = RunWithoutToolkit(argc, argv, line))
        return *status;
    std::string error;
    ExecCompanion(argv, error);
    std::fprintf(stderr, "%s: %s\n", ProgramName(argc > 0 ? argv[0] : nullptr).c_str(), error.c_str());
    return EXIT_SOME_FAILED;
}
