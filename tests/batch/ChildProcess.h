#pragma once
// The program run as a child process that a test watches while it runs:
// its standard error is collected as it comes, and it can be sent signals.

#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

struct CChildSetup {
    std::string m_strFolder;              // the working folder
    std::string m_strConfig;              // XDG_CONFIG_HOME
    std::vector<std::string> m_args;      // after the program's name
    std::vector<std::string> m_env;       // more variables (DISPLAY, ...)
    bool m_bErrorTerminal = false;        // standard error is a terminal
    bool m_bInputTerminal = false;        // standard input is a terminal (nothing typed)
    bool m_bKeepInputOpen = false;        // standard input is a pipe left open until the end
    std::string m_strInput;               // bytes on standard input (a pipe), then its end
    std::string m_strProgram = PELTO_BINARY;
};

class CChildProcess {
public:
    explicit CChildProcess(const CChildSetup& setup);
    ~CChildProcess();  // kills a child still running
    CChildProcess(const CChildProcess&) = delete;
    CChildProcess& operator=(const CChildProcess&) = delete;

    // Polls `ready` until it holds; false when the child ended first or a
    // minute went by (a hung test ends instead of waiting for ever).
    bool WaitFor(const std::function<bool()>& ready);
    // The standard error so far.
    std::string Err();
    void Signal(int signal);
    // Waits for the end: the exit status, or 128 + the signal that ended it.
    int Wait();

private:
    pid_t m_pid = -1;
    int m_nErrorFd = -1;   // our end of the standard error
    int m_nInputFd = -1;   // our end of standard input (a pipe or the terminal)
    int m_nStatus = -1;
    bool m_bEnded = false;
    std::mutex m_lock;
    std::string m_strErr;
    std::thread m_reader;
};
