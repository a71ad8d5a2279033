#include "platform/StopRequest.h"

#include <fcntl.h>
#include <unistd.h>

#include <map>
#include <utility>
#include <mutex>


namespace stop_detail {
std::atomic<int> g_nStopSignal{0};
std::atomic<bool> g_bBatchStop{false};
}

namespace {

std::mutex g_eventLock;      // guards the making of the event pipe
int g_stopPipe[2] = {-1, -1};  // read end readable once a stop is asked for

std::mutex g_outputLock;                      // guards the record below
std::map<uint64_t, std::pair<int, std::string>> g_outputs;  // outputs being written (folder descriptor, path), by token
uint64_t g_nNextToken = 1;
std::atomic<int> g_nOpening{0};               // outputs being opened just now
std::atomic<bool> g_bEnding{false};           // the process is ending: no more outputs are opened

// Makes the event pipe (with g_eventLock held); a stop already asked for
// makes it readable at once.
void MakePipe()
{
    if (g_stopPipe[0] >= 0)
        return;
    if (pipe2(g_stopPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        g_stopPipe[0] = g_stopPipe[1] = -1;
        return;
    }
    if (StopRequested()) {
        ssize_t n = write(g_stopPipe[1], "s", 1);
        (void)n;
    }
}

}  // namespace

void RequestStop(int signal)
{
    int none = 0;
    if (!stop_detail::g_nStopSignal.compare_exchange_strong(none, signal > 0 ? signal : 1))
        return;
    std::lock_guard<std::mutex> hold(g_eventLock);
    if (g_stopPipe[1] >= 0) {
        ssize_t n = write(g_stopPipe[1], "s", 1);
        (void)n;
    }
}

void RequestBatchStop()
{
    stop_detail::g_bBatchStop.store(true);
}

void ClearBatchStop()
{
    stop_detail::g_bBatchStop.store(false);
}

int StopSignal()
{
    return stop_detail::g_nStopSignal.load();
}

int StopEventFd()
{
    std::lock_guard<std::mutex> hold(g_eventLock);
    MakePipe();
    return g_stopPipe[0];
}

void ClearStopRequestForTest()
{
    std::lock_guard<std::mutex> hold(g_eventLock);
    stop_detail::g_nStopSignal.store(0);
    if (g_stopPipe[0] >= 0) {
        char drain[16];
        while (read(g_stopPipe[0], drain, sizeof drain) > 0) {
        }
    }
}

bool BeginOpeningOutput()
{
    g_nOpening.fetch_add(1);
    if (g_bEnding.load()) {
        g_nOpening.fetch_sub(1);
        return false;
    }
    return true;
}

void EndOpeningOutput()
{
    g_nOpening.fetch_sub(1);
}

uint64_t RecordOutput(const std::string& path, int dirFd)
{
    std::lock_guard<std::mutex> hold(g_outputLock);
    uint64_t token = g_nNextToken++;
    g_outputs.emplace(token, std::make_pair(dirFd, path));
    return token;
}

void FinishOutput(uint64_t token)
{
    std::lock_guard<std::mutex> hold(g_outputLock);
    g_outputs.erase(token);
}

int RemoveOutputsInProgress()
{
    // No open starts from here on; those under way are waited for, a
    // moment at most, so that the files they make are recorded and removed.
    g_bEnding.store(true);
    for (int i = 0; i < 1000 && g_nOpening.load() > 0; ++i)
        usleep(100);
    std::lock_guard<std::mutex> hold(g_outputLock);
    int removed = 0;
    for (const auto& [token, place] : g_outputs) {
        if (unlinkat(place.first, place.second.c_str(), 0) == 0)
            ++removed;
    }
    g_outputs.clear();
    return removed;
}
