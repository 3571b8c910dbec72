/*
 * One thread waits for a job, has the cache make the preview outside the worker's lock, and hands
 * a closure to the requesting thread. Request and Cancel raise a shared counter, and a result is
 * delivered only while its ticket still equals it.
 */
#include "preview/previewworker.h"

#include "base/error.h"

PreviewWorker::PreviewWorker(PreviewMgr& cache, HandOver handOver)
    : cache_(cache), handOver_(std::move(handOver)), thread_(threadEntry([this] { run(); })) {}

PreviewWorker::~PreviewWorker() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        waiting_.reset();
    }
    wake_.notify_all();
    // Closures already handed over share this counter and may run after the worker is gone;
    // raising it makes them skip done.
    ++*latest_;
    thread_.join();
}

void PreviewWorker::Request(std::wstring srcPath, int rotate, Done done, bool noEnlarge,
                            std::optional<OutputShape> limited) {
    const std::uint64_t ticket = ++*latest_;
    {
        std::lock_guard lock(mutex_);
        waiting_ = Job{std::move(srcPath), rotate, noEnlarge, std::move(limited), std::move(done), ticket};
    }
    wake_.notify_all();
}

void PreviewWorker::Cancel() {
    ++*latest_;
    std::lock_guard lock(mutex_);
    waiting_.reset();
}

void PreviewWorker::run() {
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return quit_ || waiting_; });
            if (quit_) return;
            job = std::move(*waiting_);
            waiting_.reset();
        }
        std::wstring path = cache_.Get(job.srcPath, job.rotate, job.noEnlarge, job.limited);
        // Judged on the requesting thread when the closure runs there: only
        // then is it known whether a newer request came in meanwhile.
        handOver_([latest = latest_, ticket = job.ticket, done = std::move(job.done), path = std::move(path)] {
            // If request 2 comes while 1 is in hand, the counter is 2 and ticket 1 is dropped.
            if (*latest == ticket) done(path);
        });
    }
}
