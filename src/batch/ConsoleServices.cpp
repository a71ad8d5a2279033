#include "batch/ConsoleServices.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>

#include "platform/StopRequest.h"
#include "batch/StringTable.h"

namespace {

// The string id that this thread loaded last. The overwrite question is the
// one box whose answer matters; its text is loaded right before it is shown.
thread_local unsigned t_nLastLoaded = 0;

}  // namespace

CConsoleServices::CConsoleServices(int errorFd, int inputFd, bool bSummary, ELanguage language)
    : m_nErrorFd(errorFd), m_nInputFd(inputFd), m_bProgress(isatty(errorFd) == 1),
      m_bSummary(bSummary || m_bProgress), m_eLanguage(language),
      m_start(std::chrono::steady_clock::now()), m_lastDraw(m_start)
{
}

std::string CConsoleServices::LoadString(unsigned id)
{
    t_nLastLoaded = id;
    return UserText(id, m_eLanguage);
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
    const int stopFd = StopEventFd();
    char c;
    for (;;) {
        // A stop does not wait for the answer.
        pollfd fds[2] = {{m_nInputFd, POLLIN, 0}, {stopFd, POLLIN, 0}};
        int ready = ::poll(fds, stopFd >= 0 ? 2 : 1, -1);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready < 0 || (stopFd >= 0 && (fds[1].revents & POLLIN)) || StopRequested())
            return std::string();
        ssize_t n = ::read(m_nInputFd, &c, 1);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0 || c == '\n')
            break;
        answer += c;
    }
    return answer;
}

EAnswer CConsoleServices::MessageBox(const std::string& text, EMessageKind kind)
{
    bool bQuestion = kind == EMessageKind::Question || (t_nLastLoaded == IDS_OVERWRITE && kind == EMessageKind::Warning);
    t_nLastLoaded = 0;
    std::lock_guard<std::mutex> hold(m_lock);
    // After a stop nothing more is told or asked: the run ends with one line.
    if (StopRequested())
        return EAnswer::Cancel;
    ClearProgress();
    if (!bQuestion) {
        WriteAll(text + "\n");
        DrawProgress();
        return EAnswer::Ok;
    }
    if (!isatty(m_nInputFd)) {
        WriteAll(text + "\n");
        DrawProgress();
        return EAnswer::Cancel;
    }
    WriteAll(text + " [y/N] ");
    std::string answer = ReadAnswer();
    if (StopRequested()) {
        WriteAll("\n");
        return EAnswer::Cancel;
    }
    DrawProgress();
    size_t start = answer.find_first_not_of(" \t\r");
    size_t end = answer.find_last_not_of(" \t\r");
    answer = start == std::string::npos ? std::string() : answer.substr(start, end - start + 1);
    return answer == "y" || answer == "Y" || answer == "yes" || answer == "YES" ? EAnswer::Ok : EAnswer::Cancel;
}

void CConsoleServices::BringToFront()
{
}

void CConsoleServices::SetStatusText(EStatusLine, const std::string& text)
{
    if (m_bProgress)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    WriteAll(text + "\n");
}

void CConsoleServices::PostConvertDone()
{
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_bSummary) {
        ClearProgress();
        if (!StopRequested() && m_nFinished >= m_nTotal) {
            WriteAll(FormatText(UserText(IDS_SUMMARY, m_eLanguage).c_str(),
                                static_cast<unsigned long long>(m_nConverted),
                                static_cast<unsigned long long>(m_nSkipped),
                                static_cast<unsigned long long>(m_nFailed), Seconds()) +
                     "\n");
        }
    }
    ++m_nDone;
    m_doneSignal.notify_all();
}

void CConsoleServices::BeginFiles(size_t count)
{
    if (!m_bSummary)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    if (m_nTotal == 0)
        m_start = std::chrono::steady_clock::now();
    m_nTotal += count;
    DrawProgress();
}

void CConsoleServices::FileFinished(EFileResult result, uint64_t inputBytes)
{
    if (!m_bSummary)
        return;
    std::lock_guard<std::mutex> hold(m_lock);
    ++m_nFinished;
    m_nBytes += inputBytes;
    if (result == EFileResult::Converted)
        ++m_nConverted;
    else if (result == EFileResult::Skipped)
        ++m_nSkipped;
    else
        ++m_nFailed;
    auto now = std::chrono::steady_clock::now();
    if (m_bProgress && now - m_lastDraw >= std::chrono::milliseconds(100))
        DrawProgress();
}

std::string CConsoleServices::ProgressText(uint64_t done, uint64_t total, uint64_t bytes, double seconds,
                                           ELanguage language)
{
    unsigned percent = total == 0 ? 100 : static_cast<unsigned>(done * 100 / total);
    double rate = seconds > 0 ? bytes / seconds / 1e6 : 0.0;
    std::string left = "-:--";
    if (done > 0 && done <= total) {
        auto secondsLeft = static_cast<unsigned long long>(seconds * static_cast<double>(total - done) / done + 0.5);
        left = FormatText("%llu:%02llu", secondsLeft / 60, secondsLeft % 60);
    }
    return FormatText(LoadResString(IDS_PROGRESS, language).c_str(), static_cast<unsigned long long>(done),
                      static_cast<unsigned long long>(total), percent, rate, left.c_str());
}

double CConsoleServices::Seconds() const
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
}

void CConsoleServices::ClearProgress()
{
    if (!m_bLineShown)
        return;
    WriteAll("\r\x1b[K");
    m_bLineShown = false;
}

void CConsoleServices::DrawProgress()
{
    if (!m_bProgress || StopRequested())
        return;
    m_lastDraw = std::chrono::steady_clock::now();
    const double seconds = Seconds();
    std::string text = ProgressText(m_nFinished, m_nTotal, m_nBytes, seconds, m_eLanguage);
    if (!ConvertToLocaleEncoding(text))
        text = ProgressText(m_nFinished, m_nTotal, m_nBytes, seconds, ELanguage::English);
    WriteAll("\r\x1b[K" + text);
    m_bLineShown = true;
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
