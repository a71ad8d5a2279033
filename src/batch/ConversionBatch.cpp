#include <sys/stat.h>

#include <cstdio>

#include "engine/ConversionJob.h"
#include "platform/StopRequest.h"
#include "batch/StringTable.h"
#include "batch/WindowServices.h"

namespace {

const char* const STATUS_CONVERTING = "Converting...";
const char* const STATUS_DONE = "Done.";

// How often a numbered name found free may turn out taken when it is
// created (another process numbering in the same folder) before the file is
// given up as failed.
constexpr int CREATE_RETRY_LIMIT = 1000;

// Brings the window to the front and shows `id` formatted with a path, as a
// warning; the answer changes nothing.
void WarnAboutFile(CWindowServices* window, unsigned id, const std::string& path)
{
    window->BringToFront();
    window->MessageBox(FormatText(window->LoadString(id).c_str(), path.c_str()),
                       EMessageKind::Warning);
}

// Opens an output and records it as being written, so that a second stop
// signal removes it too. The open itself holds no lock: workers create
// their outputs side by side. 1 when it is open, as CTextFile::Open gives.
int OpenRecordedOutput(CTextFile& file, const std::string& path, uint32_t flags, uint64_t& token)
{
    if (!BeginOpeningOutput())
        return 0;
    int result = file.Open(path.c_str(), flags);
    if (result == 1)
        token = RecordOutput(path);
    EndOpeningOutput();
    return result;
}

bool Exists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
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
    // A name found free is created only if it still is free: a file that
    // appeared meanwhile (another batch, another program) is never replaced
    // unasked. With renaming on, such a name is taken and the next number is
    // tried.
    uint64_t token = 0;
    for (int attempt = 0;; ++attempt) {
        uint32_t flags = bReplace ? TF_OPEN_OUTPUT : TF_OPEN_OUTPUT | TF_CREATE_NEW;
        if (OpenRecordedOutput(m_output, output, flags, token) == 1)
            break;
        if (m_bRenameSave && !bReplace && attempt < CREATE_RETRY_LIMIT && Exists(output)) {
            if (MakeOutputPath(input, output, bReplace))
                continue;
            m_input.Close();
            m_nFileResult = EFileResult::Skipped;
            return false;
        }
        m_input.Close();
        WarnAboutFile(m_pWindow, IDS_CANNOT_OPEN, output);
        return false;
    }

    ConvertOpenFiles();

    // Stopped half-way: the incomplete output is removed, and nobody is
    // asked about it.
    if (m_bStopped) {
        m_output.Discard();
        FinishOutput(token);
        m_input.Close();
        m_nFileResult = EFileResult::Stopped;
        return false;
    }
    // A write that failed leaves an incomplete output: it is removed and
    // the file counts as failed.
    if (!m_output.Flush() || m_output.WriteFailed()) {
        m_output.Discard();
        FinishOutput(token);
        m_input.Close();
        WarnAboutFile(m_pWindow, IDS_CANNOT_WRITE, output);
        return false;
    }
    m_output.Close();
    m_input.Close();
    if (m_output.WriteFailed()) {
        std::remove(output.c_str());
        FinishOutput(token);
        WarnAboutFile(m_pWindow, IDS_CANNOT_WRITE, output);
        return false;
    }
    FinishOutput(token);
    m_nFileResult = EFileResult::Converted;
    return true;
}
