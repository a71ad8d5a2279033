#pragma once
// Starting batches on worker threads, and waiting for them at the end.

#include "batch/Options.h"

class CConversionJob;
class CWindowServices;

// Copies the options into the job (the save folder only when the same-folder
// option is off) and records the window.
void ApplyOptions(CConversionJob& job, const COptions& options, CWindowServices* window);

// The number of CPUs this process may run on (the worker count of Jobs 0).
unsigned AutomaticWorkerCount();

// Applies the options and starts a worker thread that runs the batch and
// deletes the job. A batch of more than one file is shared out among up to
// options.m_nJobs workers (0: AutomaticWorkerCount), each with a job of its
// own; files with the same NumberingKey go to the same worker in their
// order, so every output and its name are those of a single worker. The
// window sees one batch: one "Converting...", one question at a time, one
// "Done." and one done notice, after the last worker. The caller keeps no pointer to the job.
// When no thread can be started the user is told, the job is freed and the
// result is false.
bool StartConversion(CConversionJob* job, const COptions& options, CWindowServices* window);

// The number of batches whose workers have not finished yet.
int RunningBatches();

// Blocks until every batch started so far has finished.
void WaitForAllBatches();

// The files skipped or failed in all batches finished so far.
int FailedFileCount();
// The files converted in all batches finished so far.
int ConvertedFileCount();

// Test seam: while set, StartConversion behaves as if no thread could be
// started.
void SetThreadStartFailsForTest(bool bFails);
