#include "platform/Companion.h"

#include <cerrno>
#include <cstring>
#include <limits.h>
#include <unistd.h>

namespace {

// The folder of this program's file, as the kernel knows it.
bool ProgramFolder(std::string& folder, std::string& error)
{
    std::string path(PATH_MAX, '\0');
    for (;;) {
        ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
        if (n < 0) {
            error = std::string("cannot find the program's own file: ") + std::strerror(errno);
            return false;
        }
        if (size_t(n) < path.size()) {
            path.resize(size_t(n));
            break;
        }
        path.resize(path.size() * 2);
    }
    size_t slash = path.rfind('/');
    folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
    return true;
}

}  // namespace

void ExecCompanion(char** argv, std::string& error)
{
    std::string folder;
    if (!ProgramFolder(folder, error))
        return;
    const std::string candidates[] = {
        folder + "/" + COMPANION_PROGRAM,
        folder + "/../libexec/pelto/" + COMPANION_PROGRAM,
    };
    int reason = ENOENT;
    for (const std::string& path : candidates) {
        if (::access(path.c_str(), X_OK) != 0)
            continue;
        ::execv(path.c_str(), argv);
        reason = errno;  // found but not started: say why
        error = "cannot start " + path + ": " + std::strerror(reason);
        return;
    }
    error = "cannot find " + std::string(COMPANION_PROGRAM) + " beside " + folder + ": " +
            std::strerror(reason);
}
