// Temporary names of outputs being written: how they are made and told,
// the file CTextFile opens under one, moving a finished file into place (new
// names never replaced, an accepted overwrite replaced in one step), and
// removing what a killed run left behind.

#include "fileio/TemporaryOutput.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/FileBytes.h"
#include "fileio/TextFile.h"

namespace {

std::vector<std::string> List(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Sets the file's last change `seconds` back from now.
void Age(const std::string& path, time_t seconds) {
    struct timeval times[2];
    gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    ASSERT_EQ(::utimes(path.c_str(), times), 0) << path;
}

class TemporaryOutputTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/pelto-temporary-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_strDir = pattern;
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(m_strDir, ec);
    }
    std::string PathOf(const std::string& name) const { return m_strDir + "/" + name; }

    std::string m_strDir;
};

}  // namespace

TEST_F(TemporaryOutputTest, NamesAreHiddenBesideTheOutputAndTold) {
    struct {
        std::string path;
        std::string start;  // what the name starts with, before the six random characters
    } rows[] = {
        {"dir/a.txt", "dir/.a.txt.pelto-"},
        {"a.txt", ".a.txt.pelto-"},
        {"/x/y.z/PAGE.TXT", "/x/y.z/.PAGE.TXT.pelto-"},
        // The name is cut so that the temporary name stays within a name's limit.
        {"d/" + std::string(300, 'n') + ".txt", "d/." + std::string(NAME_MAX - 14, 'n') + ".pelto-"},
    };
    for (const auto& row : rows) {
        const std::string name = MakeTemporaryName(row.path);
        ASSERT_EQ(name.size(), row.start.size() + TEMPORARY_RANDOM_LENGTH) << row.path;
        EXPECT_EQ(name.compare(0, row.start.size(), row.start), 0) << name;
        const std::string part = name.substr(name.rfind('/') + 1);
        EXPECT_LE(part.size(), size_t(NAME_MAX));
        EXPECT_TRUE(IsTemporaryName(part)) << part;
        EXPECT_NE(MakeTemporaryName(row.path), name) << "two names alike";
    }
    struct {
        const char* name;
        bool bTemporary;
    } told[] = {
        {".a.txt.pelto-Ab3dE9", true}, {".pelto-abcdef", false},      {"a.txt.pelto-Ab3dE9", false},
        {".a.txt.pelto-Ab3dE", false}, {".a.txt.pelto-Ab3dE9x", false}, {".a.txt.pelto-Ab3d.9", false},
        {".a.txt", false},             {"a.txt", false},               {".a.pelto-Ab3dE9.txt", false},
    };
    for (const auto& row : told)
        EXPECT_EQ(IsTemporaryName(row.name), row.bTemporary) << row.name;
}

// A new output is written into a file without a name, which nothing can
// see or leave behind, and linked to its name when it is complete; never
// over an existing file.
TEST_F(TemporaryOutputTest, NewOutputIsUnnamedUntilItIsLinked) {
    const std::string path = PathOf("out.txt");
    CTextFile file;
    ASSERT_EQ(file.OpenTemporary(path.c_str(), TF_OPEN_OUTPUT, false), 1);
    if (!file.IsUnnamed())
        GTEST_SKIP() << "no unnamed files on this file system";
    char buffer[PATH_MAX] = "x";
    EXPECT_STREQ(file.GetFilePath(buffer, sizeof buffer), "");
    EXPECT_EQ(file.WriteText("a\n"), 3u);
    EXPECT_EQ(List(m_strDir), std::vector<std::string>{});
    WriteBytes(PathOf("taken.txt"), "taken");
    EXPECT_EQ(file.LinkAs(PathOf("taken.txt").c_str()), EMoveResult::MOVE_TAKEN);
    EXPECT_EQ(ReadBytes(PathOf("taken.txt")), "taken");
    EXPECT_EQ(file.LinkAs(path.c_str()), EMoveResult::MOVE_DONE);
    EXPECT_EQ(ReadBytes(path), "a\r\n");  // what was collected is written first
    EXPECT_EQ(file.WriteText("b\n"), 3u);
    file.Close();
    EXPECT_FALSE(file.WriteFailed());
    EXPECT_EQ(ReadBytes(path), "a\r\nb\r\n");
    // A new file's permissions: 0666 less the umask.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    struct stat info;
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0666 & ~mask);

    // Discarded, it leaves nothing.
    ASSERT_EQ(file.OpenTemporary(PathOf("gone.txt").c_str(), TF_OPEN_OUTPUT, false), 1);
    EXPECT_EQ(file.WriteText("partial\n"), 9u);
    file.Discard();
    EXPECT_EQ(List(m_strDir), (std::vector<std::string>{"out.txt", "taken.txt"}));
    // A folder that is not there: nothing is made, errno tells.
    EXPECT_EQ(file.OpenTemporary(PathOf("missing/out.txt").c_str(), TF_OPEN_OUTPUT, false), 0);
    EXPECT_EQ(errno, ENOENT);
}

