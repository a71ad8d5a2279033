#include "convert/BatchRunner.h"

#include <condition_variable>
#include <list>
#include <mutex>
#include <system_error>
#include <thread>

#include "convert/ConversionJob.h"
#include "platform/StringTable.h"
#include "platform/WindowServices.h"

namespace {

// One started worker. Finished workers are joined when the next batch
// starts and by WaitForAllBatches, so no thread is ever left detached.
struct CWorker {
    std::thread m_thread;   // the worker
    bool m_bFinished = false;  // its batch is done and its job freed
};

std::mutex g_lock;                   // guards everything below
std::condition_variable g_finished;  // signalled when a worker finishes
std::list<CWorker> g_workers;        // started and not yet joined
int g_nRunning = 0;                  // workers whose batch has not finished
int g_nFailedFiles = 0;              // files skipped or failed, all batches
bool g_bThreadStartFails = false;    // test seam

// The worker's entry: runs the batch, frees the job, reports the end.
void ConversionThread(CConversionJob* job, CWorker* self)
{
    job->RunBatch();
    int failed = job->m_nFailedFiles;
    delete job;
    std::lock_guard<std::mutex> hold(g_lock);
    g_nFailedFiles += failed;
    --g_nRunning;
    self->m_bFinished = true;
    g_finished.notify_all();
}

// Takes the finished workers out of the list (with g_lock held); the caller
// joins them after letting go of the lock.
std::list<CWorker> TakeFinished()
{
    std::list<CWorker> done;
    for (auto it = g_workers.begin(); it != g_workers.end();) {
        auto next = std::next(it);
        if (it->m_bFinished)
            done.splice(done.end(), g_workers, it);
        it = next;
    }
    return done;
}

void JoinAll(std::list<CWorker>& workers)
{
    for (CWorker& worker : workers) {
        if (worker.m_thread.joinable())
            worker.m_thread.join();
    }
}

}  // namespace

bool StartConversion(CConversionJob* job, const COptions& options, CWindowServices* window)
{
    job->m_nPageWidth = JobPageWidth(options.m_nPageWidth);
    job->m_bScriptString = options.m_bScriptString;
    job->m_bComment = options.m_bComment;
    job->m_bRenameSave = options.m_bRenameSave;
    job->m_strEncoding = options.m_strEncoding;
    job->m_strOutputEncoding = options.m_strOutputEncoding;
    job->m_bLfLineEnds = options.m_bLfLineEnds;
    if (!options.m_bSameFolder)
        job->m_strSaveFolder = options.m_strSaveFolder;
    job->m_pDialog = window;

    std::list<CWorker> done;
    bool bStarted = false;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        done = TakeFinished();
        g_workers.emplace_back();
        CWorker* worker = &g_workers.back();
        try {
            if (g_bThreadStartFails)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            // The worker cannot finish before it takes g_lock, which is held here.
            worker->m_thread = std::thread(ConversionThread, job, worker);
            ++g_nRunning;
            bStarted = true;
        } catch (const std::system_error&) {
            g_workers.pop_back();
        }
    }
    JoinAll(done);
    if (bStarted)
        return true;

    if (window) {
        window->BringToFront();
        window->MessageBox(window->LoadString(IDS_CANNOT_START), MB_ICONERROR | MB_OK);
    }
    delete job;
    return false;
}

int RunningBatches()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_nRunning;
}

void WaitForAllBatches()
{
    std::list<CWorker> all;
    {
        std::unique_lock<std::mutex> hold(g_lock);
        g_finished.wait(hold, [] { return g_nRunning == 0; });
        all.splice(all.end(), g_workers);
    }
    JoinAll(all);
}

int FailedFileCount()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_nFailedFiles;
}

void SetThreadStartFailsForTest(bool bFails)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_bThreadStartFails = bFails;
}
