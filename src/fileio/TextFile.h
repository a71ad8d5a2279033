#pragma once
// CTextFile: the program's one road to files. Loads a file whole when it is
// opened for reading, reads lines from that copy, and writes text with every
// LF turned into CR LF.

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "fileio/LineEnds.h"
#include "fileio/TemporaryOutput.h"

// Open flags.
constexpr uint32_t TF_WRITE = 0x0001;            // write access only
constexpr uint32_t TF_READWRITE = 0x0002;        // read and write; wins over TF_WRITE
constexpr uint32_t TF_SHARE_EXCLUSIVE = 0x0010;  // nobody else may open it (exclusive lock)
constexpr uint32_t TF_SHARE_READ = 0x0020;       // others may read (shared lock)
constexpr uint32_t TF_SHARE_READWRITE = 0x0040;  // others may read and write (shared lock)
constexpr uint32_t TF_CREATE = 0x1000;           // create; an existing file is emptied
constexpr uint32_t TF_KEEP_EXISTING = 0x2000;    // with TF_CREATE: open an existing file unchanged
constexpr uint32_t TF_TEXT = 0x4000;             // line reading; asks for the memory copy on read
constexpr uint32_t TF_CREATE_NEW = 0x8000;       // with TF_CREATE: fail if the file exists already
constexpr uint32_t TF_LOAD = 0x10000000;         // load the whole file at Open (read only access)

// The two combinations the converter uses.
constexpr uint32_t TF_OPEN_INPUT = TF_SHARE_READ | TF_TEXT | TF_LOAD;                     // 0x10004020
constexpr uint32_t TF_OPEN_OUTPUT = TF_WRITE | TF_SHARE_EXCLUSIVE | TF_CREATE | TF_TEXT;  // 0x5011

// Position and size results when the file is closed.
constexpr uint64_t TF_INVALID = UINT64_MAX;

class CTextFile {
public:
    CTextFile();
    ~CTextFile();  // does what Close does
    CTextFile(const CTextFile&) = delete;
    CTextFile& operator=(const CTextFile&) = delete;

    virtual uint64_t GetPosition();
    virtual char* GetFileName(char* dest, int size);
    virtual char* GetFileTitle(char* dest, int size);
    virtual char* GetFilePath(char* dest, int size);
    virtual int IsEOF();
    virtual int Open(const char* path, uint32_t flags);
    virtual uint64_t Seek(int64_t offset, int origin);
    virtual uint64_t GetLength();
    virtual uint64_t Read(void* dest, uint64_t count);
    virtual uint64_t Write(const void* source, uint64_t count);
    virtual uint64_t ReadLine(char* dest, uint64_t size);
    virtual uint64_t WriteText(const char* text);
    virtual void Close();
    // Closes a file written under a temporary name that is still to be
    // moved into place: it keeps the mark that lets the clearing of
    // leftovers remove it should the run end before the move, and the
    // mover takes the mark off once the file is in place
    // (UnmarkPlacedFile).
    void CloseKeepingMark();

    // Creates the file that the output `path` is written into until it is
    // complete, and opens it for writing as Open would with flags. An output
    // that will not replace a file (bReplacing false) is written into a file
    // without a name in path's folder (O_TMPFILE), which LinkAs gives its
    // name and which nothing can leave behind; where the file system has no
    // such files, and for an output that will replace one, it is a new
    // file under a temporary name beside path (see TemporaryOutput.h),
    // held exclusively while it is open, with the permissions of the file
    // it replaces. A named temporary file is what GetFilePath gives (empty
    // for an unnamed one); Discard removes either. A named one carries the
    // mark of a temporary file of ours (MarkTemporaryFile) until Close, so
    // that only such a file is taken for one a killed run left behind.
    // A relative path is taken in the folder open at dirFd, which must stay
    // open while the file is (see TemporaryOutput.h). 1 on success, 0 on
    // failure (errno tells why).
    int OpenTemporary(const char* path, uint32_t flags, bool bReplacing, int dirFd = AT_FDCWD);
    // Whether the file open for writing has no name (see OpenTemporary).
    bool IsUnnamed() const { return m_bUnnamed; }
    // Writes out what is collected and gives the unnamed file the name
    // `path`, never over an existing file (see LinkIntoPlace). The file
    // stays open. bFinal and dirFd: as LinkIntoPlace takes them; under a
    // temporary name (bFinal false) the file carries the mark of a
    // temporary file until Close.
    EMoveResult LinkAs(const char* path, bool bFinal = true, int dirFd = AT_FDCWD);
    // Writes out what is collected and flushes the file to the disk (fsync).
    // False, and WriteFailed true, when the disk refuses.
    bool Sync();

