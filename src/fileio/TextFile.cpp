// CTextFile on POSIX: descriptors, advisory locks for the share modes, a
// read-only mapping (or an allocation, or a decoded text put in its place) as
// the memory copy of a loaded file, and a write buffer for WriteText and
// WriteBytes.

#include "fileio/TextFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cwchar>
#include <new>
#include <utility>

#include "fileio/LineEnds.h"
#include "fileio/TemporaryOutput.h"
#include "platform/MbPath.h"

namespace {

// WriteText and WriteBytes write their collected text once this much has
// come together. The buffer holds twice as much: a piece shorter than the
// limit is appended whole before the write.
constexpr size_t PENDING_LIMIT = 64 * 1024;
constexpr size_t PENDING_CAPACITY = 2 * PENDING_LIMIT;

// Largest count handed to one read or write call.
constexpr size_t IO_CHUNK = size_t(1) << 30;

// Bytes that may still be written before writes fail (test seam); UINT64_MAX
// means no limit.
std::atomic<uint64_t> g_nWriteBudget{UINT64_MAX};

// write() with the test seam in front of it: cuts the write at the budget and
// fails with ENOSPC once the budget is used up.
ssize_t PlatformWrite(int fd, const void* data, size_t size) {
    uint64_t budget = g_nWriteBudget.load(std::memory_order_relaxed);
    while (budget != UINT64_MAX) {
        if (budget == 0) {
            errno = ENOSPC;
            return -1;
        }
        size_t granted = size < budget ? size : static_cast<size_t>(budget);
        if (g_nWriteBudget.compare_exchange_weak(budget, budget - granted, std::memory_order_relaxed)) {
            size = granted;
            break;
        }
    }
    return ::write(fd, data, size);
}

// Copies up to this size are read into a buffer that the object keeps from
// one file to the next: workers that load file after file then neither
// fault in new memory nor map and unmap it, each of which waits on the one
// lock of the process's address space that all workers share. Larger
// copies are made in a mapping of their own whose pages are all faulted in
// by one call, which costs far less than faulting them in page by page while
// the read fills them.
constexpr size_t KEPT_COPY_LIMIT = size_t(64) << 20;
// The kept buffer's size is a multiple of this.
constexpr size_t KEPT_COPY_STEP = size_t(1) << 20;

char* CopyString(const char* text) {
    size_t length = std::strlen(text);
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// Length of the character at text (at most remaining bytes) in the current
// locale; an invalid or incomplete sequence counts as one byte.
size_t CharLength(const char* text, size_t remaining, std::mbstate_t& state) {
    size_t n = std::mbrlen(text, remaining, &state);
    if (n == 0 || n == static_cast<size_t>(-1) || n == static_cast<size_t>(-2)) {
        state = std::mbstate_t{};
        return 1;
    }
    return n;
}

// Copies source into dest character by character, as far as whole characters
// fit into size - 1 bytes, and terminates dest.
void CopyWholeChars(char* dest, int size, const char* source) {
    size_t room = static_cast<size_t>(size) - 1;
    size_t used = 0;
    size_t remaining = std::strlen(source);
    std::mbstate_t state{};
    while (remaining > 0) {
        size_t n = CharLength(source, remaining, state);
        if (used + n > room)
            break;
        std::memcpy(dest + used, source, n);
        used += n;
        source += n;
        remaining -= n;
    }
    dest[used] = '\0';
}

}  // namespace

void CTextFile::SetWriteFailureForTesting(uint64_t nFailAfterBytes) {
    g_nWriteBudget.store(nFailAfterBytes, std::memory_order_relaxed);
}

CTextFile::CTextFile()
    : m_bText(0),
      m_bLoaded(0),
      m_pData(nullptr),
      m_nPos(0),
      m_nSize(0),
      m_pszPath(nullptr),
      m_hFile(-1),
      m_bMapped(false),
      m_bWriteFailed(false),
      m_pPendingEnd(nullptr),
      m_pPendingFlush(nullptr),
      m_bWritable(false),
      m_bAttached(false),
      m_bUnnamed(false),
      m_bMarked(false),
      m_nDirFd(AT_FDCWD),
      m_bRegular(false),
      m_pMapBase(nullptr),
      m_nMapLength(0),
      m_bReplaced(false),
      m_bKeptCopy(false),
      m_pKeptBuffer(nullptr),
      m_nKeptCapacity(0),
      m_bSpareByte(false),
      m_pZeroed(nullptr),
      m_nZeroedByte(0),
      m_nWindowStart(0),
      m_nWindowLength(0),
      m_aLineEnds() {
    m_aLineEnds[LINE_WINDOW_BLOCKS] = ~uint64_t(0);
}

CTextFile::~CTextFile() {
    CTextFile::Close();
    if (m_pKeptBuffer)
        ::munmap(m_pKeptBuffer, m_nKeptCapacity);
}

unsigned char* CTextFile::KeptBuffer(size_t size) {
    if (size > m_nKeptCapacity) {
        // Grown at least twofold and by whole steps, so that a run of ever
        // larger files grows it a few times only; its pages are faulted in
        // by the one call that maps them.
        size_t capacity = m_nKeptCapacity * 2;
        if (capacity < size || capacity > KEPT_COPY_LIMIT)
            capacity = size;
        capacity = (capacity + KEPT_COPY_STEP - 1) / KEPT_COPY_STEP * KEPT_COPY_STEP;
        if (m_pKeptBuffer)
            ::munmap(m_pKeptBuffer, m_nKeptCapacity);
        m_pKeptBuffer = nullptr;
        m_nKeptCapacity = 0;
        void* buffer = ::mmap(nullptr, capacity, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
        if (buffer == MAP_FAILED)
            return nullptr;
        m_pKeptBuffer = static_cast<unsigned char*>(buffer);
        m_nKeptCapacity = capacity;
    }
    return m_pKeptBuffer;
}

namespace {

// Tries of TakeLock on a file the open has just created, 1 ms apart.
constexpr int NEW_FILE_LOCK_TRIES = 1000;

// New temporary names tried when the one made exists already.
constexpr int TEMPORARY_NAME_TRIES = 100;

// Locks fd in the share mode nLock without waiting; false when someone holds
// the file in a way that excludes it. A file this open has just created
// (bCreated) is its creator's: whoever holds it then has opened an empty new
// file, mostly another run probing whether the name is taken, and lets go at
// once. The lock is tried again for a while, so that the creation does not
// fail and leave behind an empty file under a name that the other run has
// passed over.
bool TakeLock(int fd, int nLock, bool bCreated) {
    for (int tries = bCreated ? NEW_FILE_LOCK_TRIES : 1;; ) {
        if (::flock(fd, nLock | LOCK_NB) == 0 || errno != EWOULDBLOCK)
            return true;
        if (--tries == 0)
            return false;
        const struct timespec pause = {0, 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
}

}  // namespace

int CTextFile::OpenOnce(const char* path, int nAccess, int nLock, uint32_t flags, int dirFd) {
    int oflags = nAccess | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
    if (flags & TF_CREATE) {
        oflags |= O_CREAT;
        if (flags & TF_CREATE_NEW)
            oflags |= O_EXCL;
    }
    int fd;
    do {
        fd = ::openat(dirFd, path, oflags, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return -1;
    // O_NONBLOCK only keeps the open of a named pipe from waiting for the
    // other end; reads and writes block as usual.
    int fl = ::fcntl(fd, F_GETFL);
    if (fl >= 0)
        ::fcntl(fd, F_SETFL, fl & ~O_NONBLOCK);

    // A file this open made (O_EXCL) and then gives up is removed again, so
    // that a failed creation leaves no empty file behind.
    const bool bCreated = (flags & TF_CREATE) && (flags & TF_CREATE_NEW);
    auto fail = [&] {
        const int error = errno;
        ::close(fd);
        if (bCreated)
            ::unlinkat(dirFd, path, 0);
        errno = error;
        return -1;
    };
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        return fail();
    // Someone holding the file in a way our share mode excludes makes the
    // open fail. A file system without flock support leaves the file unlocked.
    if (!TakeLock(fd, nLock, bCreated))
        return fail();
    // Emptied only now that the lock is ours, so that a file held by someone
    // else is never cut.
    if ((flags & TF_CREATE) && !(flags & TF_KEEP_EXISTING) && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (::ftruncate(fd, 0) != 0) {
            ::close(fd);
            return -1;
        }
    }
    m_bRegular = S_ISREG(st.st_mode);
    return fd;
}

int CTextFile::Open(const char* path, uint32_t flags) {
    Close();
    m_bWriteFailed = false;
    if (!path)
        return 0;

    int nAccess;
    if (flags & TF_READWRITE)
        nAccess = O_RDWR;
    else if (flags & TF_WRITE)
        nAccess = O_WRONLY;
    else
        nAccess = O_RDONLY;

    int nLock;
    if (flags & TF_SHARE_EXCLUSIVE)
        nLock = LOCK_EX;
    else if (flags & (TF_SHARE_READWRITE | TF_SHARE_READ))
        nLock = LOCK_SH;
    else
        return 0;

    // A name means that name: a relative one is looked for in the working
    // folder and nowhere else.
    const int fd = OpenOnce(path, nAccess, nLock, flags);
    if (fd < 0)
        return 0;
    return Adopt(fd, path, nAccess, flags);
}

int CTextFile::OpenTemporary(const char* path, uint32_t flags, bool bReplacing, int dirFd) {
    Close();
    m_bWriteFailed = false;
    if (!path)
        return 0;
    const std::string folder = FolderOfOutput(path);
    int unnamed = -1;
    if (UnnamedFilesCanBeLinked()) {
        unnamed = ::openat(dirFd, folder.c_str(), O_WRONLY | O_TMPFILE | O_CLOEXEC, 0666);
        // A file system without unnamed files goes on below; any other
        // failure (no folder, no permission) is the same for a named file.
        if (unnamed < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
            return 0;
    }
    if (unnamed >= 0 && !bReplacing) {
        // Nobody else can open it: it needs no lock.
        m_bRegular = true;
        m_bUnnamed = true;
        return Adopt(unnamed, "", O_WRONLY, flags);
    }
    int nMode = -1;
    struct stat old;
    if (bReplacing && ::fstatat(dirFd, path, &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(old.st_mode))
        nMode = static_cast<int>(old.st_mode & 07777);
    if (unnamed >= 0) {
        // Given its permissions, its mark and its lock before it has a
        // name, and only then its temporary name: under that name it is
        // always a marked file of ours, however the run ends.
        if (nMode >= 0)
            ::fchmod(unnamed, static_cast<mode_t>(nMode));
        m_bMarked = MarkTemporaryFile(unnamed);
        ::flock(unnamed, LOCK_EX | LOCK_NB);
        for (int tries = 0; tries < TEMPORARY_NAME_TRIES; ++tries) {
            const std::string name = MakeTemporaryName(path);
            const EMoveResult linked = LinkIntoPlace(unnamed, name, false, dirFd);
            if (linked == EMoveResult::MOVE_TAKEN)
                continue;
            if (linked != EMoveResult::MOVE_DONE)
                break;
            m_bRegular = true;
            if (Adopt(unnamed, name.c_str(), O_WRONLY, flags) != 1) {
                ::unlinkat(dirFd, name.c_str(), 0);
                m_bMarked = false;
                return 0;
            }
            m_nDirFd = dirFd;
            return 1;
        }
        const int error = errno;
        ::close(unnamed);
        m_bMarked = false;
        errno = error;
        return 0;
    }
    for (int tries = 0; tries < TEMPORARY_NAME_TRIES; ++tries) {
        const std::string name = MakeTemporaryName(path);
        const int fd = OpenOnce(name.c_str(), O_WRONLY, LOCK_EX, flags | TF_WRITE | TF_CREATE | TF_CREATE_NEW, dirFd);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return 0;
        }
        if (nMode >= 0)
            ::fchmod(fd, static_cast<mode_t>(nMode));
        m_bMarked = MarkTemporaryFile(fd);
        if (Adopt(fd, name.c_str(), O_WRONLY, flags) != 1) {
            ::unlinkat(dirFd, name.c_str(), 0);
            m_bMarked = false;
            return 0;
        }
        m_nDirFd = dirFd;
        return 1;
    }
    return 0;
}

EMoveResult CTextFile::LinkAs(const char* path, bool bFinal, int dirFd) {
    if (m_hFile < 0 || !m_bUnnamed || !WritePending())
        return EMoveResult::MOVE_FAILED;
    // Under a temporary name the file is one to be cleared away should the
    // run end before it goes into place: it carries the mark until Close.
    if (!bFinal && !m_bMarked)
        m_bMarked = MarkTemporaryFile(m_hFile);
    return LinkIntoPlace(m_hFile, path, bFinal, dirFd);
}

bool CTextFile::Sync() {
    if (m_hFile < 0 || !m_bWritable || !WritePending())
        return false;
    int rc;
    do {
        rc = ::fsync(m_hFile);
    } while (rc != 0 && errno == EINTR);
    // A pipe or a device has nothing to flush to a disk.
    if (rc != 0 && errno != EINVAL && errno != EROFS) {
        m_bWriteFailed = true;
        return false;
    }
    return true;
}

int CTextFile::Adopt(int fd, const char* path, int nAccess, uint32_t flags) {
    m_hFile = fd;
    m_pszPath = CopyString(path);
    if (!m_pszPath) {
        Close();
        return 0;
    }
    m_bWritable = nAccess != O_RDONLY;
    if (m_bWritable && !StartPending()) {
        Close();
        return 0;
    }
    m_bText = (flags & TF_TEXT) ? 1 : 0;
    if ((flags & (TF_TEXT | TF_LOAD)) && !m_bWritable) {
        // Only a regular file is loaded by name: a device such as /dev/zero
        // or a named pipe would be read without end or wait for a writer.
        if (!m_bRegular || !Load()) {
            Close();
            return 0;
        }
    }
    return 1;
}

int CTextFile::Attach(int fd, uint32_t flags, const char* name) {
    Close();
    m_bWriteFailed = false;
    if (fd < 0)
        return 0;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        return 0;
    m_hFile = fd;
    m_bAttached = true;
    m_bRegular = S_ISREG(st.st_mode);
    m_pszPath = CopyString(name ? name : "");
    if (!m_pszPath) {
        Close();
        return 0;
    }
    m_bWritable = (flags & (TF_READWRITE | TF_WRITE)) != 0;
    if (m_bWritable && !StartPending()) {
        Close();
        return 0;
    }
    m_bText = (flags & TF_TEXT) ? 1 : 0;
    if ((flags & (TF_TEXT | TF_LOAD)) && !m_bWritable) {
        if (!Load()) {
            Close();
            return 0;
        }
    }
    return 1;
}

int CTextFile::OpenMemoryOutput(std::string* sink, const char* name) {
    Close();
    m_bWriteFailed = false;
    m_pszPath = CopyString(name ? name : "");
    if (!m_pszPath || !sink || !StartPending()) {
        Close();
        return 0;
    }
    m_pSink = sink;
    m_bWritable = true;
    m_bText = 1;
    return 1;
}

int CTextFile::OpenLoadedText(std::string&& text, const char* name) {
    Close();
    m_bWriteFailed = false;
    m_pszPath = CopyString(name ? name : "");
    if (!m_pszPath)
        return 0;
    m_bText = 1;
    m_bLoaded = 1;
    ReplaceLoaded(std::move(text));
    return 1;
}

// Makes the memory copy: a regular file is read from the current position to
// its end into memory of its own (mapped only when no memory can be had for
// the copy); anything else is read to its end. The size a file reports only
// tells how much to expect: some report none and still hold bytes (the
// files of /proc), and a file may grow or shrink while it is read, so
// every file is read until a read brings nothing.
bool CTextFile::Load() {
    m_bLoaded = 1;
    m_nPos = 0;
    if (m_bRegular) {
        struct stat st;
        if (::fstat(m_hFile, &st) != 0)
            return false;
        off_t start = ::lseek(m_hFile, 0, SEEK_CUR);
        if (start < 0)
            start = 0;
        if (st.st_size <= start)
            return ReadToEnd(nullptr, 0, 0);
        uint64_t total = static_cast<uint64_t>(st.st_size);
        m_nSize = total - static_cast<uint64_t>(start);
        // The copy is read into memory: a mapping of the file would crash
        // the process if another program shortened the file during the
        // conversion. Only a file too large for memory of our own is mapped.
        // One spare byte behind the copy lets ReadLineInPlace terminate the
        // last line.
        unsigned char* buffer = nullptr;
        if (m_nSize < KEPT_COPY_LIMIT) {
            buffer = KeptBuffer(static_cast<size_t>(m_nSize) + 1);
            m_bKeptCopy = buffer != nullptr;
        } else if (m_nSize < SIZE_MAX) {
            void* copy = ::mmap(nullptr, static_cast<size_t>(m_nSize) + 1, PROT_READ | PROT_WRITE,
                                MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE, -1, 0);
            if (copy != MAP_FAILED) {
                buffer = static_cast<unsigned char*>(copy);
                m_pMapBase = copy;
                m_nMapLength = static_cast<size_t>(m_nSize) + 1;
                m_bMapped = true;
            }
        }
        if (buffer) {
            m_pData = buffer;
            m_bSpareByte = true;
            uint64_t got = 0;
            while (got < m_nSize) {
                size_t want = static_cast<size_t>(m_nSize - got < IO_CHUNK ? m_nSize - got : IO_CHUNK);
                ssize_t n = ::read(m_hFile, buffer + got, want);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    return false;
                if (n == 0)
                    break;  // shorter than it said: what it holds is the copy
                got += static_cast<uint64_t>(n);
            }
            m_nSize = got;
            if (got < total - static_cast<uint64_t>(start))
                return true;
            // As long as it said: one more read tells whether it ends there.
            unsigned char more[4096];
            ssize_t n;
            do {
                n = ::read(m_hFile, more, sizeof more);
            } while (n < 0 && errno == EINTR);
            if (n < 0)
                return false;
            if (n == 0)
                return true;
            // Longer: what is read so far starts a copy read to the end.
            const size_t head = static_cast<size_t>(got) + static_cast<size_t>(n);
            const size_t capacity = head < 64 * 1024 ? 64 * 1024 : head * 2;
            unsigned char* grown = capacity > head ? static_cast<unsigned char*>(std::malloc(capacity)) : nullptr;
            if (!grown)
                return false;
            std::memcpy(grown, buffer, static_cast<size_t>(got));
            std::memcpy(grown + got, more, static_cast<size_t>(n));
            FreeCopy();
            return ReadToEnd(grown, head, capacity);
        }
        if (total > SIZE_MAX)
            return false;
        void* map = ::mmap(nullptr, static_cast<size_t>(total), PROT_READ, MAP_PRIVATE, m_hFile, 0);
        if (map == MAP_FAILED)
            return false;
        ::madvise(map, static_cast<size_t>(total), MADV_SEQUENTIAL);
        m_pMapBase = map;
        m_nMapLength = static_cast<size_t>(total);
        m_bMapped = true;
        m_pData = static_cast<const unsigned char*>(map) + start;
        return true;
    }

    // A pipe, a terminal or a device: read until its end.
    return ReadToEnd(nullptr, 0, 0);
}

bool CTextFile::ReadToEnd(unsigned char* buffer, size_t size, size_t capacity) {
    for (;;) {
        if (size == capacity) {
            size_t grown = capacity ? capacity * 2 : 64 * 1024;
            if (grown < capacity) {
                std::free(buffer);
                return false;
            }
            unsigned char* bigger = static_cast<unsigned char*>(std::realloc(buffer, grown));
            if (!bigger) {
                std::free(buffer);
                return false;
            }
            buffer = bigger;
            capacity = grown;
        }
        size_t want = capacity - size < IO_CHUNK ? capacity - size : IO_CHUNK;
        ssize_t n = ::read(m_hFile, buffer + size, want);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            std::free(buffer);
            return false;
        }
        if (n == 0)
            break;
        size += static_cast<size_t>(n);
    }
    if (size == 0) {
        std::free(buffer);
        return true;
    }
    m_pData = buffer;
    m_nSize = size;
    // The spare byte behind the copy, when the buffer has it already or
    // can be given it.
    if (size < capacity) {
        m_bSpareByte = true;
    } else if (unsigned char* bigger = static_cast<unsigned char*>(std::realloc(buffer, size + 1))) {
        m_pData = bigger;
        m_bSpareByte = true;
    }
    return true;
}

bool CTextFile::WriteAll(const char* data, size_t size) {
    if (m_pSink && m_bWritable) {
        m_pSink->append(data, size);
        return true;
    }
    if (m_hFile < 0 || !m_bWritable) {
        m_bWriteFailed = true;
        return false;
    }
    while (size > 0) {
        ssize_t n = PlatformWrite(m_hFile, data, size < IO_CHUNK ? size : IO_CHUNK);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_bWriteFailed = true;
            return false;
        }
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CTextFile::StartPending() {
    if (!m_pPendingBuffer) {
        m_pPendingBuffer.reset(new (std::nothrow) char[PENDING_CAPACITY]);
        if (!m_pPendingBuffer)
            return false;
    }
    m_pPendingEnd = m_pPendingBuffer.get();
    m_pPendingFlush = m_pPendingEnd + PENDING_LIMIT;
    return true;
}

bool CTextFile::WritePending() {
    if (!m_pPendingEnd)
        return true;  // not open for writing: nothing is collected
    char* const begin = m_pPendingBuffer.get();
    const size_t size = size_t(m_pPendingEnd - begin);
    if (size == 0)
        return true;
    m_pPendingEnd = begin;
    return WriteAll(begin, size);
}

void CTextFile::CloseKeepingMark() {
    m_bMarked = false;
    Close();
}

void CTextFile::Close() {
    if (m_pSink) {
        WritePending();
        m_pSink = nullptr;
    }
    if (m_hFile >= 0) {
        WritePending();
        // The file goes into place now, or is gone already: it is no
        // temporary file to be cleared away any more.
        if (m_bMarked)
            UnmarkTemporaryFile(m_hFile);
        if (::close(m_hFile) != 0 && m_bWritable && errno != EINTR)
            m_bWriteFailed = true;
        m_hFile = -1;
    }
    m_pPendingEnd = nullptr;
    m_pPendingFlush = nullptr;
    std::free(m_pszPath);
    m_pszPath = nullptr;
    FreeCopy();
    m_bText = 0;
    m_bLoaded = 0;
    m_nPos = 0;
    m_nSize = 0;
    m_bWritable = false;
    m_bAttached = false;
    m_bUnnamed = false;
    m_bMarked = false;
    m_nDirFd = AT_FDCWD;
    m_bRegular = false;
}

// The memory copy is an allocation, a mapping (of the file or of a large
// copy) or the text ReplaceLoaded was given; each is given back its own way.
void CTextFile::FreeCopy() {
    m_pZeroed = nullptr;
    m_nWindowLength = 0;  // the line ends found belong to this copy
    m_bSpareByte = false;
    if (m_bMapped)
        ::munmap(m_pMapBase, m_nMapLength);
    else if (!m_bReplaced && !m_bKeptCopy)
        std::free(const_cast<unsigned char*>(m_pData));
    m_bKeptCopy = false;
    std::string().swap(m_strReplaced);
    m_pData = nullptr;
    m_pMapBase = nullptr;
    m_nMapLength = 0;
    m_bMapped = false;
    m_bReplaced = false;
}

const unsigned char* CTextFile::LoadedData(uint64_t& size) const {
    RestoreLineEnd();
    if (!m_bLoaded || !m_pData || m_nPos >= m_nSize) {
        size = 0;
        return nullptr;
    }
    size = m_nSize - m_nPos;
    return m_pData + m_nPos;
}

void CTextFile::SkipLoaded(uint64_t n) {
    RestoreLineEnd();
    if (!m_bLoaded)
        return;
    uint64_t left = m_nPos < m_nSize ? m_nSize - m_nPos : 0;
    m_nPos += n < left ? n : left;
}

void CTextFile::ReplaceLoaded(std::string&& text) {
    if (!m_bLoaded)
        return;
    FreeCopy();
    m_nPos = 0;
    m_nSize = text.size();
    m_bReplaced = true;
    if (text.empty())
        return;  // an empty copy has no bytes, as for an empty file
    m_strReplaced = std::move(text);
    m_pData = reinterpret_cast<const unsigned char*>(m_strReplaced.data());
    m_bSpareByte = true;  // the string's own terminator
}

void CTextFile::Discard() {
    if (m_hFile >= 0 && m_bWritable) {
        m_pPendingEnd = m_pPendingBuffer.get();  // what is collected is dropped
        // An adopted descriptor has no file of its own under that name; an
        // unnamed one goes when it is closed.
        if (!m_bAttached && !m_bUnnamed && m_pszPath)
            ::unlinkat(m_nDirFd, m_pszPath, 0);
    }
    Close();
}

bool CTextFile::Flush() {
    if (m_hFile >= 0 || m_pSink)
        WritePending();
    return !m_bWriteFailed;
}

bool CTextFile::WriteFailed() const {
    return m_bWriteFailed;
}

uint64_t CTextFile::GetPosition() {
    if (m_hFile < 0)
        return TF_INVALID;
    if (m_bLoaded)
        return m_nPos;
    WritePending();
    off_t pos = ::lseek(m_hFile, 0, SEEK_CUR);
    return pos < 0 ? TF_INVALID : static_cast<uint64_t>(pos);
}

uint64_t CTextFile::GetLength() {
    // Bytes opened from memory are their copy.
    if (m_hFile < 0)
        return m_bLoaded ? m_nSize : TF_INVALID;
    WritePending();
    // A pipe has no size of its own; once read whole, its size is the copy's.
    // A replaced copy is the file in another form: positions in it are not
    // the file's, so its length is the copy's too.
    if (m_bLoaded && (!m_bRegular || m_bReplaced))
        return m_nSize;
    struct stat st;
    if (::fstat(m_hFile, &st) != 0)
        return TF_INVALID;
    return static_cast<uint64_t>(st.st_size);
}

int CTextFile::IsEOF() {
    if (m_bLoaded)
        return m_nPos >= m_nSize ? 1 : 0;
    return GetPosition() >= GetLength() ? 1 : 0;
}

uint64_t CTextFile::Seek(int64_t offset, int origin) {
    if (m_hFile < 0)
        return 0;
    if (origin < 0 || origin > 2)
        return TF_INVALID;
    if (m_bLoaded) {
        RestoreLineEnd();
        uint64_t base = origin == 0 ? 0 : origin == 1 ? m_nPos : m_nSize;
        uint64_t pos;
        if (offset < 0) {
            uint64_t back = static_cast<uint64_t>(-(offset + 1)) + 1;
            pos = back > base ? 0 : base - back;  // before the start: the start
        } else {
            uint64_t ahead = static_cast<uint64_t>(offset);
            pos = ahead > m_nSize - base ? m_nSize : base + ahead;
        }
        m_nPos = pos;
        return pos;
    }
    WritePending();
    static const int whence[] = {SEEK_SET, SEEK_CUR, SEEK_END};
    off_t pos = ::lseek(m_hFile, static_cast<off_t>(offset), whence[origin]);
    return pos < 0 ? TF_INVALID : static_cast<uint64_t>(pos);
}

uint64_t CTextFile::Read(void* dest, uint64_t count) {
    if (m_hFile < 0 || !dest)
        return 0;
    if (m_bLoaded) {
        RestoreLineEnd();
        uint64_t left = m_nPos < m_nSize ? m_nSize - m_nPos : 0;
        uint64_t n = count < left ? count : left;
        if (n > 0)
            std::memcpy(dest, m_pData + m_nPos, static_cast<size_t>(n));
        m_nPos += n;
        return n;
    }
    WritePending();
    size_t want = count < IO_CHUNK ? static_cast<size_t>(count) : IO_CHUNK;
    ssize_t n;
    do {
        n = ::read(m_hFile, dest, want);
    } while (n < 0 && errno == EINTR);
    return n < 0 ? 0 : static_cast<uint64_t>(n);
}

uint64_t CTextFile::Write(const void* source, uint64_t count) {
    if (m_hFile < 0)
        return 0;
    if (!WritePending() || !m_bWritable) {
        m_bWriteFailed = true;
        return 0;
    }
    const char* data = static_cast<const char*>(source);
    uint64_t done = 0;
    while (done < count) {
        uint64_t left = count - done;
        ssize_t n = PlatformWrite(m_hFile, data + done, left < IO_CHUNK ? static_cast<size_t>(left) : IO_CHUNK);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            m_bWriteFailed = true;
            break;
        }
        done += static_cast<uint64_t>(n);
    }
    return done;
}

// The masks of up to 2 KiB from pos on, which LineEndFrom reads. They stay
// true when ReadLineInPlace puts its zero over a line end and when it gives
// the byte back; a new copy forgets them (FreeCopy).
void CTextFile::FindLineEnds(uint64_t pos) {
    const uint64_t left = m_nSize - pos;
    const size_t blocks = left < LINE_WINDOW_BLOCKS * LINE_BLOCK ? size_t(left / LINE_BLOCK) : LINE_WINDOW_BLOCKS;
    LineEndMasks(m_pData + pos, blocks, m_aLineEnds);
    m_nWindowStart = pos;
    m_nWindowLength = blocks * LINE_BLOCK;
    if (blocks < LINE_WINDOW_BLOCKS) {
        // The window reaches the end of the data, which ends the last line.
        m_aLineEnds[blocks] = LastLineEndMask(m_pData + pos + m_nWindowLength, size_t(left % LINE_BLOCK));
        m_nWindowLength += LINE_BLOCK;
    }
}

uint64_t CTextFile::ReadLine(char* dest, uint64_t size) {
    if (!m_bText) {
        if (size > 0)
            dest[0] = '\0';
        return 0;
    }
    if (size < 2) {
        if (size > 0)
            dest[0] = '\0';
        return 1;
    }
    RestoreLineEnd();
    uint64_t left = m_nPos < m_nSize ? m_nSize - m_nPos : 0;
    if (left == 0) {
        dest[0] = '\0';
        return 1;
    }
    const unsigned char* start = m_pData + m_nPos;
    uint64_t length = LineEndFrom(m_nPos) - m_nPos;
    if (length >= size - 1) {
        // The line fills the buffer: it goes on at the next call.
        std::memcpy(dest, start, static_cast<size_t>(size - 1));
        dest[size - 1] = '\0';
        m_nPos += size - 1;
        return size;
    }
    std::memcpy(dest, start, static_cast<size_t>(length));
    dest[length] = '\0';
    m_nPos += length;
    ConsumeLineEnd();
    return length + 1;
}

uint64_t CTextFile::ReadWholeLine(std::string& dest) {
    if (!m_bText)
        return 0;
    RestoreLineEnd();
    uint64_t left = m_nPos < m_nSize ? m_nSize - m_nPos : 0;
    if (left == 0)
        return 1;
    const unsigned char* start = m_pData + m_nPos;
    uint64_t length = LineEndFrom(m_nPos) - m_nPos;
    dest.append(reinterpret_cast<const char*>(start), static_cast<size_t>(length));
    m_nPos += length;
    ConsumeLineEnd();
    return length + 1;
}

uint64_t CTextFile::WriteText(const char* text) {
    if (!text || !*text)
        return 0;
    if ((m_hFile < 0 && !m_pSink) || !m_bWritable) {
        m_bWriteFailed = true;
        return 0;
    }
    bool ok = true;
    uint64_t written = 0;
    const char* p = text;
    for (;;) {
        // The run up to the next LF or the end, in pieces that fill the
        // collected text up to its limit however long the run is. The
        // collected text is below its limit between two writes, so there is
        // room for one byte at least.
        const char* lf = ::strchrnul(p, '\n');
        while (p < lf) {
            const size_t room = size_t(m_pPendingFlush - m_pPendingEnd);
            const size_t run = size_t(lf - p) < room ? size_t(lf - p) : room;
            std::memcpy(m_pPendingEnd, p, run);
            m_pPendingEnd += run;
            written += run;
            p += run;
            if (m_pPendingEnd >= m_pPendingFlush && !WritePending())
                ok = false;
        }
        if (*p == '\0')
            break;
        m_pPendingEnd[0] = '\r';
        m_pPendingEnd[1] = '\n';
        m_pPendingEnd += 2;
        written += 2;
        ++p;
        if (m_pPendingEnd >= m_pPendingFlush && !WritePending())
            ok = false;
    }
    return ok ? written : 0;
}

uint64_t CTextFile::WriteBytesAndFlush(const char* data, size_t size) {
    if (!data || size == 0)
        return 0;
    if ((m_hFile < 0 && !m_pSink) || !m_bWritable) {
        m_bWriteFailed = true;
        return 0;
    }
    if (size < PENDING_LIMIT) {
        // Collected text below the limit and a piece below it fit the buffer
        // together; the whole is written once it reaches the limit.
        std::memcpy(m_pPendingEnd, data, size);
        m_pPendingEnd += size;
        if (m_pPendingEnd >= m_pPendingFlush && !WritePending())
            return 0;
        return size;
    }
    // A large piece goes out behind what is collected, without a copy. After
    // a failed write of the collected bytes it is not written at all: the
    // file would have a hole in it.
    if (!WritePending() || !WriteAll(data, size))
        return 0;
    return size;
}

char* CTextFile::GetFilePath(char* dest, int size) {
    if (!dest || size <= 0)
        return dest;
    CopyWholeChars(dest, size, m_pszPath ? m_pszPath : "");
    return dest;
}

char* CTextFile::GetFileName(char* dest, int size) {
    if (!dest || size <= 0)
        return dest;
    const char* name = m_pszPath ? m_pszPath : "";
    const size_t slash = MbFindLast(name, std::strlen(name), '/');
    CopyWholeChars(dest, size, slash == std::string::npos ? name : name + slash + 1);
    return dest;
}

char* CTextFile::GetFileTitle(char* dest, int size) {
    GetFileName(dest, size);
    if (!dest || size <= 0)
        return dest;
    const size_t dot = MbFindLast(dest, std::strlen(dest), '.');
    if (dot != std::string::npos)
        dest[dot] = '\0';
    return dest;
}
