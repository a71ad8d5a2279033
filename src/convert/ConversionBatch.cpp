#include <cstdio>

#include "convert/ConversionJob.h"
#include "platform/StringTable.h"
#include "platform/WindowServices.h"

namespace {

const char* const STATUS_CONVERTING = "Converting...";
const char* const STATUS_DONE = "Done.";

// Brings the window to the front and shows `id` formatted with a path, as a
// warning; the answer changes nothing.
void WarnAboutFile(CWindowServices* window, unsigned id, const std::string& path)
{
    window->BringToFront();
    window->MessageBox(FormatText(window->LoadString(id).c_str(), path.c_str()),
                       MB_ICONWARNING | MB_OKCANCEL);
}

}  // namespace

bool CConversionJob::RunBatch()
{
    m_pDialog->SetStatusText(IDC_STATUS, STATUS_CONVERTING);
    for (const std::string& path : m_files) {
        m_pDialog->SetStatusText(IDC_FILENAME, path);
        if (!ConvertFile(path.c_str()))
            ++m_nFailedFiles;
    }
    m_pDialog->SetStatusText(IDC_STATUS, STATUS_DONE);
    m_pDialog->PostConvertDone();
    return true;
}

bool CConversionJob::ConvertFile(const char* input)
{
    Reset();
    std::string output;
    bool bReplace = false;
    if (!MakeOutputPath(input, output, bReplace))
        return false;

    if (m_input.Open(input, TF_OPEN_INPUT) != 1) {
        WarnAboutFile(m_pDialog, IDS_CANNOT_OPEN, input);
        return false;
    }
    // A name found free is created only if it still is free: a file that
    // appeared meanwhile (another batch, another program) is never replaced
    // unasked.
    uint32_t flags = bReplace ? TF_OPEN_OUTPUT : TF_OPEN_OUTPUT | TF_CREATE_NEW;
    if (m_output.Open(output.c_str(), flags) != 1) {
        m_input.Close();
        WarnAboutFile(m_pDialog, IDS_CANNOT_OPEN, output);
        return false;
    }

    ConvertOpenFiles();

    // A write that failed leaves an incomplete output: it is removed and
    // the file counts as failed.
    if (!m_output.Flush() || m_output.WriteFailed()) {
        m_output.Discard();
        m_input.Close();
        WarnAboutFile(m_pDialog, IDS_CANNOT_WRITE, output);
        return false;
    }
    m_output.Close();
    m_input.Close();
    if (m_output.WriteFailed()) {
        std::remove(output.c_str());
        WarnAboutFile(m_pDialog, IDS_CANNOT_WRITE, output);
        return false;
    }
    return true;
}
