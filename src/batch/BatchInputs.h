#pragma once
// The files a batch reads, known by device and inode, so that no output is
// put over one of them whatever name the output and the input were given.

#include <sys/types.h>

#include <cstddef>
#include <functional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

class CBatchInputs {
public:
    // Notes the file every path names (a link: both the link and the file
    // it leads to). A path that names nothing is passed over.
    explicit CBatchInputs(const std::vector<std::string>& paths);
    // Whether the name `name`, in the folder open at dirFd (AT_FDCWD: as a
    // path), is itself one of the inputs: the entry that an output put in
    // place there would replace.
    bool Holds(int dirFd, const std::string& name) const;

private:
    struct SHash {
        size_t operator()(const std::pair<dev_t, ino_t>& id) const
        {
            return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.second) * 31u +
                                                   static_cast<unsigned long long>(id.first));
        }
    };
    std::unordered_set<std::pair<dev_t, ino_t>, SHash> m_files;  // device and inode of each input
};
