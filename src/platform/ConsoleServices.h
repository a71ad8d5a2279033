#pragma once
// The window services of a run without the dialog: status lines and messages
// go to standard error, the overwrite question is asked on the terminal.

#include <condition_variable>
#include <mutex>
#include <string>

#include "platform/WindowServices.h"

class CConsoleServices : public CWindowServices {
public:
    // Lines go to errorFd; answers are read from inputFd when it is a terminal.
    explicit CConsoleServices(int errorFd = 2, int inputFd = 0);

    // The text of the string table in the locale's encoding, so that a path
    // formatted into it (bytes of the locale's encoding) makes one readable
    // line. When the text cannot be converted it stays UTF-8.
    std::string LoadString(unsigned id) override;
    // Writes the text as lines. The overwrite question is asked when the
    // input is a terminal (y: IDOK, anything else: IDCANCEL) and answered
    // IDCANCEL otherwise; every other box is answered IDOK.
    int MessageBox(const std::string& text, unsigned type) override;
    void BringToFront() override;
    // The status word and each input path become one line each.
    void SetStatusText(int id, const std::string& text) override;
    void PostConvertDone() override;

    // Blocks until `count` done notices have been posted in all.
    void WaitForDone(int count);
    int DoneCount();

private:
    void WriteAll(const std::string& text);  // with m_lock held
    std::string ReadAnswer();                 // with m_lock held

    std::mutex m_lock;                 // one worker talks at a time
    std::condition_variable m_doneSignal;
    int m_nDone = 0;                   // done notices posted so far
    int m_nErrorFd;                    // where lines are written
    int m_nInputFd;                    // where answers are read
};

// Converts UTF-8 text into the encoding of the current locale; false (text
// unchanged) when the locale's encoding cannot hold it.
bool ConvertToLocaleEncoding(std::string& text);
