#include "fileio/TemporaryOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <cwchar>

#include "platform/MbPath.h"

namespace {

// The characters of the random part.
constexpr char RANDOM_CHARS[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr size_t RANDOM_CHAR_COUNT = sizeof RANDOM_CHARS - 1;

std::atomic<void (*)(const std::string&)> g_beforeMove{nullptr};

// Start of the name part of path: behind its last '/', or 0.
size_t NameStart(const std::string& path)
{
    const size_t slash = MbFindLast(path, '/');
    return slash == std::string::npos ? 0 : slash + 1;
}

// The longest start of text, at most limit bytes, that ends between two
// characters of the current locale (a byte that starts no valid character
// counts as one).
size_t WholeCharacters(const char* text, size_t length, size_t limit)
{
    std::mbstate_t state{};
    size_t used = 0;
    while (used < length) {
        size_t n = std::mbrlen(text + used, length - used, &state);
        if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
            state = std::mbstate_t{};
            n = 1;
        }
        if (used + n > limit)
            break;
        used += n;
    }
    return used;
}

// Fills out with random characters: from the kernel, else from the clock,
// the process and a counter (the names need only be unlikely to meet; the
// creation with O_EXCL settles any meeting).
void RandomCharacters(char* out, size_t count)
{
    unsigned char bytes[16];
    if (count > sizeof bytes)
        count = sizeof bytes;
    if (getrandom(bytes, count, GRND_NONBLOCK) != static_cast<ssize_t>(count)) {
        static std::atomic<uint64_t> s_nCounter{0};
        struct timespec now;
        clock_gettime(CLOCK_REALTIME, &now);
        uint64_t x = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(getpid()) << 32) ^
                     (s_nCounter.fetch_add(1) * 0x9E3779B97F4A7C15ull);
        for (size_t i = 0; i < count; ++i) {
            x ^= x >> 33;
            x *= 0xFF51AFD7ED558CCDull;
            bytes[i] = static_cast<unsigned char>(x >> 56);
        }
    }
    for (size_t i = 0; i < count; ++i)
        out[i] = RANDOM_CHARS[bytes[i] % RANDOM_CHAR_COUNT];
}

bool FileSystemLacksFlag(int error)
{
    return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP;
}

}  // namespace

std::string MakeTemporaryName(const std::string& path)
{
    const size_t start = NameStart(path);
    const size_t markLength = std::strlen(TEMPORARY_MARK);
    // "." + name + mark + random part must stay within one name's limit.
    const size_t room = NAME_MAX - 1 - markLength - TEMPORARY_RANDOM_LENGTH;
    const size_t kept = WholeCharacters(path.data() + start, path.size() - start, room);
    std::string name;
    name.reserve(start + 1 + kept + markLength + TEMPORARY_RANDOM_LENGTH);
    name.append(path, 0, start);
    name += '.';
    name.append(path, start, kept);
    name += TEMPORARY_MARK;
    char random[TEMPORARY_RANDOM_LENGTH];
    RandomCharacters(random, TEMPORARY_RANDOM_LENGTH);
    name.append(random, TEMPORARY_RANDOM_LENGTH);
    return name;
}

bool IsTemporaryName(const std::string& name)
{
    const size_t markLength = std::strlen(TEMPORARY_MARK);
    if (name.size() < 1 + markLength + TEMPORARY_RANDOM_LENGTH || name[0] != '.')
        return false;
    const size_t mark = name.size() - TEMPORARY_RANDOM_LENGTH - markLength;
    if (name.compare(mark, markLength, TEMPORARY_MARK) != 0)
        return false;
    for (size_t i = name.size() - TEMPORARY_RANDOM_LENGTH; i < name.size(); ++i) {
        if (!std::memchr(RANDOM_CHARS, name[i], RANDOM_CHAR_COUNT))
            return false;
    }
    return true;
}

namespace {

// The mark's value: what the writer puts there, and all it is compared with.
constexpr char MARK_VALUE[] = "pelto temporary output";

}  // namespace

bool MarkTemporaryFile(int fd)
{
    return ::fsetxattr(fd, TEMPORARY_ATTRIBUTE, MARK_VALUE, sizeof MARK_VALUE - 1, 0) == 0;
}

void UnmarkTemporaryFile(int fd)
{
    ::fremovexattr(fd, TEMPORARY_ATTRIBUTE);
}

void UnmarkPlacedFile(int dirFd, const std::string& name)
{
    const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return;
    UnmarkTemporaryFile(fd);
    ::close(fd);
}

bool IsMarkedTemporaryFile(int fd)
{
    char value[sizeof MARK_VALUE];
    const ssize_t n = ::fgetxattr(fd, TEMPORARY_ATTRIBUTE, value, sizeof value);
    return n == static_cast<ssize_t>(sizeof MARK_VALUE - 1) && std::memcmp(value, MARK_VALUE, sizeof MARK_VALUE - 1) == 0;
}

