/*
 * Runs a program as a child through fork and execve and lets a test watch it until it ends. The
 * constructor prepares environment, arguments and descriptors before the fork, writes any piped
 * input, then starts a thread that gathers standard error under a lock. A test polls that text
 * through WaitFor and Err, may send signals, and reads the exit status from Wait. Either WaitFor
 * or Wait can reap the child, so both set the ended flag, and nothing is signalled once it is set.
 */
#include "batch/ChildProcess.h"

#include <fcntl.h>
#include <grp.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include <gtest/gtest.h>

extern char** environ;

std::vector<std::string> ChildEnvironment(const std::string& config, const std::vector<std::string>& extra)
{
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        std::string entry = *e;
        if (entry.rfind("DISPLAY=", 0) == 0 || entry.rfind("WAYLAND_DISPLAY=", 0) == 0 ||
            entry.rfind("XDG_CONFIG_HOME=", 0) == 0)
            continue;
        env.push_back(entry);
    }
    env.push_back("XDG_CONFIG_HOME=" + config);
    // Messages in English and names in UTF-8, whatever the caller's locale.
    env.push_back("LC_ALL=C.UTF-8");
    for (const std::string& e : extra) {
        const size_t equals = e.find('=');
        const std::string name = e.substr(0, equals);
        // The "=" belongs to the match, so "DISPLAY" removes "DISPLAY=:0" but leaves "DISPLAY_X=1"
        // alone. A bare name has no "=", so substr takes it whole and nothing is added back below.
        std::erase_if(env, [&](const std::string& entry) { return entry.rfind(name + "=", 0) == 0; });
        if (equals != std::string::npos)
            env.push_back(e);
    }
    return env;
}

std::vector<char*> ExecArray(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings)
        pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

CChildProcess::CChildProcess(const CChildSetup& setup)
{
    std::vector<std::string> env = ChildEnvironment(setup.m_strConfig, setup.m_env);
    std::vector<std::string> args = setup.m_args;
    args.insert(args.begin(), setup.m_strProgram);
    std::vector<char*> argv = ExecArray(args);
    std::vector<char*> envp = ExecArray(env);

    int errRead = -1, errWrite = -1, inRead = -1, inWrite = -1;
    if (setup.m_bErrorTerminal) {
        openpty(&errRead, &errWrite, nullptr, nullptr, nullptr);
    } else {
        int fds[2] = {-1, -1};
        if (pipe2(fds, O_CLOEXEC) != 0)
            ADD_FAILURE() << "no pipe for the child's standard error: " << std::strerror(errno);
        errRead = fds[0];
        errWrite = fds[1];
    }
    if (setup.m_bInputTerminal) {
        // openpty gives the master first: that is our end, while the child reads from the slave.
        openpty(&inWrite, &inRead, nullptr, nullptr, nullptr);
    } else {
        int fds[2] = {-1, -1};
        if (pipe2(fds, O_CLOEXEC) != 0)
            ADD_FAILURE() << "no pipe for the child's standard input: " << std::strerror(errno);
        inRead = fds[0];
        inWrite = fds[1];
    }
    // openpty takes no close-on-exec flag, so it is set here. A child that kept a copy of our end
    // of its input pipe would wait for ever for the end of that input.
    fcntl(errRead, F_SETFD, FD_CLOEXEC);
    fcntl(errWrite, F_SETFD, FD_CLOEXEC);
    fcntl(inRead, F_SETFD, FD_CLOEXEC);
    fcntl(inWrite, F_SETFD, FD_CLOEXEC);
    int devNull = open("/dev/null", O_WRONLY | O_CLOEXEC);

    signal(SIGPIPE, SIG_IGN);
    m_pid = fork();
    if (m_pid == 0) {
        signal(SIGPIPE, SIG_DFL);
        if (setup.m_nUser >= 0) {
            const auto id = static_cast<uid_t>(setup.m_nUser);
            // The user id goes last, because after setuid the process may no longer change its
            // groups.
            if (setgroups(0, nullptr) != 0 || setgid(id) != 0 || setuid(id) != 0)
                _exit(127);
        }
        if (chdir(setup.m_strFolder.c_str()) != 0)
            _exit(127);
        // The copies made by dup2 do not carry close-on-exec, so 0, 1 and 2 outlive execve while
        // the originals close.
        dup2(inRead, 0);
        dup2(devNull, 1);
        dup2(errWrite, 2);
        execve(argv[0], argv.data(), envp.data());
        _exit(127);
    }
    close(devNull);
    // While our copy of the writing end is open, the reader thread cannot see the end of the
    // child's output.
    close(errWrite);
    close(inRead);
    m_nErrorFd = errRead;
    m_nInputFd = inWrite;
    if (!setup.m_bInputTerminal) {
        const char* p = setup.m_strInput.data();
        size_t left = setup.m_strInput.size();
        while (left > 0) {
            ssize_t n = write(m_nInputFd, p, left);
            if (n <= 0)
                break;
            p += n;
            left -= static_cast<size_t>(n);
        }
        if (!setup.m_bKeepInputOpen) {
            close(m_nInputFd);
            m_nInputFd = -1;
        }
    }
    m_reader = std::thread([this] {
        char buffer[4096];
        for (;;) {
            ssize_t n = read(m_nErrorFd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;  // the end, or EIO once a terminal's last writer has gone
            std::lock_guard<std::mutex> hold(m_lock);
            m_strErr.append(buffer, static_cast<size_t>(n));
        }
    });
}

CChildProcess::~CChildProcess()
{
    if (!m_bEnded && m_pid > 0)
        kill(m_pid, SIGKILL);
    Wait();
}

bool CChildProcess::WaitFor(const std::function<bool()>& ready)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < limit) {
        if (ready())
            return true;
        int status = 0;
        if (!m_bEnded && waitpid(m_pid, &status, WNOHANG) == m_pid) {
            m_bEnded = true;
            // An exit with 3 gives 3; an end by SIGKILL (9) gives 128 + 9 = 137.
            m_nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // Asked once more, since the condition may have come true between the check above and the
        // child's end.
        if (m_bEnded)
            return ready();
        usleep(2000);
    }
    return false;
}

std::string CChildProcess::Err()
{
    std::lock_guard<std::mutex> hold(m_lock);
    return m_strErr;
}

void CChildProcess::Signal(int signal)
{
    if (!m_bEnded)
        kill(m_pid, signal);
}

int CChildProcess::Wait()
{
    if (!m_bEnded && m_pid > 0) {
        int status = 0;
        while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_bEnded = true;
        m_nStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    if (m_nInputFd >= 0) {
        close(m_nInputFd);
        m_nInputFd = -1;
    }
    // The thread must be joined before its descriptor is closed under it, and before the object
    // goes: destroying a joinable std::thread ends the whole process.
    if (m_reader.joinable())
        m_reader.join();
    if (m_nErrorFd >= 0) {
        close(m_nErrorFd);
        m_nErrorFd = -1;
    }
    return m_nStatus;
}
