// A worker's batch: its files one after another, each output written aside
// and put in place once complete.

#include "batch/BatchWorker.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>

#include "fileio/TemporaryOutput.h"
#include "platform/MbPath.h"
#include "platform/StopRequest.h"
#include "batch/CrawlConversion.h"
#include "batch/StringTable.h"
#include "encoding/AsciiText.h"
#include "batch/WindowServices.h"

namespace {

const char* const STATUS_CONVERTING = "Converting...";
const char* const STATUS_DONE = "Done.";

// How often a numbered name found free may turn out taken when its output
// is moved into place (another run numbering in the same folder) before the
// file is given up as failed.
constexpr int MOVE_RETRY_LIMIT = 1000;

// Brings the window to the front and shows `id` formatted with a path, as a
// warning; the answer changes nothing.
void WarnAboutFile(CWindowServices* window, unsigned id, const std::string& path)
{
    window->BringToFront();
    window->MessageBox(FormatText(window->LoadString(id).c_str(), path.c_str()),
                       EMessageKind::Warning);
}

// Opens the file an output is written into until it is complete and, when
// it has a name, records it as being written, so that a second stop signal
// removes it too (an unnamed one goes with the process). The open itself
// holds no lock: workers create their files side by side. 1 when it is
// open, as CTextFile::Open gives. Names are taken in the folder open at
// dirFd, here and in the helpers below.
int OpenRecordedOutput(CTextFile& file, const std::string& path, bool bReplacing, uint64_t& token, int dirFd)
{
    if (!BeginOpeningOutput())
        return 0;
    int result = file.OpenTemporary(path.c_str(), TF_OPEN_OUTPUT, bReplacing, dirFd);
    if (result == 1 && !file.IsUnnamed()) {
        char temporary[PATH_MAX + 1];
        token = RecordOutput(file.GetFilePath(temporary, sizeof temporary), dirFd);
    }
    EndOpeningOutput();
    return result;
}

// Whether another program holds the file at path exclusively (it is writing
// it in place, as a lock-keeping writer does): such a file is not replaced.
bool HeldByAWriter(int dirFd, const std::string& path)
{
    const int fd = openat(dirFd, path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool bHeld = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return bHeld;
}

// Puts the unnamed output open in file over the file at path: it is
// linked under a temporary name beside it first, which is then moved over
// it in one step. MOVE_TAKEN is never the answer.
EMoveResult ReplaceWithUnnamed(CTextFile& file, const std::string& path, int dirFd)
{
    for (int tries = 0; tries < 100; ++tries) {
        const std::string temporary = MakeTemporaryName(path);
        const EMoveResult linked = file.LinkAs(temporary.c_str(), false, dirFd);
        if (linked == EMoveResult::MOVE_TAKEN)
            continue;
        if (linked != EMoveResult::MOVE_DONE)
            return EMoveResult::MOVE_FAILED;
        const EMoveResult moved = MoveIntoPlace(temporary, path, true, dirFd);
        if (moved != EMoveResult::MOVE_DONE)
            unlinkat(dirFd, temporary.c_str(), 0);
        return moved;
    }
    return EMoveResult::MOVE_FAILED;
}

// Each folder that receives outputs is cleared of the temporary files that
// killed runs left there, once per process, before the first output goes
// into it. `place` is the output's name in the folder open at dirFd.
void ClearStaleTemporaryFilesOnce(const std::string& output, int dirFd, const std::string& place)
{
    static std::mutex s_lock;
    static std::unordered_set<std::string> s_cleared;
    const std::string folder = FolderOfOutput(output);
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (!s_cleared.insert(folder).second)
            return;
    }
    RemoveStaleTemporaryFiles(FolderOfOutput(place), time(nullptr), dirFd);
}

// An input opened to see whether it is a WARC file: m_nFd stays open (at
// offset 0) when it is one, -1 otherwise.
struct CWarcInput {
    explicit CWarcInput(const char* path)
    {
        const int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        struct stat info;
        if (fd < 0)
            return;
        // Only a regular file is looked into: the look must not take bytes
        // from a stream the loading reads.
        if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && IsWarcFile(fd)) {
            m_nFd = fd;
            m_nSize = uint64_t(info.st_size);
            return;
        }
        close(fd);
    }
    ~CWarcInput() { Close(); }
    void Close()
    {
        if (m_nFd >= 0)
            close(m_nFd);
        m_nFd = -1;
    }
    int m_nFd = -1;
    uint64_t m_nSize = 0;
};

}  // namespace