    // Adopts an open descriptor (standard input or output of the filter form)
    // as if Open had opened it with these flags; a read descriptor is loaded
    // whole (read to its end when it is a pipe). The descriptor is closed by
    // Close. 1 on success, 0 on failure.
    int Attach(int fd, uint32_t flags, const char* name);

    // Opens bytes held in memory (a page taken out of a larger file) as a
    // loaded input, as Open with TF_OPEN_INPUT opens a file that holds
    // them: lines are read from the copy, which text becomes; name is what
    // GetFilePath gives. No descriptor is held. 1 on success, 0 when no
    // memory can be had for the name.
    int OpenLoadedText(std::string&& text, const char* name);
    // Opens a text output into memory: what is written goes on the end of
    // *sink (owned by the caller, which must outlive the file's opening) as
    // a file opened with TF_WRITE | TF_TEXT would receive it. No descriptor
    // is held. 1 on success, 0 when no memory can be had.
    int OpenMemoryOutput(std::string* sink, const char* name);
    // Reads the next whole line, however long, onto the end of dest (no line
    // end, no terminator added). Returns the line's length plus one, as
    // ReadLine does: 1 for an empty line and at the end of the data; 0 when the
    // file was not opened with TF_TEXT.
    uint64_t ReadWholeLine(std::string& dest);

    // Reads the next line in place, for a reader that wants it as a
    // zero-terminated string without a copy: gives the line's first byte in
    // the memory copy and its length (no line end), steps over the line and
    // its line end as ReadWholeLine does, and puts a zero behind the line in
    // the copy (over the first byte of its line end, or into the spare byte
    // behind the copy's end). The byte comes back at the next read, seek or
    // change of the copy. Null, with nothing read, when the file was not
    // opened with TF_TEXT, when the data has ended, or when the copy cannot be
    // written (a file too large for memory, mapped read-only).
    const unsigned char* ReadLineInPlace(uint64_t& length);

    // The loaded bytes from the read position to the end of the memory
    // copy; null (size 0) when there are none or the file was not loaded.
    const unsigned char* LoadedData(uint64_t& size) const;
    // Moves the read position of the memory copy n bytes on (a byte-order
    // mark), at most to its end.
    void SkipLoaded(uint64_t n);
    // Replaces the memory copy with text (a decoded copy of the file); the
    // read position goes to its start and the old copy is freed at once.
    // Reading, seeking, IsEOF and GetLength then work on the new copy
    // (GetLength gives its length, no longer the file's). A file without a
    // memory copy (closed, or open for writing) is left as it is.
    void ReplaceLoaded(std::string&& text);
    // Collects bytes for writing as they are, without turning LF into CR LF
    // (text already in its output form; it may hold zero bytes), in the
    // same buffer as WriteText, so the order of the two is kept. A piece of
    // the buffer's size or more is written at once behind what is collected.
    // Returns the bytes taken, 0 on failure (and for no bytes).
    uint64_t WriteBytes(const char* data, size_t size)
    {
        // The common piece, which leaves the collected text below the size at
        // which it is written, is only appended; every other case (no bytes,
        // a file not open for writing, a write due) takes the road out of line.
        if (data && size != 0 && size < size_t(m_pPendingFlush - m_pPendingEnd)) {
            std::memcpy(m_pPendingEnd, data, size);
            m_pPendingEnd += size;
            return size;
        }
        return WriteBytesAndFlush(data, size);
    }

