#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <mutex>
#include <string>
#include <unordered_set>

#include "engine/ConversionJob.h"
#include "fileio/TemporaryOutput.h"
#include "platform/MbPath.h"
#include "platform/StopRequest.h"
#include "batch/StringTable.h"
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

// Opens the temporary file of an output and records it as being written,
// so that a second stop signal removes it too. The open itself holds no
// lock: workers create their files side by side. 1 when it is open, as
// CTextFile::Open gives.
int OpenRecordedOutput(CTextFile& file, const std::string& path, int nMode, uint64_t& token)
{
    if (!BeginOpeningOutput())
        return 0;
    int result = file.OpenTemporary(path.c_str(), TF_OPEN_OUTPUT, nMode);
    if (result == 1) {
        char temporary[PATH_MAX + 1];
        token = RecordOutput(file.GetFilePath(temporary, sizeof temporary));
    }
    EndOpeningOutput();
    return result;
}

// The permissions a replacing output takes: those of the file it replaces
// (as writing over it kept them), or -1 (a new file's) when it is no
// regular file.
int ReplacedMode(const std::string& path)
{
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return -1;
    return static_cast<int>(info.st_mode & 07777);
}

// Whether another program holds the file at path exclusively (it is writing
// it in place, as a lock-keeping writer does): such a file is not replaced.
bool HeldByAWriter(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool bHeld = flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    close(fd);
    return bHeld;
}

// The folder part of an output path: "" for the working folder.
std::string FolderOf(const std::string& path)
{
    const size_t slash = MbFindLast(path, '/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Each folder that receives outputs is cleared of the temporary files that
// killed runs left there, once per process, before the first output goes
// into it.
void ClearStaleTemporaryFilesOnce(const std::string& output)
{
    static std::mutex s_lock;
    static std::unordered_set<std::string> s_cleared;
    const std::string folder = FolderOf(output);
    {
        std::lock_guard<std::mutex> hold(s_lock);
        if (!s_cleared.insert(folder).second)
            return;
    }
    RemoveStaleTemporaryFiles(folder, time(nullptr));
}

}  // namespace

void CConversionJob::BeginBatch()
{
    m_pWindow->SetStatusText(EStatusLine::Status, STATUS_CONVERTING);
    m_pWindow->BeginFiles(m_files.size());
}

void CConversionJob::ConvertListed(const std::string& path)
{
    m_pWindow->SetStatusText(EStatusLine::FileName, path);
    if (ConvertFile(path.c_str()))
        ++m_nConvertedFiles;
    else
        ++m_nFailedFiles;
    m_pWindow->FileFinished(m_nFileResult, m_nInputBytes);
}

void CConversionJob::EndBatch()
{
    // After a stop the batch is not done; the notice still tells that it
    // has ended.
    if (!StopRequested())
        m_pWindow->SetStatusText(EStatusLine::Status, STATUS_DONE);
    m_pWindow->PostConvertDone();
}

bool CConversionJob::RunBatch()
{
    BeginBatch();
    for (const std::string& path : m_files) {
        if (StopRequested())
            break;
        ConvertListed(path);
    }
    EndBatch();
    return true;
}

bool CConversionJob::ConvertFile(const char* input)
{
    Reset();
    m_nInputBytes = 0;
    m_nFileResult = EFileResult::Skipped;
    std::string output;
    bool bReplace = false;
    if (!MakeOutputPath(input, output, bReplace))
        return false;

    m_nFileResult = EFileResult::Failed;
    if (m_input.Open(input, TF_OPEN_INPUT) != 1) {
        WarnAboutFile(m_pWindow, IDS_CANNOT_OPEN, input);
        return false;
    }
    m_nInputBytes = m_input.GetLength();

    // The output is written under a temporary name in its folder and moved
    // into place once it is complete: its final name never holds a partial
    // file, and a file it replaces stays as it was until then.
    ClearStaleTemporaryFilesOnce(output);
    uint64_t token = 0;
    if (OpenRecordedOutput(m_output, output, bReplace ? ReplacedMode(output) : -1, token) != 1) {
        m_input.Close();
        WarnAboutFile(m_pWindow, IDS_CANNOT_OPEN, output);
        return false;
    }
    char temporaryPath[PATH_MAX + 1];
    const std::string temporary = m_output.GetFilePath(temporaryPath, sizeof temporaryPath);

    ConvertOpenFiles();
    m_input.Close();

    // Stopped half-way: the temporary file goes, and nobody is asked about
    // it.
    if (m_bStopped) {
        m_output.Discard();
        FinishOutput(token);
        m_nFileResult = EFileResult::Stopped;
        return false;
    }
    // A write that failed (a full disk) leaves an incomplete file: it goes,
    // and the file counts as failed.
    if (!m_output.Flush() || m_output.WriteFailed() || (m_bSync && !m_output.Sync())) {
        m_output.Discard();
        FinishOutput(token);
        WarnAboutFile(m_pWindow, IDS_CANNOT_WRITE, output);
        return false;
    }
    m_output.Close();
    if (m_output.WriteFailed()) {
        unlink(temporary.c_str());
        FinishOutput(token);
        WarnAboutFile(m_pWindow, IDS_CANNOT_WRITE, output);
        return false;
    }

    // Into place: over the old file when the user said to replace it,
    // otherwise only under a name that is still free. With renaming on, a
    // name taken meanwhile (another run) gives the next number.
    for (int attempt = 0;; ++attempt) {
        const bool bOver = bReplace || m_bOverwrite;
        EMoveResult moved = EMoveResult::MOVE_FAILED;
        if (!(bOver && HeldByAWriter(output)))
            moved = MoveIntoPlace(temporary, output, bOver);
        if (moved == EMoveResult::MOVE_DONE)
            break;
        if (moved == EMoveResult::MOVE_TAKEN && m_bRenameSave && attempt < MOVE_RETRY_LIMIT) {
            if (MakeOutputPath(input, output, bReplace))
                continue;
            unlink(temporary.c_str());
            FinishOutput(token);
            m_nFileResult = EFileResult::Skipped;
            return false;
        }
        unlink(temporary.c_str());
        FinishOutput(token);
        WarnAboutFile(m_pWindow, IDS_CANNOT_OPEN, output);
        return false;
    }
    FinishOutput(token);
    // The move itself lasts through a power cut once the folder is synced.
    if (m_bSync && !SyncFolderOf(output)) {
        WarnAboutFile(m_pWindow, IDS_CANNOT_WRITE, output);
        return false;
    }
    m_nFileResult = EFileResult::Converted;
    return true;
}
