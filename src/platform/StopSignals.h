#pragma once
// SIGINT, SIGTERM and SIGHUP for a process that runs batches: they are
// taken by a thread of their own (never by a handler), which asks every
// batch to stop. A second one ends the process at once.

#include <functional>

// Blocks the three signals in the calling thread, and so in every thread it
// starts afterwards (call it first, before any other thread exists), and
// starts the thread that waits for them:
// - the first: RequestStop with its number, then `onStop` with it, on that
//   thread (the caller makes the rest of the process stop and end with
//   128 + the number);
// - any later one: the outputs still being written are removed and the
//   process ends at once with 128 + its number.
// False when the thread cannot be started (the signals then keep their
// default action).
bool StartStopSignalThread(std::function<void(int)> onStop);

// The exit status of a run ended by signal `signal`.
inline int StopExitStatus(int signal)
{
    return 128 + signal;
}
