#pragma once
// Stopping every batch of the process at once (a stop signal), and the
// outputs that are being written at that moment, so that none of them is
// left behind incomplete.

#include <atomic>
#include <cstdint>
#include <string>

namespace stop_detail {
extern std::atomic<int> g_nStopSignal;  // the signal that asked for the stop; 0 while none has
extern std::atomic<bool> g_bBatchStop;  // the user stopped the running batches (RequestBatchStop)
}

// Asks every worker to stop at its next chunk; `signal` is kept for the exit
// status. Only the first request counts. Wakes anything waiting on
// StopEventFd.
void RequestStop(int signal);

// Whether a stop has been asked for, by a signal or by the user. Cheap:
// workers read it at every chunk.
inline bool StopRequested()
{
    return stop_detail::g_nStopSignal.load(std::memory_order_relaxed) != 0
        || stop_detail::g_bBatchStop.load(std::memory_order_relaxed);
}

// The user's stop of the running batches (the dialog's stop button): every
// worker stops at its next chunk as at a stop signal, and the output being
// written is removed, but the process goes on and StopSignal stays 0.
// ClearBatchStop, once every batch has ended, lets later batches run.
void RequestBatchStop();
void ClearBatchStop();

// The signal of the stop request, 0 when there is none.
int StopSignal();

// A descriptor that becomes readable once a stop has been asked for, for a
// wait that must not outlast it (a question on the terminal); -1 when none
// could be made.
int StopEventFd();

// Test seam: forgets the stop request, so that later batches run again.
void ClearStopRequestForTest();

// Opening an output: BeginOpeningOutput before the open (false: the process
// is ending, nothing may be opened any more), EndOpeningOutput after it,
// whatever its result. RemoveOutputsInProgress waits for an open under
// way, so that it never misses a file that exists.
bool BeginOpeningOutput();
void EndOpeningOutput();

// Records `path`, the named temporary file of an output being written
// (after its open succeeded), for RemoveOutputsInProgress; the token names
// the record for FinishOutput. A relative path is taken in the folder open
// at dirFd (AT_FDCWD: the working folder), which stays open until then. An
// output written into an unnamed file needs no record: that file goes with
// the process.
uint64_t RecordOutput(const std::string& path, int dirFd);

// The file recorded under `token` is in place or removed: forgets it.
void FinishOutput(uint64_t token);

// Removes every recorded file still being written (a second stop signal,
// just before the process ends at once). Returns how many were removed.
int RemoveOutputsInProgress();
