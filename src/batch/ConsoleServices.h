#pragma once
// The window services of a run without the dialog: status lines and messages
// go to standard error, the overwrite question is asked on the terminal.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

#include "batch/UserTexts.h"
#include "batch/WindowServices.h"

class CConsoleServices : public CWindowServices {
public:
    // Lines go to errorFd; answers are read from inputFd when it is a terminal.
    // When errorFd is a terminal, a progress line stands in for the status
    // lines (see BeginFiles). With bSummary the files are counted and the
    // summary line ends the run whatever errorFd is. Messages, the progress
    // line and the summary are written in `language` (see UserText).
    explicit CConsoleServices(int errorFd = 2, int inputFd = 0, bool bSummary = false,
                              ELanguage language = UserLanguage());

    // The text of the string table in the console's language and the
    // locale's encoding, so that a path formatted into it (bytes of the
    // locale's encoding) makes one readable line.
    std::string LoadString(unsigned id) override;
    // Writes the text as lines. The overwrite question is asked when the
    // input is a terminal (y: OK, anything else: Cancel) and answered
    // Cancel otherwise; every other box is answered OK.
    EAnswer MessageBox(const std::string& text, EMessageKind kind) override;
    void BringToFront() override;
    // The status word and each input path become one line each; with the
    // progress line, they are not shown.
    void SetStatusText(EStatusLine line, const std::string& text) override;
    // With the progress line or the summary: the line is cleared and,
    // unless a stop cut the run short, a summary line follows (converted,
    // skipped, failed, time).
    void PostConvertDone() override;
    // With the progress line: one line, redrawn in place at most ten times
    // a second as files end: files done of all, percent, MB/s of input, time
    // left. Messages are written above it.
    void BeginFiles(size_t count) override;
    void FileFinished(EFileResult result, uint64_t inputBytes) override;
    // Whether the progress line is used (the error output is a terminal).
    bool ShowsProgress() const { return m_bProgress; }

    // Blocks until `count` done notices have been posted in all.
    void WaitForDone(int count);
    int DoneCount();

    // The progress line's text for these counts, UTF-8: "12/200 files  6%  3.4 MB/s  0:42 left".
    static std::string ProgressText(uint64_t done, uint64_t total, uint64_t bytes, double seconds,
                                    ELanguage language = ELanguage::English);

private:
    void WriteAll(const std::string& text);  // with m_lock held
    // The answer typed on the terminal; empty when a stop came first.
    std::string ReadAnswer();                 // with m_lock held
    void ClearProgress();                     // with m_lock held: the line is taken away
    void DrawProgress();                      // with m_lock held: the line is drawn anew
    double Seconds() const;                   // since the first BeginFiles

    std::mutex m_lock;                 // one worker talks at a time
    std::condition_variable m_doneSignal;
    int m_nDone = 0;                   // done notices posted so far
    int m_nErrorFd;                    // where lines are written
    int m_nInputFd;                    // where answers are read
    bool m_bProgress;                  // a progress line instead of status lines
    bool m_bSummary;                   // files are counted and the summary line ends the run
    bool m_bLineShown = false;         // the progress line stands on the terminal now
    ELanguage m_eLanguage;             // the language of messages, the progress line and the summary
    uint64_t m_nTotal = 0;             // files of all batches begun
    uint64_t m_nFinished = 0;          // files ended, however
    uint64_t m_nConverted = 0;         // files converted
    uint64_t m_nSkipped = 0;           // files skipped
    uint64_t m_nFailed = 0;            // files failed (stopped ones included)
    uint64_t m_nBytes = 0;             // input bytes of the files ended
    std::chrono::steady_clock::time_point m_start;     // the first BeginFiles
    std::chrono::steady_clock::time_point m_lastDraw;  // the last drawing of the line
};