bool CBatchWorker::ConvertCrawlInput(const char* input, int warcFd, const std::string& output)
{
    SCrawlTarget target;
    target.m_pOutput = &m_job.m_output;
    target.m_nFormat = m_nFormat;
    const size_t slash = output.rfind('/');
    target.m_strOutputName = slash == std::string::npos ? output : output.substr(slash + 1);
    target.m_bGzip = m_nFormat == FORMAT_WET && target.m_strOutputName.size() > 3 &&
                     StrICmp(target.m_strOutputName.c_str() + target.m_strOutputName.size() - 3, ".gz") == 0;
    target.m_report = [this](const std::string& file, uint64_t offset, const std::string& fault) {
        m_pWindow->MessageBox(FormatText(m_pWindow->LoadString(IDS_WARC_FAULT).c_str(), file.c_str(),
                                         static_cast<unsigned long long>(offset), fault.c_str()),
                              EMessageKind::Warning);
    };
    target.m_reportMore = [this](const std::string& file, uint64_t more) {
        m_pWindow->MessageBox(FormatText(m_pWindow->LoadString(IDS_WARC_MORE_FAULTS).c_str(), file.c_str(),
                                         static_cast<unsigned long long>(more), FAULT_REPORTS_MAX),
                              EMessageKind::Warning);
    };
    SCrawlTally tally;
    bool bWhole;
    if (warcFd >= 0) {
        bWhole = ConvertWarc(m_pages, warcFd, std::string(), input, target, tally, m_nRecordThreads);
    } else {
        uint64_t size = 0;
        const unsigned char* data = m_job.m_input.LoadedData(size);
        std::string html(reinterpret_cast<const char*>(data), size_t(size));
        m_job.m_input.Close();
        struct stat info;
        const time_t mtime = stat(input, &info) == 0 ? info.st_mtime : time(nullptr);
        bWhole = ConvertPageFile(m_pages, std::move(html), input, mtime, target, tally);
    }
    AddToCrawlTally(tally);
    if (!bWhole && StopRequested())
        m_job.m_bStopped = true;
    return bWhole;
}

void CBatchWorker::BeginBatch()
{
    m_pWindow->SetStatusText(EStatusLine::Status, STATUS_CONVERTING);
    m_pWindow->BeginFiles(m_files.size());
}

void CBatchWorker::ConvertListed(const std::string& path)
{
    m_pWindow->SetStatusText(EStatusLine::FileName, path);
    if (ConvertFile(path.c_str()))
        ++m_nConvertedFiles;
    else
        ++m_nFailedFiles;
    m_pWindow->FileFinished(m_nFileResult, m_nInputBytes);
}

void CBatchWorker::EndBatch()
{
    // After a stop the batch is not done; the notice still tells that it
    // has ended.
    if (!StopRequested())
        m_pWindow->SetStatusText(EStatusLine::Status, STATUS_DONE);
    m_pWindow->PostConvertDone();
}

void CBatchWorker::NoteInputs()
{
    if (!m_pInputs)
        m_pInputs = std::make_shared<const CBatchInputs>(m_files);
}

bool CBatchWorker::RunBatch()
{
    NoteInputs();
    BeginBatch();
    for (const std::string& path : m_files) {
        if (StopRequested())
            break;
        ConvertListed(path);
    }
    EndBatch();
    return true;
}