// An output that will replace a file is written under a hidden temporary
// name beside it, held exclusively, with the old file's permissions.
TEST_F(TemporaryOutputTest, ReplacingOutputIsNamedBesideTheOld) {
    const std::string path = PathOf("out.txt");
    WriteBytes(path, "old");
    ASSERT_EQ(::chmod(path.c_str(), 0604), 0);
    CTextFile file;
    ASSERT_EQ(file.OpenTemporary(path.c_str(), TF_OPEN_OUTPUT, true), 1);
    EXPECT_FALSE(file.IsUnnamed());
    char buffer[PATH_MAX];
    const std::string temporary = file.GetFilePath(buffer, sizeof buffer);
    EXPECT_EQ(temporary.rfind(m_strDir + "/.out.txt.pelto-", 0), 0u) << temporary;
    EXPECT_EQ(file.WriteText("a\n"), 3u);
    EXPECT_TRUE(file.Sync());
    // Nobody else may open it while it is written.
    CTextFile other;
    EXPECT_EQ(other.Open(temporary.c_str(), TF_OPEN_INPUT), 0);
    struct stat info;
    ASSERT_EQ(::stat(temporary.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0604u);
    EXPECT_EQ(file.LinkAs(path.c_str()), EMoveResult::MOVE_FAILED);  // only for an unnamed file
    file.Close();
    EXPECT_EQ(ReadBytes(temporary), "a\r\n");
    EXPECT_EQ(ReadBytes(path), "old");

    // Discard removes the temporary file.
    ASSERT_EQ(file.OpenTemporary(path.c_str(), TF_OPEN_OUTPUT, true), 1);
    file.Discard();
    EXPECT_EQ(List(m_strDir), (std::vector<std::string>{temporary.substr(m_strDir.size() + 1), "out.txt"}));
}

TEST_F(TemporaryOutputTest, MoveNeverReplacesUnasked) {
    WriteBytes(PathOf(".t1"), "new one");
    EXPECT_EQ(MoveIntoPlace(PathOf(".t1"), PathOf("free.txt"), false), EMoveResult::MOVE_DONE);
    EXPECT_EQ(ReadBytes(PathOf("free.txt")), "new one");

    WriteBytes(PathOf(".t2"), "new two");
    WriteBytes(PathOf("taken.txt"), "old");
    EXPECT_EQ(MoveIntoPlace(PathOf(".t2"), PathOf("taken.txt"), false), EMoveResult::MOVE_TAKEN);
    EXPECT_EQ(ReadBytes(PathOf("taken.txt")), "old");
    EXPECT_EQ(ReadBytes(PathOf(".t2")), "new two");
    // A link that leads nowhere is a name taken too; its target is not made.
    ASSERT_EQ(::symlink(PathOf("nowhere.txt").c_str(), PathOf("link.txt").c_str()), 0);
    EXPECT_EQ(MoveIntoPlace(PathOf(".t2"), PathOf("link.txt"), false), EMoveResult::MOVE_TAKEN);
    EXPECT_FALSE(std::filesystem::exists(PathOf("nowhere.txt")));

    // An accepted overwrite replaces the old file in one step.
    EXPECT_EQ(MoveIntoPlace(PathOf(".t2"), PathOf("taken.txt"), true), EMoveResult::MOVE_DONE);
    EXPECT_EQ(ReadBytes(PathOf("taken.txt")), "new two");

    // A folder under the name is not replaced, nor is a missing folder made.
    ASSERT_EQ(::mkdir(PathOf("dir.txt").c_str(), 0700), 0);
    WriteBytes(PathOf(".t3"), "three");
    EXPECT_EQ(MoveIntoPlace(PathOf(".t3"), PathOf("dir.txt"), true), EMoveResult::MOVE_FAILED);
    EXPECT_EQ(MoveIntoPlace(PathOf(".t3"), PathOf("dir.txt"), false), EMoveResult::MOVE_TAKEN);
    EXPECT_EQ(MoveIntoPlace(PathOf(".t3"), PathOf("no/such.txt"), false), EMoveResult::MOVE_FAILED);
    EXPECT_EQ(ReadBytes(PathOf(".t3")), "three");
    EXPECT_TRUE(SyncFolderOf(PathOf("taken.txt")));
}

// Gives the file at path the mark that the writer puts on its temporary
// files; false when the file system keeps no such mark.
bool MarkAsOurs(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool bMarked = MarkTemporaryFile(fd);
    ::close(fd);
    return bMarked;
}

TEST_F(TemporaryOutputTest, OnlyStaleUnheldTemporaryFilesAreRemoved) {
    const time_t now = time(nullptr);
    const std::string stale = ".a.txt.pelto-Stale1";
    const std::string fresh = ".a.txt.pelto-Fresh1";
    const std::string held = ".b.txt.pelto-Held01";
    const std::string other = ".a.txt.pelto-old";  // no name of ours: too short
    const std::string folder = ".c.txt.pelto-Dir001";
    for (const std::string& name : {stale, fresh, held, other})
        WriteBytes(PathOf(name), "partial");
    for (const std::string& name : {stale, fresh, held, other}) {
        if (!MarkAsOurs(PathOf(name)))
            GTEST_SKIP() << "the file system here keeps no extended attributes";
    }
    ASSERT_EQ(::mkdir(PathOf(folder).c_str(), 0700), 0);
    ASSERT_EQ(::symlink(PathOf("x").c_str(), PathOf(".d.txt.pelto-Link01").c_str()), 0);
    // A writer that still lives holds its file, however old.
    CTextFile writer;
    ASSERT_EQ(writer.Open(PathOf(held).c_str(), TF_WRITE | TF_SHARE_EXCLUSIVE | TF_CREATE | TF_KEEP_EXISTING), 1);
    for (const std::string& name : {stale, held, other, folder})
        Age(PathOf(name), TEMPORARY_STALE_SECONDS + 60);
    Age(PathOf(fresh), TEMPORARY_STALE_SECONDS - 60);

    EXPECT_EQ(RemoveStaleTemporaryFiles(m_strDir, now), 1);
    EXPECT_EQ(List(m_strDir), (std::vector<std::string>{fresh, other, held, folder, ".d.txt.pelto-Link01"}));
    writer.Close();
    EXPECT_EQ(RemoveStaleTemporaryFiles(m_strDir, now), 1);
    EXPECT_FALSE(std::filesystem::exists(PathOf(held)));
    EXPECT_EQ(RemoveStaleTemporaryFiles(PathOf("missing"), now), 0);
}

// Files of the user's whose names have the shape of a temporary name, old
// and held by nobody, are left alone: only a file that carries the writer's
// mark is one of ours. The file the writer makes carries it while it is
// being written, and the output it becomes does not.
TEST_F(TemporaryOutputTest, FilesOfTheUserOfTheSameShapeStay) {
    const time_t now = time(nullptr);
    const std::vector<std::string> users = {".notes.pelto-backup", ".a.txt.pelto-Stale1", ".x.pelto-000000"};
    for (const std::string& name : users) {
        WriteBytes(PathOf(name), "the user's notes");
        ASSERT_TRUE(IsTemporaryName(name)) << name;
        Age(PathOf(name), 2 * TEMPORARY_STALE_SECONDS);
    }
    EXPECT_EQ(RemoveStaleTemporaryFiles(m_strDir, now), 0);
    EXPECT_EQ(List(m_strDir), (std::vector<std::string>{".a.txt.pelto-Stale1", ".notes.pelto-backup", ".x.pelto-000000"}));
    for (const std::string& name : users)
        EXPECT_EQ(ReadBytes(PathOf(name)), "the user's notes") << name;

    // One the writer left behind (its run was killed) is removed once stale.
    const std::string path = PathOf("out.txt");
    CTextFile file;
    ASSERT_EQ(file.OpenTemporary(path.c_str(), TF_OPEN_OUTPUT, true), 1);
    char buffer[PATH_MAX];
    const std::string temporary = file.GetFilePath(buffer, sizeof buffer);
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    if (!IsMarkedTemporaryFile(fd)) {
        ::close(fd);
        GTEST_SKIP() << "the file system here keeps no extended attributes";
    }
    // Closed, it is on its way into place: no longer marked.
    file.WriteText("text");
    file.Close();
    EXPECT_FALSE(IsMarkedTemporaryFile(fd));
    ::close(fd);
    ASSERT_TRUE(MarkAsOurs(temporary));  // as a killed writer leaves it
    Age(temporary, 2 * TEMPORARY_STALE_SECONDS);
    EXPECT_EQ(RemoveStaleTemporaryFiles(m_strDir, now), 1);
    EXPECT_FALSE(std::filesystem::exists(temporary));
    EXPECT_EQ(List(m_strDir).size(), users.size());
}

// An unnamed output linked under a temporary name on its way over a file
// carries the mark there, as a file made under that name does, and loses
// it when it is closed.
TEST_F(TemporaryOutputTest, UnnamedFileUnderATemporaryNameIsMarked) {
    const std::string path = PathOf("out.txt");
    CTextFile file;
    ASSERT_EQ(file.OpenTemporary(path.c_str(), TF_OPEN_OUTPUT, false), 1);
    if (!file.IsUnnamed())
        GTEST_SKIP() << "no unnamed files on this file system";
    const std::string temporary = MakeTemporaryName(path);
    ASSERT_EQ(file.LinkAs(temporary.c_str(), false), EMoveResult::MOVE_DONE);
    WriteBytes(PathOf("probe"), "");
    if (!MarkAsOurs(PathOf("probe")))
        GTEST_SKIP() << "the file system here keeps no extended attributes";
    const int fd = ::open(temporary.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(IsMarkedTemporaryFile(fd));
    ASSERT_EQ(MoveIntoPlace(temporary, path, true), EMoveResult::MOVE_DONE);
    file.Close();
    EXPECT_FALSE(IsMarkedTemporaryFile(fd));
    ::close(fd);
}
