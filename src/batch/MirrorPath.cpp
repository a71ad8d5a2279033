/*
 * Works out where an input's folder lies below a root and makes the same folders below an output
 * folder. The root is resolved once by ResolveMirrorRoot; each input's folder is then resolved and
 * compared with it as text, which only works because both are real paths. The relative folder that
 * results is what OpenMirroredFolder takes, and it walks down one descriptor at a time so that no
 * link can lead it elsewhere.
 */
#include "batch/MirrorPath.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/MbPath.h"

namespace {

// The real path of `path`, or false.
bool RealPath(const std::string& path, std::string& real)
{
    // With a null buffer realpath allocates the result, which has to be freed here. On failure
    // errno tells the reason.
    char* resolved = realpath(path.c_str(), nullptr);
    if (!resolved)
        return false;
    real = resolved;
    std::free(resolved);
    return true;
}

}  // namespace

bool ResolveMirrorRoot(const std::string& root, std::string& resolved, std::string& error)
{
    std::string real;
    if (!RealPath(root, real)) {
        error = std::strerror(errno);
        return false;
    }
    struct stat info;
    if (stat(real.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        error = "not a folder";
        return false;
    }
    resolved = real;
    return true;
}

// "a/b.html" gives "a", "b.html" gives "." and "/b.html" gives "/", where cutting at the slash
// would leave an empty path.
std::string InputFolder(const std::string& input, bool& bFileName)
{
    const size_t slash = MbFindLast(input, '/');
    const std::string name = slash == std::string::npos ? input : input.substr(slash + 1);
    bFileName = !name.empty() && name != "." && name != "..";
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : input.substr(0, slash);
}

EMirrorPlace MirrorFolderPlace(const std::string& root, const std::string& inputFolder, std::string& folder)
{
    std::string real;
    if (!RealPath(inputFolder, real))
        return MIRROR_UNREADABLE;
    // Both paths are real, so the folder is below the root exactly when the
    // root's path and a '/' begin it.
    if (real == root) {
        folder.clear();
        return MIRROR_INSIDE;
    }
    // The separator must match too: for the root "/srv/in" prefix is 8, so "/srv/in/a" gives "a"
    // while "/srv/input" has 'p' at index 7 and is outside. The root "/" already ends in its
    // separator.
    const size_t prefix = root == "/" ? 1 : root.size() + 1;
    if (real.size() <= prefix || real.compare(0, root.size(), root) != 0 || real[prefix - 1] != '/')
        return MIRROR_OUTSIDE;
    folder = real.substr(prefix);
    return MIRROR_INSIDE;
}

EMirrorPlace MirrorPlace(const std::string& root, const std::string& input, std::string& folder)
{
    bool bFileName = false;
    const std::string inputFolder = InputFolder(input, bFileName);
    if (!bFileName)
        return MIRROR_OUTSIDE;
    return MirrorFolderPlace(root, inputFolder, folder);
}

int OpenMirroredFolder(const std::string& base, const std::string& relative, bool& bLink)
{
    bLink = false;
    // The output folder itself is the one the user named, wherever it leads.
    int fd = ::open(base.empty() ? "." : base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    size_t start = 0;
    while (start < relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos)
            end = relative.size();
        // Empty parts, from doubled or trailing slashes, are skipped.
        const std::string part = relative.substr(start, end - start);
        start = end + 1;
        if (part.empty())
            continue;
        // mkdirat never follows a link of that name; the open does not either.
        int next = -1;
        // EEXIST is no failure yet: the open decides whether what stands there is a folder.
        if (::mkdirat(fd, part.c_str(), 0777) == 0 || errno == EEXIST)
            next = ::openat(fd, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (next < 0) {
            // Saved because fstatat and close may overwrite the errno the caller is to see.
            const int error = errno;
            struct stat info;
            bLink = (error == ENOTDIR || error == ELOOP) &&
                    ::fstatat(fd, part.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISDIR(info.st_mode);
            ::close(fd);
            errno = error;
            return -1;
        }
        ::close(fd);
        // Only the deepest folder stays open; the caller owns and closes the descriptor returned.
        fd = next;
    }
    return fd;
}
