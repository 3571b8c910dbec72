/*
 * Passes item trees from the window thread to a background thread and routes the results back.
 * performLayout() stores the newest root and raises generation_; run() takes that root, computes
 * without holding mutex_ and drops the results if generation_ has moved on meanwhile. A finished
 * pass goes to deliver_, or into directPass_ for waitLayoutResults() while directRequest_ still
 * names its request. mutex_ guards the request state that both threads use.
 */
#include "toolkit/layout/performer.h"

#include "base/error.h"

// thread_ is the last member declared, so the mutex, the conditions and the flags that run() uses
// exist before the thread starts.
LayoutPerformer::LayoutPerformer(Deliver deliver)
    : deliver_(std::move(deliver)), thread_(threadEntry([this] { run(); })) {}

LayoutPerformer::~LayoutPerformer() { quit(); }

std::uint64_t LayoutPerformer::performLayout(std::shared_ptr<ContainerLayoutItem> root, Size clientSize, bool direct) {
    std::lock_guard lock(mutex_);
    // Only the newest root is kept: if request 5 is still pending when request 6 arrives, its root
    // is replaced and never computed.
    pendingRoot_ = std::move(root);
    pendingSize_ = clientSize;
    const std::uint64_t request = ++generation_;
    // A newer request supersedes any direct one still waited for.
    directRequest_ = direct ? request : 0;
    // A pass left over from an earlier direct request would end the next wait at once.
    directPass_.reset();
    wake_.notify_all();
    resultsReady_.notify_all();
    return request;
}

void LayoutPerformer::updateStopwatch(std::shared_ptr<LayoutStopwatch> stopwatch) {
    std::lock_guard lock(mutex_);
    stopwatch_ = std::move(stopwatch);
}

std::optional<LayoutPass> LayoutPerformer::waitLayoutResults(std::uint64_t request, std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    resultsReady_.wait_for(lock, timeout, [&] { return quit_ || generation_ != request || directPass_; });
    std::optional<LayoutPass> pass;
    if (directRequest_ == request) {
        pass = std::move(directPass_);
        // A moved-from optional still counts as holding a value, so it has to be emptied
        // explicitly.
        directPass_.reset();
        // Not taken in time: the performer hands the pass to the queue.
        directRequest_ = 0;
    }
    return pass;
}

void LayoutPerformer::quit() {
    {
        std::lock_guard lock(mutex_);
        quit_ = true;
        wake_.notify_all();
        resultsReady_.notify_all();
    }
    if (thread_.joinable()) thread_.join();
}

void LayoutPerformer::run() {
    for (;;) {
        std::shared_ptr<ContainerLayoutItem> root;
        Size size;
        std::uint64_t request;
        std::shared_ptr<LayoutStopwatch> stopwatch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [&] { return quit_ || pendingRoot_ != nullptr; });
            if (quit_) return;
            root = std::move(pendingRoot_);
            size = pendingSize_;
            request = generation_;
            stopwatch = stopwatch_;
        }
        // A newer root, or the end of the form, cancels this computation.
        auto cancelled = [&] {
            std::lock_guard lock(mutex_);
            return quit_ || generation_ != request;
        };
        const auto started = std::chrono::steady_clock::now();
        std::vector<LayoutResult> results = layoutTree(root, size, cancelled);
        if (stopwatch) {
            std::lock_guard lock(stopwatch->mutex);
            stopwatch->lastComputeMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        }
        {
            std::lock_guard lock(mutex_);
            // Checked again under the lock, because a request can arrive after layoutTree() last
            // called cancelled().
            if (quit_ || generation_ != request) continue;
            if (directRequest_ == request) {
                directPass_ = LayoutPass{std::move(root), std::move(results)};
                resultsReady_.notify_all();
                continue;
            }
        }
        // mutex_ is not held here, so deliver_ can call performLayout() without deadlocking.
        deliver_(LayoutPass{std::move(root), std::move(results)});
    }
}
