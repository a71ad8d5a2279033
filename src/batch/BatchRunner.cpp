#include "batch/BatchRunner.h"

#include <sched.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "platform/StopRequest.h"
#include "batch/BatchWorker.h"
#include "batch/StringTable.h"
#include "batch/WindowServices.h"

namespace {

// The thread of one started batch. Finished threads are joined when the
// next batch starts and by WaitForAllBatches, so no thread is ever left
// detached.
struct CBatchThread {
    std::thread m_thread;      // the thread
    bool m_bFinished = false;  // its batch is done and its worker freed
};

std::mutex g_lock;                   // guards everything below
std::condition_variable g_finished;  // signalled when a batch finishes
std::list<CBatchThread> g_threads;   // started and not yet joined
int g_nRunning = 0;                  // batches that have not finished
int g_nFailedFiles = 0;              // files skipped or failed, all batches
int g_nConvertedFiles = 0;           // files converted, all batches
bool g_bThreadStartFails = false;    // test seam

// The automatic worker count on small files: SMALL_FILES_WORKERS workers
// go on once the first SMALL_FILES_SAMPLE files average under
// SMALL_FILE_BYTES of input.
constexpr unsigned SMALL_FILES_WORKERS = 4;
constexpr uint64_t SMALL_FILES_SAMPLE = 16;
constexpr uint64_t SMALL_FILE_BYTES = 64 * 1024;

// The window of one batch: every call goes on to the batch's window, and
// message boxes are shown one at a time, so that a batch asks one question
// after another however many workers it has. An answer for all the
// batch's questions is kept and given to every later one without showing
// it. With several workers the files being converted are known by their
// place in the batch, and a box about one file waits until every earlier
// file taken by a worker has ended, so that questions come in the order of
// the files.
class CBatchWindow : public CWindowServices {
public:
    static constexpr size_t NO_FILE = SIZE_MAX;  // a box about no file of the batch in particular

    explicit CBatchWindow(CWindowServices* window) : m_pWindow(window) {}
    std::string LoadString(unsigned id) override { return m_pWindow->LoadString(id); }
    EAnswer MessageBox(const std::string& text, EMessageKind kind) override { return Ask(text, kind, NO_FILE); }
    // The box about file `index` of the batch (NO_FILE: none in particular).
    EAnswer Ask(const std::string& text, EMessageKind kind, size_t index)
    {
        if (kind == EMessageKind::Question) {
            std::lock_guard<std::mutex> hold(m_orderLock);
            if (m_bAnsweredForAll)
                return m_forAll;
        }
        WaitForEarlierFiles(index);
        std::lock_guard<std::mutex> hold(m_questionLock);
        if (kind == EMessageKind::Question) {
            std::lock_guard<std::mutex> order(m_orderLock);
            if (m_bAnsweredForAll)
                return m_forAll;
        }
        EAnswer answer = m_pWindow->MessageBox(text, kind);
        if (answer == EAnswer::OkAll || answer == EAnswer::CancelAll) {
            answer = answer == EAnswer::OkAll ? EAnswer::Ok : EAnswer::Cancel;
            if (kind == EMessageKind::Question) {
                std::lock_guard<std::mutex> order(m_orderLock);
                m_bAnsweredForAll = true;
                m_forAll = answer;
            }
        }
        return answer;
    }
    void BringToFront() override { m_pWindow->BringToFront(); }
    void SetStatusText(EStatusLine line, const std::string& text) override { m_pWindow->SetStatusText(line, text); }
    void PostConvertDone() override { m_pWindow->PostConvertDone(); }
    void BeginFiles(size_t count) override { m_pWindow->BeginFiles(count); }
    void FileFinished(EFileResult result, uint64_t inputBytes) override { m_pWindow->FileFinished(result, inputBytes); }

