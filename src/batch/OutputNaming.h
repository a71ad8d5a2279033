#pragma once
// Where a number goes in a numbered output name.

#include <cstddef>
#include <string>

// The position in `path` at which ".N" and the extension are put: the dot of
// a run of digits (possibly empty) that stands between two dots before the
// extension, else the last dot, else the end of the path.
size_t FindNumberPosition(const std::string& path);
