#include "toolkit/layout/performer.h"

LayoutPerformer::LayoutPerformer(Deliver deliver)
    : deliver_(std::move(deliver)), thread_([this](std::stop_token stop) { run(stop); }) {}

LayoutPerformer::~LayoutPerformer() { quit(); }

std::uint64_t LayoutPerformer::performLayout(std::shared_ptr<ContainerLayoutItem> root, Size clientSize, bool direct) {
    std::lock_guard lock(mutex_);
    pendingRoot_ = std::move(root);
    pendingSize_ = clientSize;
    pendingDirect_ = direct;
    const std::uint64_t request = ++generation_;
    wake_.notify_all();
    return request;
}

void LayoutPerformer::updateStopwatch(std::shared_ptr<LayoutStopwatch> stopwatch) {
    std::lock_guard lock(mutex_);
    stopwatch_ = std::move(stopwatch);
}

std::optional<std::vector<LayoutResult>> LayoutPerformer::waitLayoutResults(std::uint64_t request) {
    std::unique_lock lock(mutex_);
    resultsReady_.wait(lock, [&] { return quit_ || directDone_ >= request; });
    if (directDone_ != request) return std::nullopt;
    directRoot_.reset();
    return std::move(directResults_);
}

void LayoutPerformer::quit() {
    {
        std::lock_guard lock(mutex_);
        if (quit_) return;
        quit_ = true;
        wake_.notify_all();
        resultsReady_.notify_all();
    }
    thread_.request_stop();
    if (thread_.joinable()) thread_.join();
}

void LayoutPerformer::run(std::stop_token stop) {
    for (;;) {
        std::shared_ptr<ContainerLayoutItem> root;
        Size size;
        bool direct;
        std::uint64_t request;
        std::shared_ptr<LayoutStopwatch> stopwatch;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, stop, [&] { return quit_ || pendingRoot_ != nullptr; });
            if (quit_ || stop.stop_requested()) return;
            root = std::move(pendingRoot_);
            size = pendingSize_;
            direct = pendingDirect_;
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
        if (cancelled()) continue;
        if (stopwatch) {
            std::lock_guard lock(stopwatch->mutex);
            stopwatch->lastComputeMs =
                std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - started).count();
        }
        if (direct) {
            std::lock_guard lock(mutex_);
            directResults_ = std::move(results);
            directRoot_ = root;
            directDone_ = request;
            resultsReady_.notify_all();
        } else {
            deliver_(std::move(root), std::move(results));
        }
    }
}
