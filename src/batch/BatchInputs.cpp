#include "batch/BatchInputs.h"

#include <fcntl.h>
#include <sys/stat.h>

CBatchInputs::CBatchInputs(const std::vector<std::string>& paths)
{
    struct stat info;
    for (const std::string& path : paths) {
        if (::lstat(path.c_str(), &info) != 0)
            continue;
        m_files.insert({info.st_dev, info.st_ino});
        if (S_ISLNK(info.st_mode) && ::stat(path.c_str(), &info) == 0)
            m_files.insert({info.st_dev, info.st_ino});
    }
}

bool CBatchInputs::Holds(int dirFd, const std::string& name) const
{
    struct stat info;
    if (m_files.empty() || ::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    return m_files.count({info.st_dev, info.st_ino}) != 0;
}