EMoveResult MoveIntoPlace(const std::string& temporary, const std::string& path, bool bReplace, int dirFd)
{
    if (auto hook = g_beforeMove.load())
        hook(path);
    const char* const from = temporary.c_str();
    const char* const to = path.c_str();
    if (bReplace)
        return ::renameat(dirFd, from, dirFd, to) == 0 ? EMoveResult::MOVE_DONE : EMoveResult::MOVE_FAILED;
    if (::renameat2(dirFd, from, dirFd, to, RENAME_NOREPLACE) == 0)
        return EMoveResult::MOVE_DONE;
    if (errno == EEXIST)
        return EMoveResult::MOVE_TAKEN;
    if (!FileSystemLacksFlag(errno))
        return EMoveResult::MOVE_FAILED;
    // A file system without the flag (NFS, some FUSE ones): a new link never
    // replaces either. The temporary name goes once the link is made.
    if (::linkat(dirFd, from, dirFd, to, 0) == 0) {
        ::unlinkat(dirFd, from, 0);
        return EMoveResult::MOVE_DONE;
    }
    if (errno == EEXIST)
        return EMoveResult::MOVE_TAKEN;
    if (errno != EPERM && !FileSystemLacksFlag(errno))
        return EMoveResult::MOVE_FAILED;
    // Neither the flag nor links (FAT and the like): the name is looked at
    // just before a plain rename. Only a file made in that moment could be
    // replaced.
    struct stat info;
    if (::fstatat(dirFd, to, &info, AT_SYMLINK_NOFOLLOW) == 0)
        return EMoveResult::MOVE_TAKEN;
    return ::renameat(dirFd, from, dirFd, to) == 0 ? EMoveResult::MOVE_DONE : EMoveResult::MOVE_FAILED;
}

EMoveResult LinkIntoPlace(int fd, const std::string& path, bool bFinal, int dirFd)
{
    if (auto hook = g_beforeMove.load(); hook && bFinal)
        hook(path);
    // The descriptor itself names the file where the process may do that
    // (it may read any file: root), which saves a walk through /proc.
    static std::atomic<bool> s_bByDescriptor{true};
    if (s_bByDescriptor.load(std::memory_order_relaxed)) {
        if (::linkat(fd, "", dirFd, path.c_str(), AT_EMPTY_PATH) == 0)
            return EMoveResult::MOVE_DONE;
        if (errno == EEXIST)
            return EMoveResult::MOVE_TAKEN;
        if (errno != ENOENT && errno != EPERM && errno != EINVAL)
            return EMoveResult::MOVE_FAILED;
        // Not allowed (or the folder is gone, which the next call tells).
        s_bByDescriptor.store(false, std::memory_order_relaxed);
    }
    char self[64];
    std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
    if (::linkat(AT_FDCWD, self, dirFd, path.c_str(), AT_SYMLINK_FOLLOW) == 0)
        return EMoveResult::MOVE_DONE;
    return errno == EEXIST ? EMoveResult::MOVE_TAKEN : EMoveResult::MOVE_FAILED;
}

bool UnnamedFilesCanBeLinked()
{
    static const bool s_bCan = ::access("/proc/self/fd", X_OK) == 0;
    return s_bCan;
}

std::string FolderOfOutput(const std::string& path)
{
    const size_t start = NameStart(path);
    return start == 0 ? std::string(".") : path.substr(0, start);
}

bool SyncFolderOf(const std::string& path, int dirFd)
{
    const std::string folder = FolderOfOutput(path);
    const int fd = ::openat(dirFd, folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return false;
    int rc;
    do {
        rc = ::fsync(fd);
    } while (rc != 0 && errno == EINTR);
    // A folder that cannot be synced as such (some file systems refuse it)
    // has nothing to flush.
    const bool bOk = rc == 0 || errno == EINVAL;
    ::close(fd);
    return bOk;
}

int RemoveStaleTemporaryFiles(const std::string& folder, time_t now, int baseFd)
{
    const int folderFd = ::openat(baseFd, folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0)
        return 0;
    DIR* dir = ::fdopendir(folderFd);
    if (!dir) {
        ::close(folderFd);
        return 0;
    }
    const int dirFd = ::dirfd(dir);
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (entry->d_type != DT_REG && entry->d_type != DT_UNKNOWN)
            continue;
        const std::string name = entry->d_name;
        if (!IsTemporaryName(name))
            continue;
        struct stat info;
        if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(info.st_mode))
            continue;
        if (info.st_mtime > now - TEMPORARY_STALE_SECONDS)
            continue;
        // A writer that still lives holds its file locked. On a file system
        // without locks only the age tells.
        const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Only a file of ours: one that carries the writer's mark.
        if (!IsMarkedTemporaryFile(fd)) {
            ::close(fd);
            continue;
        }
        const bool bHeld = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
        if (!bHeld && ::unlinkat(dirFd, name.c_str(), 0) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

void SetBeforeMoveForTesting(void (*hook)(const std::string& path))
{
    g_beforeMove.store(hook);
}
