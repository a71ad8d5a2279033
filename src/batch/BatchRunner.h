#pragma once
// Starting batches on worker threads, and waiting for them at the end.

#include "batch/Options.h"

class CBatchWorker;
class CConversionJob;
class CWindowServices;

// Copies the conversion options (page width, script strings, comments, the
// encodings, the line ends, the layout, ruby) into the engine's job.
void ApplyConversionOptions(CConversionJob& job, const COptions& options);

// Copies the options into the worker and its job (the save folder only when
// the same-folder option is off) and records the window.
void ApplyOptions(CBatchWorker& worker, const COptions& options, CWindowServices* window);

// The number of CPUs this process may run on (the worker count of Jobs 0).
unsigned AutomaticWorkerCount();

// Applies the options and starts a thread that runs the batch of `worker`
// (its m_files) and deletes it. A batch of more than one file is shared out
// among up to options.m_nJobs workers (0: AutomaticWorkerCount), each a
// CBatchWorker of its own on a thread of its own; files with the same
// NumberingKey go to the same worker in their order, so every output and
// its name are those of a single worker. The window sees one batch: one
// "Converting...", one question at a time in the order of the files, one
// "Done." and one done notice, after the last worker. A question answered
// for all (EAnswer::OkAll or CancelAll) answers every later question of the
// batch without showing it. The caller keeps no pointer to the worker.
// When no thread can be started the user is told, the worker is freed and
// the result is false.
bool StartConversion(CBatchWorker* worker, const COptions& options, CWindowServices* window);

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
