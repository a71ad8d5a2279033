#pragma once
// Outputs are written into a file of their own until they are complete and
// then put in place, so that a final name never holds a partial file: an
// unnamed file in the output's folder (O_TMPFILE) that is linked to a new
// name, or, for an output that replaces a file and where the file system has
// no unnamed files, a hidden temporary name beside the final one
// (".NAME.pelto-XXXXXX") that is moved into place. These are the operations
// on those files and names: making a name, telling one, putting a finished
// file in place, making that last through a power cut, and removing the
// temporary files that a killed run left behind.

#include <fcntl.h>

#include <ctime>
#include <string>

// The part that every temporary name has in front of its six random bytes.
constexpr const char* TEMPORARY_MARK = ".pelto-";
// Random characters behind the mark.
constexpr size_t TEMPORARY_RANDOM_LENGTH = 6;
// The extended attribute that marks a file as a temporary file of ours: the
// writer sets it on the file it creates under a temporary name and takes it
// off before the file goes into place. A file of a temporary name's shape
// that lacks it (the user's, or one on a file system without extended
// attributes) is never removed.
constexpr const char* TEMPORARY_ATTRIBUTE = "user.pelto.temporary";
// A temporary file left alone for this long, that no process holds, belongs
// to a run that ended without removing it.
constexpr time_t TEMPORARY_STALE_SECONDS = 60 * 60;

// A new temporary name for the output `path`, in its folder: "." + its name
// part (cut to whole characters where the whole name would be longer than
// a name may be) + TEMPORARY_MARK + six random letters and digits.
std::string MakeTemporaryName(const std::string& path);

// Whether `name` (a name part, no folder) is one that MakeTemporaryName makes.
bool IsTemporaryName(const std::string& name);

// Marks the file open at fd as a temporary file of ours (see
// TEMPORARY_ATTRIBUTE); false when the file system keeps no such mark.
bool MarkTemporaryFile(int fd);
// Takes the mark off the file open at fd.
void UnmarkTemporaryFile(int fd);
// Takes the mark off the file moved into place as `name` in the folder open
// at dirFd (no link followed). A file that cannot be opened to read keeps
// it, which does no harm: only temporary names are ever cleared.
void UnmarkPlacedFile(int dirFd, const std::string& name);
// Whether the file open at fd carries the mark.
bool IsMarkedTemporaryFile(int fd);

enum class EMoveResult {
    MOVE_DONE,    // the file is under its final name
    MOVE_TAKEN,   // the final name exists and was not to be replaced
    MOVE_FAILED,  // the system refused the move (errno tells why)
};

// The operations below that take names take them, when relative, in the
// folder open at dirFd (AT_FDCWD: the working folder), so that an output can
// be put into a folder reached without following links.

// Moves the complete file `temporary` to `path`. bReplace: an existing file
// of that name is replaced in one step (rename). Otherwise an existing name
// is never replaced: renameat2 with RENAME_NOREPLACE, or link and unlink
// where the file system does not know that flag. On MOVE_TAKEN and
// MOVE_FAILED the temporary file is still there.
EMoveResult MoveIntoPlace(const std::string& temporary, const std::string& path, bool bReplace, int dirFd = AT_FDCWD);

// Gives the unnamed file open at fd (O_TMPFILE) the name `path`, which it
// never takes from an existing file: MOVE_TAKEN when the name exists.
// bFinal: the name is the output's own (false: a temporary name on the way
// to it, which the test seam passes over).
EMoveResult LinkIntoPlace(int fd, const std::string& path, bool bFinal = true, int dirFd = AT_FDCWD);

// Whether an unnamed file can be given a name here (the process's open
// files are seen under /proc/self/fd, through which it is linked).
bool UnnamedFilesCanBeLinked();

// The folder part of an output's path, "." when it has none.
std::string FolderOfOutput(const std::string& path);

// Flushes the folder that holds `path` to the disk (fsync), so that a move
// into it lasts through a power cut. False when the folder cannot be synced.
bool SyncFolderOf(const std::string& path, int dirFd = AT_FDCWD);

// Removes, in `folder` ("" for the working folder), the temporary files
// that carry the mark of ours, whose last change is older than
// TEMPORARY_STALE_SECONDS before `now` and that no process holds (the
// writer keeps an exclusive lock on its temporary file while it lives).
// Returns how many were removed.
int RemoveStaleTemporaryFiles(const std::string& folder, time_t now, int dirFd = AT_FDCWD);

// Test seam: `hook` runs with the final path just before each move into
// place (null: none). For tests of a name taken while its output was being
// written; the program never sets it.
void SetBeforeMoveForTesting(void (*hook)(const std::string& path));