    // Files of the batch taken by a worker, and each of them ended (converted,
    // or given up at a stop).
    void Taken(const std::vector<size_t>& files)
    {
        std::lock_guard<std::mutex> hold(m_orderLock);
        m_taken.insert(files.begin(), files.end());
    }
    void Ended(size_t index)
    {
        std::lock_guard<std::mutex> hold(m_orderLock);
        m_taken.erase(index);
        m_ended.notify_all();
    }

private:
    // Waits until no file before `index` is taken and not yet ended. The
    // worker of such a file waits only for files before that one in turn,
    // so the wait always ends.
    void WaitForEarlierFiles(size_t index)
    {
        if (index == NO_FILE)
            return;
        std::unique_lock<std::mutex> hold(m_orderLock);
        m_ended.wait(hold, [&] { return m_taken.empty() || *m_taken.begin() >= index; });
    }

    CWindowServices* m_pWindow;        // the batch's window; not owned
    std::mutex m_questionLock;         // held while a box waits for its answer
    std::mutex m_orderLock;            // guards the members below
    std::condition_variable m_ended;   // signalled when a taken file ends
    std::set<size_t> m_taken;          // files taken by a worker and not yet ended
    bool m_bAnsweredForAll = false;    // a question was answered for the rest of the batch
    EAnswer m_forAll = EAnswer::Cancel;  // that answer, Ok or Cancel
};

// One worker's side of its batch's window: its boxes are about the file it
// converts now.
class CWorkerWindow : public CWindowServices {
public:
    explicit CWorkerWindow(CBatchWindow* batch) : m_pBatch(batch) {}
    std::string LoadString(unsigned id) override { return m_pBatch->LoadString(id); }
    EAnswer MessageBox(const std::string& text, EMessageKind kind) override
    {
        return m_pBatch->Ask(text, kind, m_nFile);
    }
    void BringToFront() override { m_pBatch->BringToFront(); }
    void SetStatusText(EStatusLine line, const std::string& text) override { m_pBatch->SetStatusText(line, text); }
    void PostConvertDone() override { m_pBatch->PostConvertDone(); }
    void BeginFiles(size_t count) override { m_pBatch->BeginFiles(count); }
    void FileFinished(EFileResult result, uint64_t inputBytes) override { m_pBatch->FileFinished(result, inputBytes); }

