#pragma once
// Starting batches on worker threads, and waiting for them at the end.

#include "convert/Options.h"

class CConversionJob;
class CWindowServices;

// Copies the options into the job (the save folder only when the same-folder
// option is off), records the window and starts a worker thread that runs
// the batch and deletes the job. The caller keeps no pointer to the job.
// When no thread can be started the user is told, the job is freed and the
// result is false.
bool StartConversion(CConversionJob* job, const COptions& options, CWindowServices* window);

// The number of batches whose workers have not finished yet.
int RunningBatches();

// Blocks until every batch started so far has finished.
void WaitForAllBatches();

// The files skipped or failed in all batches finished so far.
int FailedFileCount();

// Test seam: while set, StartConversion behaves as if no thread could be
// started.
void SetThreadStartFailsForTest(bool bFails);