    // Writes out text that WriteText has collected. False when any write since
    // Open has failed.
    bool Flush();
    // True when any write since the last Open or Attach has failed; stays
    // readable after Close.
    bool WriteFailed() const;
    // Removes the file that is open for writing (while still holding it) and
    // closes it: for an output that could not be written in full.
    void Discard();

    // Test-only: makes every platform write of every CTextFile in this process
    // fail with ENOSPC once nFailAfterBytes more bytes have been written (a
    // write that crosses the limit is cut short there). UINT64_MAX turns it
    // off. For tests that need a full disk; the program never calls it.
    static void SetWriteFailureForTesting(uint64_t nFailAfterBytes);

private:
    void ConsumeLineEnd();                         // steps over LF, CR, CR LF or a zero byte
    void RestoreLineEnd() const;                   // gives back the byte ReadLineInPlace made a zero
    bool Load();                                   // fills the memory copy from m_hFile
    // Reads m_hFile to its end behind the size bytes read into buffer (a
    // malloc'd block of capacity bytes, or null), which becomes the copy.
    bool ReadToEnd(unsigned char* buffer, size_t size, size_t capacity);
    void FreeCopy();                               // frees the memory copy, whatever holds it
    unsigned char* KeptBuffer(size_t size);        // m_pKeptBuffer grown to size bytes at least; null when no memory
    bool WriteAll(const char* data, size_t size);  // one platform write, looped; sets m_bWriteFailed
    bool WritePending();                           // writes and empties the collected text
    uint64_t WriteBytesAndFlush(const char* data, size_t size);  // WriteBytes where more than an append is due
    bool StartPending();                           // gives a file opened for writing its empty write buffer
    uint64_t LineEndFrom(uint64_t pos);            // the first line end at or behind pos in the copy, or m_nSize
    void FindLineEnds(uint64_t pos);               // fills the window of line ends from pos on
    int OpenOnce(const char* path, int nAccess, int nLock, uint32_t flags, int dirFd = AT_FDCWD);
    int Adopt(int fd, const char* path, int nAccess, uint32_t flags);  // Open's end: keeps fd and path, loads a read file

    // The file: its mode, the memory copy and read position, path, descriptor.
    int m_bText;                   // opened with TF_TEXT: lines may be read and text written
    int m_bLoaded;                 // loaded whole into the memory copy when opened
    const unsigned char* m_pData;  // memory copy (or read-only mapping); null for an empty file
    uint64_t m_nPos;               // read position in the memory copy
    uint64_t m_nSize;              // size of the memory copy
    char* m_pszPath;               // copy of the path that was opened
    int m_hFile;                   // descriptor, -1 when closed
    // How the copy and the writes are held on POSIX.
    bool m_bMapped;                // m_pData lies in a mapping (the file's, or a large copy's), not an allocation
    bool m_bWriteFailed;           // a write since Open failed
    std::unique_ptr<char[]> m_pPendingBuffer;  // write buffer, kept from one opening to the next; null until a file is opened for writing
    char* m_pPendingEnd;           // end of the text collected by WriteText and WriteBytes; null unless open for writing
    char* m_pPendingFlush;         // the collected text is written once its end reaches this; null unless open for writing
    bool m_bWritable;              // opened with write access
    bool m_bAttached;              // the descriptor was adopted by Attach, not opened by path
    bool m_bUnnamed;               // the file open for writing has no name yet (O_TMPFILE)
    std::string* m_pSink = nullptr;  // OpenMemoryOutput's string, which the writes go onto; null otherwise
    bool m_bMarked;                // the file carries the mark of a temporary file, which Close takes off
    int m_nDirFd;                  // the folder m_pszPath is taken in (OpenTemporary), AT_FDCWD otherwise; not owned
    bool m_bRegular;               // the descriptor is a regular file
    void* m_pMapBase;              // start of the mapping (m_pData may lie behind it); null if none
    size_t m_nMapLength;           // length of the mapping
    bool m_bReplaced;              // ReplaceLoaded gave the copy: m_pData is null or points into m_strReplaced
    std::string m_strReplaced;     // the memory copy ReplaceLoaded gave; empty otherwise
    bool m_bKeptCopy;              // m_pData is m_pKeptBuffer, which FreeCopy keeps
    unsigned char* m_pKeptBuffer;  // a buffer for the copies of loaded files, kept from one opening to the next; null until needed
    size_t m_nKeptCapacity;        // bytes at m_pKeptBuffer
    bool m_bSpareByte;             // the copy may be written and has one byte more behind m_nSize
    mutable unsigned char* m_pZeroed;      // the byte ReadLineInPlace made a zero; null if none
    mutable unsigned char m_nZeroedByte;   // its value before
    uint64_t m_nWindowStart;       // start in the copy of the bytes whose line ends m_aLineEnds holds
    uint64_t m_nWindowLength;      // bytes m_aLineEnds covers, a multiple of 64; 0 when none
    uint64_t m_aLineEnds[LINE_WINDOW_BLOCKS + 1];  // bit i of mask b: byte m_nWindowStart + 64 b + i ends a line, or lies behind the copy's end; the last mask, behind the window, has every bit set
};

