#include "platform/StopSignals.h"

#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <system_error>
#include <thread>

#include "platform/StopRequest.h"

namespace {

sigset_t StopSet()
{
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGHUP);
    return set;
}

void WaitForSignals(std::function<void(int)> onStop)
{
    const sigset_t set = StopSet();
    bool bFirst = true;
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0)
            continue;
        if (bFirst) {
            bFirst = false;
            RequestStop(signal);
            if (onStop)
                onStop(signal);
            continue;
        }
        RemoveOutputsInProgress();
        _exit(StopExitStatus(signal));
    }
}

}  // namespace

bool StartStopSignalThread(std::function<void(int)> onStop)
{
    sigset_t set = StopSet();
    sigset_t old;
    if (pthread_sigmask(SIG_BLOCK, &set, &old) != 0)
        return false;
    try {
        std::thread(WaitForSignals, std::move(onStop)).detach();
    } catch (const std::system_error&) {
        pthread_sigmask(SIG_SETMASK, &old, nullptr);
        return false;
    }
    return true;
}
