#pragma once
// The program run as a child process that a test watches while it runs:
// its standard error is collected as it comes, and it can be sent signals.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/types.h>

#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "batch/BatchTestSupport.h"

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
    int m_nUser = -1;                     // run as this user and group id (a test run as root); -1: as the test
};

// The test's own environment for a child: no display (each test names the
// one it wants in extra), the settings under config, the locale C.UTF-8
// (LC_ALL), then extra: a "NAME=value" takes the place of that variable, a
// bare "NAME" removes it.
std::vector<std::string> ChildEnvironment(const std::string& config, const std::vector<std::string>& extra);

// The strings as the null-ended array of pointers that execve takes; the
// pointers point into strings, which must outlive them.
std::vector<char*> ExecArray(std::vector<std::string>& strings);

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
    pid_t Pid() const { return m_pid; }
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

// A test that runs the program in a folder of its own: "work" for the
// pages and outputs, "config" for the stored options.
class CChildFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_strConfig = m_root / "config";
        m_strWork = m_root / "work";
        ASSERT_EQ(mkdir(m_strConfig.c_str(), 0777), 0);
        ASSERT_EQ(mkdir(m_strWork.c_str(), 0777), 0);
    }
    std::string Work(const std::string& name) const { return m_strWork + "/" + name; }
    CChildSetup Setup(const std::vector<std::string>& args) const
    {
        CChildSetup setup;
        setup.m_strFolder = m_strWork;
        setup.m_strConfig = m_strConfig;
        setup.m_args = args;
        return setup;
    }

    CTempFolder m_root;
    std::string m_strConfig;
    std::string m_strWork;
};