// ReadLineInPlace and the parts it is made of are inline: a reader of a
// whole page calls it for every line.

inline void CTextFile::RestoreLineEnd() const
{
    if (m_pZeroed) {
        *m_pZeroed = m_nZeroedByte;
        m_pZeroed = nullptr;
    }
}

// Steps over the line end at the read position: LF, CR, CR LF or a zero byte.
inline void CTextFile::ConsumeLineEnd()
{
    if (m_nPos < m_nSize) {
        const unsigned char end = m_pData[m_nPos++];
        if (end == 0x0D && m_nPos < m_nSize && m_pData[m_nPos] == 0x0A)
            ++m_nPos;
    }
}

// The line ends of a window of the copy are found at once and kept
// (FindLineEnds): the next lines read end in it, mostly, and their ends are
// taken from its masks without a search. pos lies before m_nSize. A window
// that reaches the end of the data has a bit at m_nSize at the latest; the
// mask behind a whole window has every bit set, so the search always stops.
inline uint64_t CTextFile::LineEndFrom(uint64_t pos)
{
    uint64_t offset = pos - m_nWindowStart;
    if (offset >= m_nWindowLength) {
        FindLineEnds(pos);
        offset = 0;
    }
    size_t block = size_t(offset / LINE_BLOCK);
    const uint64_t bits = m_aLineEnds[block] >> (offset % LINE_BLOCK);
    if (bits != 0)
        return pos + uint64_t(__builtin_ctzll(bits));
    for (;;) {
        while (m_aLineEnds[++block] == 0) {
        }
        if (block < LINE_WINDOW_BLOCKS)
            return m_nWindowStart + block * LINE_BLOCK + uint64_t(__builtin_ctzll(m_aLineEnds[block]));
        // Behind the window: the next one.
        FindLineEnds(m_nWindowStart + m_nWindowLength);
        if (m_aLineEnds[0] != 0)
            return m_nWindowStart + uint64_t(__builtin_ctzll(m_aLineEnds[0]));
        block = 0;
    }
}

inline const unsigned char* CTextFile::ReadLineInPlace(uint64_t& length)
{
    RestoreLineEnd();
    const uint64_t pos = m_nPos;
    if (!m_bText || !m_bSpareByte || pos >= m_nSize) {
        length = 0;
        return nullptr;
    }
    const uint64_t end = LineEndFrom(pos);
    // The copy is memory of this object's own (an allocation, an anonymous
    // mapping or the replaced text), so it may be written.
    unsigned char* const data = const_cast<unsigned char*>(m_pData);
    m_nPos = end;
    ConsumeLineEnd();
    m_pZeroed = data + end;
    m_nZeroedByte = data[end];  // the line end, or the spare byte
    data[end] = 0;
    length = end - pos;
    return data + pos;
}