bool CBatchWorker::ConvertFile(const char* input)
{
    m_job.Reset();
    m_nInputBytes = 0;
    m_nFileResult = EFileResult::Skipped;
    std::string output;
    bool bReplace = false;
    if (!MakeOutputPath(input, output, bReplace))
        return false;

    m_nFileResult = EFileResult::Failed;
    // A WARC file, known by its first bytes whatever its name, is read as a
    // stream of records; every other input is loaded whole.
    CWarcInput warc(input);
    if (warc.m_nFd >= 0) {
        m_nInputBytes = warc.m_nSize;
    } else {
        if (m_job.m_input.Open(input, TF_OPEN_INPUT) != 1) {
            WarnAboutFile(m_pWindow, IDS_CANNOT_OPEN, input);
            return false;
        }
        m_nInputBytes = m_job.m_input.GetLength();
    }

    // The output is written into a file of its own and put in place once it
    // is complete: its final name never holds a partial file, and a file it
    // replaces stays as it was until then.
    const int dirFd = OutputFolderFd();
    std::string place = PlaceName(output);
    ClearStaleTemporaryFilesOnce(output, dirFd, place);
    bool bOver = bReplace || m_bOverwrite;
    uint64_t token = 0;
    if (OpenRecordedOutput(m_job.m_output, place, bOver, token, dirFd) != 1) {
        m_job.m_input.Close();
        WarnAboutFile(m_pWindow, IDS_CANNOT_OPEN, output);
        return false;
    }
    char temporaryPath[PATH_MAX + 1];
    const std::string temporary = m_job.m_output.GetFilePath(temporaryPath, sizeof temporaryPath);
    const bool bUnnamed = m_job.m_output.IsUnnamed();

    bool bWhole = true;
    m_job.m_bStopped = false;
    if (warc.m_nFd >= 0 || m_nFormat != FORMAT_TEXT)
        bWhole = ConvertCrawlInput(input, warc.m_nFd, output);
    else
        m_job.ConvertOpenFiles();
    m_job.m_input.Close();
    warc.Close();

    // Stopped half-way: the file goes, and nobody is asked about it.
    if (m_job.m_bStopped) {
        m_job.m_output.Discard();
        FinishOutput(token);
        m_nFileResult = EFileResult::Stopped;
        return false;
    }
    // A write that failed (a full disk) leaves an incomplete file: it goes,
    // and the file counts as failed.
    if (!bWhole || !m_job.m_output.Flush() || m_job.m_output.WriteFailed() ||
        (m_bSync && !m_job.m_output.Sync())) {
        m_job.m_output.Discard();
        FinishOutput(token);
        WarnAboutFile(m_pWindow, IDS_CANNOT_WRITE, output);
        return false;
    }
    // A named file is closed before its move, so that a write the close
    // reports (a network file system) still keeps it out of place.
    if (!bUnnamed) {
        m_job.m_output.CloseKeepingMark();
        if (m_job.m_output.WriteFailed()) {
            unlinkat(dirFd, temporary.c_str(), 0);
            FinishOutput(token);
            WarnAboutFile(m_pWindow, IDS_CANNOT_WRITE, output);
            return false;
        }
    }

    // Into place: over the old file when the user said to replace it,
    // otherwise only under a name that is still free. A name taken
    // meanwhile (another run) is one taken as any other: with renaming it
    // gives the next number, otherwise it is asked about as MakeOutputPath
    // asks, and the file is skipped unless the answer is to replace it.
    auto giveUp = [&] {
        if (bUnnamed)
            m_job.m_output.Discard();
        else
            unlinkat(dirFd, temporary.c_str(), 0);
        FinishOutput(token);
    };
    for (int attempt = 0;; ++attempt) {
        EMoveResult moved = EMoveResult::MOVE_FAILED;
        if (bOver && HeldByAWriter(dirFd, place))
            moved = EMoveResult::MOVE_FAILED;
        else if (bUnnamed)
            moved = bOver ? ReplaceWithUnnamed(m_job.m_output, place, dirFd)
                          : m_job.m_output.LinkAs(place.c_str(), true, dirFd);
        else
            moved = MoveIntoPlace(temporary, place, bOver, dirFd);
        if (moved == EMoveResult::MOVE_DONE)
            break;
        if (moved == EMoveResult::MOVE_TAKEN && attempt < MOVE_RETRY_LIMIT) {
            bool bAnswer = false;
            if (MakeOutputPath(input, output, bAnswer)) {
                place = PlaceName(output);
                bOver = bAnswer || m_bOverwrite;
                continue;
            }
            giveUp();
            m_nFileResult = EFileResult::Skipped;
            return false;
        }
        giveUp();
        WarnAboutFile(m_pWindow, IDS_CANNOT_OPEN, output);
        return false;
    }
    FinishOutput(token);
    if (!bUnnamed)
        UnmarkPlacedFile(dirFd, place);
    if (bUnnamed) {
        m_job.m_output.Close();
        // Not seen on a local file system, whose unnamed files close
        // without writing; the output in place is then not whole.
        if (m_job.m_output.WriteFailed()) {
            unlinkat(dirFd, place.c_str(), 0);
            WarnAboutFile(m_pWindow, IDS_CANNOT_WRITE, output);
            return false;
        }
    }
    // The move itself lasts through a power cut once the folder is synced.
    if (m_bSync && !SyncFolderOf(place, dirFd)) {
        WarnAboutFile(m_pWindow, IDS_CANNOT_WRITE, output);
        return false;
    }
    m_nFileResult = EFileResult::Converted;
    return true;
}
