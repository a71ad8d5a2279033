#include "platform/ConsoleServices.h"

#include <iconv.h>
#include <langinfo.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/StringTable.h"

namespace {

// The string id that this thread loaded last. The overwrite question is the
// one box whose answer matters; its text is loaded right before it is shown.
thread_local unsigned t_nLastLoaded = 0;

}  // namespace

bool ConvertToLocaleEncoding(std::string& text)
{
    const char* codeset = nl_langinfo(CODESET);
    if (!codeset || !*codeset || std::strcmp(codeset, "UTF-8") == 0)
        return true;
    iconv_t cd = iconv_open(codeset, "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return false;
    std::string result;
    result.resize(text.size() * 4 + 16);
    char* in = text.data();
    size_t inLeft = text.size();
    char* out = result.data();
    size_t outLeft = result.size();
    size_t rc = iconv(cd, &in, &inLeft, &out, &outLeft);
    bool bOk = rc != static_cast<size_t>(-1) && inLeft == 0 && rc == 0;
    if (bOk && iconv(cd, nullptr, nullptr, &out, &outLeft) == static_cast<size_t>(-1))
        bOk = false;
    iconv_close(cd);
    if (!bOk)
        return false;
    result.resize(result.size() - outLeft);
    text.swap(result);
    return true;
}

CConsoleServices::CConsoleServices(int errorFd, int inputFd)
    : m_nErrorFd(errorFd), m_nInputFd(inputFd)
{
}

std::string CConsoleServices::LoadString(unsigned id)
{
    t_nLastLoaded = id;
    std::string text = LoadResString(id);
    ConvertToLocaleEncoding(text);
    return text;
}

void CConsoleServices::WriteAll(const std::string& text)
{
    const char* p = text.data();
    size_t left = text.size();
    while (left > 0) {
        ssize_t n = ::write(m_nErrorFd, p, left);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return;  // nowhere to report it
        }
        p += n;
        left -= static_cast<size_t>(n);
    }
}

std::string CConsoleServices::ReadAnswer()
{
    std::string answer;
    char c;
    for (;;) {
        ssize_t n = ::read(m_nInputFd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        answer += c;
    }
    return answer;
}

int CConsoleServices::MessageBox(const std::string& text, unsigned type)
{
    bool bQuestion = t_nLastLoaded == IDS_OVERWRITE && (type & MB_OKCANCEL) != 0;
    t_nLastLoaded = 0;
    std::lock_guard<std::mutex> hold(m_lock);
    if (!bQuestion) {
        WriteAll(text + "\n");
        return IDOK;
    }
    if (!isatty(m_nInputFd)) {
        WriteAll(text + "\n");
        return IDCANCEL;
    }
    WriteAll(text + " [y/N] ");
    std::string answer = ReadAnswer();
    size_t start = answer.find_first_not_of(" \t\r");
    size_t end = answer.find_last_not_of(" \t\r");
    answer = start == std::string::npos ? std::string() : answer.substr(start, end - start + 1);
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" ? IDOK : IDCANCEL;
}

void CConsoleServices::BringToFront()
{
}

void CConsoleServices::SetStatusText(int, const std::string& text)
{
    std::lock_guard<std::mutex> hold(m_lock);
    WriteAll(text + "\n");
}

void CConsoleServices::PostConvertDone()
{
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_nDone;
    m_doneSignal.notify_all();
}

void CConsoleServices::WaitForDone(int count)
{
    std::unique_lock<std::mutex> hold(m_lock);
    m_doneSignal.wait(hold, [&] { return m_nDone >= count; });
}

int CConsoleServices::DoneCount()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_nDone;
}