    size_t m_nFile = CBatchWindow::NO_FILE;  // the place in the batch of the file being converted

private:
    CBatchWindow* m_pBatch;  // not owned
};

// The files of a batch in groups that share a numbering key, each in the
// order given; the groups in the order of their first file.
std::vector<std::vector<size_t>> GroupByNumberingKey(const CBatchWorker& batch)
{
    std::vector<std::vector<size_t>> groups;
    std::unordered_map<std::string, size_t> groupOf;
    groupOf.reserve(batch.m_files.size());
    for (size_t i = 0; i < batch.m_files.size(); ++i) {
        auto [it, bNew] = groupOf.emplace(batch.NumberingKey(batch.m_files[i].c_str()), groups.size());
        if (bNew)
            groups.emplace_back();
        groups[it->second].push_back(i);
    }
    return groups;
}

// Looks up every file's output name once, before the workers start. A name
// that is not there is then known to the kernel as missing, and each
// worker's own check of it (which decides, as always, at the moment it is
// made) is answered without the lock of the output folder, which the
// workers' links into that folder hold by turns: with many workers those
// checks queued behind the links. The look-ups themselves share the lock
// with each other and meet no link yet.
void WarmNameCache(const CBatchWorker& batch)
{
    struct stat info;
    for (const std::string& file : batch.m_files)
        lstat(batch.CandidateOutputPath(file.c_str()).c_str(), &info);
}

// Runs the files of `batch` on up to nWorkers threads: `batch` itself works
// on this one, and each other thread has a CBatchWorker of its own holding
// every option. A worker takes a whole group at a time, so files that may
// compete for numbered names are converted one after the other by one
// worker, in their order, and come out with the same names in every run.
//
// With the automatic count, the workers beyond the first four retire once
// the files prove small: creating many small files in one folder is held up
// by the kernel's lock on that folder, and more workers only wait on it.
void RunParallelBatch(CBatchWorker& batch, const COptions& options, unsigned nWorkers, bool bAutomatic)
{
    std::vector<std::vector<size_t>> groups = GroupByNumberingKey(batch);
    if (nWorkers > groups.size())
        nWorkers = static_cast<unsigned>(groups.size());

    CWindowServices* window = batch.m_pWindow;
    CBatchWindow batchWindow(window);
    std::vector<std::unique_ptr<CWorkerWindow>> windows;
    for (unsigned w = 0; w < nWorkers; ++w)
        windows.push_back(std::make_unique<CWorkerWindow>(&batchWindow));
    batch.m_pWindow = &batchWindow;
    batch.NoteInputs();
    batch.BeginBatch();
    WarmNameCache(batch);
    std::atomic<size_t> nextGroup{0};
    std::atomic<uint64_t> nFinished{0};
    std::atomic<uint64_t> nBytes{0};
    auto bSmallFiles = [&nFinished, &nBytes] {
        const uint64_t n = nFinished.load();
        return n >= SMALL_FILES_SAMPLE && nBytes.load() / n < SMALL_FILE_BYTES;
    };
    // Groups are taken under a lock of their own, so that the files of the
    // groups taken so far are known to the window as taken before a later
    // group's worker may ask about one of its files.
    std::mutex takeLock;
    auto work = [&](CBatchWorker& worker, unsigned index) {
        CWorkerWindow& own = *windows[index];
        worker.m_pWindow = &own;
        for (;;) {
            if (bAutomatic && index >= SMALL_FILES_WORKERS && bSmallFiles())
                return;
            size_t g = 0;
            {
                std::lock_guard<std::mutex> hold(takeLock);
                g = nextGroup.fetch_add(1);
                if (g >= groups.size())
                    return;
                batchWindow.Taken(groups[g]);
            }
            for (size_t k = 0; k < groups[g].size(); ++k) {
                const size_t i = groups[g][k];
                if (StopRequested()) {
                    // The rest of the group is given up: nobody waits for it.
                    for (; k < groups[g].size(); ++k)
                        batchWindow.Ended(groups[g][k]);
                    return;
                }
                own.m_nFile = i;
                worker.ConvertListed(batch.m_files[i]);
                own.m_nFile = CBatchWindow::NO_FILE;
                batchWindow.Ended(i);
                nBytes.fetch_add(worker.m_nInputBytes);
                nFinished.fetch_add(1);
            }
        }
    };

    std::vector<std::unique_ptr<CBatchWorker>> helpers;
    std::vector<std::thread> threads;
    for (unsigned w = 1; w < nWorkers; ++w) {
        auto helper = std::make_unique<CBatchWorker>();
        ApplyOptions(*helper, options, &batchWindow);
        helper->m_pInputs = batch.m_pInputs;
        try {
            threads.emplace_back(work, std::ref(*helper), w);
        } catch (const std::system_error&) {
            break;  // fewer workers: the ones there share the files
        }
        helpers.push_back(std::move(helper));
    }
    work(batch, 0);
    for (std::thread& thread : threads)
        thread.join();
    batch.m_pWindow = &batchWindow;
    for (const auto& helper : helpers) {
        batch.m_nFailedFiles += helper->m_nFailedFiles;
        batch.m_nConvertedFiles += helper->m_nConvertedFiles;
    }
    batch.EndBatch();
    batch.m_pWindow = window;
}

// The batch thread's entry: runs the batch, frees its worker, reports the end.
void ConversionThread(CBatchWorker* batch, COptions options, CBatchThread* self)
{
    const bool bAutomatic = options.m_nJobs == 0;
    unsigned nWorkers = bAutomatic ? AutomaticWorkerCount() : options.m_nJobs;
    if (nWorkers > 1 && batch->m_files.size() > 1) {
        RunParallelBatch(*batch, options, nWorkers, bAutomatic);
    } else {
        // One worker asks its questions in order by itself; its batch's
        // window keeps an answer for all of them. A single file has the
        // workers for itself: a WARC file's pages are converted by them while
        // its next records are read.
        CWindowServices* window = batch->m_pWindow;
        CBatchWindow own(window);
        batch->m_pWindow = &own;
        batch->m_nRecordThreads = nWorkers;
        batch->RunBatch();
        batch->m_pWindow = window;
    }
    int failed = batch->m_nFailedFiles;
    int converted = batch->m_nConvertedFiles;
    delete batch;
    std::lock_guard<std::mutex> hold(g_lock);
    g_nFailedFiles += failed;
    g_nConvertedFiles += converted;
    --g_nRunning;
    self->m_bFinished = true;
    g_finished.notify_all();
}

// Takes the finished threads out of the list (with g_lock held); the caller
// joins them after letting go of the lock.
std::list<CBatchThread> TakeFinished()
{
    std::list<CBatchThread> done;
    for (auto it = g_threads.begin(); it != g_threads.end();) {
        auto next = std::next(it);
        if (it->m_bFinished)
            done.splice(done.end(), g_threads, it);
        it = next;
    }
    return done;
}

void JoinAll(std::list<CBatchThread>& threads)
{
    for (CBatchThread& thread : threads) {
        if (thread.m_thread.joinable())
            thread.m_thread.join();
    }
}

}  // namespace

