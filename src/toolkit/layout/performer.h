#pragma once
// The layout performer: one background thread per form that computes item
// trees off the window thread. A newer request cancels the computation in
// progress; results go to the window thread through the hand-off queue, or,
// for a request marked direct (made from the interactive sizing loop),
// straight to the window thread that waits for them.

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "toolkit/layout/layoutitem.h"

// Timings of layout passes, for diagnostics and the benchmark.
struct LayoutStopwatch {
    std::mutex mutex;
    int passesStarted = 0;
    int passesApplied = 0;
    double lastBuildMs = 0;
    double lastComputeMs = 0;
    double lastApplyMs = 0;
};

class LayoutPerformer {
public:
    using Deliver = std::function<void(std::shared_ptr<ContainerLayoutItem> root, std::vector<LayoutResult> results)>;

    explicit LayoutPerformer(Deliver deliver);
    ~LayoutPerformer();
    LayoutPerformer(const LayoutPerformer&) = delete;
    LayoutPerformer& operator=(const LayoutPerformer&) = delete;

    // Hands a root over; returns the request's number.
    std::uint64_t performLayout(std::shared_ptr<ContainerLayoutItem> root, Size clientSize, bool direct);
    void updateStopwatch(std::shared_ptr<LayoutStopwatch> stopwatch);
    // Waits for the results of a direct request.
    std::optional<std::vector<LayoutResult>> waitLayoutResults(std::uint64_t request);
    // Ends the thread; waits until it has taken the request.
    void quit();

private:
    void run(std::stop_token stop);

    Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable_any wake_;
    std::condition_variable resultsReady_;
    std::shared_ptr<ContainerLayoutItem> pendingRoot_;
    Size pendingSize_;
    bool pendingDirect_ = false;
    std::uint64_t generation_ = 0;
    bool quit_ = false;
    std::shared_ptr<LayoutStopwatch> stopwatch_;
    std::uint64_t directDone_ = 0;
    std::vector<LayoutResult> directResults_;
    std::shared_ptr<ContainerLayoutItem> directRoot_;
    std::jthread thread_;
};