void ApplyConversionOptions(CConversionJob& job, const COptions& options)
{
    job.m_nPageWidth = JobPageWidth(options.m_nPageWidth);
    job.m_bScriptString = options.m_bScriptString;
    job.m_bComment = options.m_bComment;
    job.m_strEncoding = options.m_strEncoding;
    job.m_strOutputEncoding = options.m_strOutputEncoding;
    job.m_bLfLineEnds = options.m_bLfLineEnds;
    job.m_nLayout = options.m_nLayout;
    job.m_nRuby = options.m_nRuby;
    job.m_bKeepHidden = options.m_bKeepHidden;
    job.m_nImages = options.m_nImages;
    job.m_nLinks = options.m_nLinks;
    job.m_nContent = options.m_nContent;
}

void ApplyOptions(CBatchWorker& worker, const COptions& options, CWindowServices* window)
{
    ApplyConversionOptions(worker.m_job, options);
    worker.m_bRenameSave = options.m_bRenameSave;
    worker.m_bOverwrite = options.m_bOverwrite;
    worker.m_bSync = options.m_bSync;
    worker.m_nFormat = options.m_nFormat;
    worker.m_pages.SetOptions(options);
    worker.m_strSaveFolder = options.m_bSameFolder ? std::string() : options.m_strSaveFolder;
    worker.m_strMirrorRoot = worker.m_strSaveFolder.empty() ? std::string() : options.m_strMirrorRoot;
    worker.m_pWindow = window;
}

unsigned AutomaticWorkerCount()
{
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    if (sched_getaffinity(0, sizeof cpus, &cpus) == 0 && CPU_COUNT(&cpus) > 0)
        return static_cast<unsigned>(CPU_COUNT(&cpus));
    unsigned n = std::thread::hardware_concurrency();
    return n > 0 ? n : 1;
}

bool StartConversion(CBatchWorker* worker, const COptions& options, CWindowServices* window)
{
    ApplyOptions(*worker, options, window);

    std::list<CBatchThread> done;
    bool bStarted = false;
    {
        std::lock_guard<std::mutex> hold(g_lock);
        done = TakeFinished();
        g_threads.emplace_back();
        CBatchThread* thread = &g_threads.back();
        try {
            if (g_bThreadStartFails)
                throw std::system_error(std::make_error_code(std::errc::resource_unavailable_try_again));
            // The thread cannot finish before it takes g_lock, which is held here.
            thread->m_thread = std::thread(ConversionThread, worker, options, thread);
            ++g_nRunning;
            bStarted = true;
        } catch (const std::system_error&) {
            g_threads.pop_back();
        }
    }
    JoinAll(done);
    if (bStarted)
        return true;

    if (window) {
        window->BringToFront();
        window->MessageBox(window->LoadString(IDS_CANNOT_START), EMessageKind::Error);
    }
    delete worker;
    return false;
}

int RunningBatches()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_nRunning;
}

void WaitForAllBatches()
{
    std::list<CBatchThread> all;
    {
        std::unique_lock<std::mutex> hold(g_lock);
        g_finished.wait(hold, [] { return g_nRunning == 0; });
        all.splice(all.end(), g_threads);
    }
    JoinAll(all);
}

int FailedFileCount()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_nFailedFiles;
}

int ConvertedFileCount()
{
    std::lock_guard<std::mutex> hold(g_lock);
    return g_nConvertedFiles;
}

void SetThreadStartFailsForTest(bool bFails)
{
    std::lock_guard<std::mutex> hold(g_lock);
    g_bThreadStartFails = bFails;
}
