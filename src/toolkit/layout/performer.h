#pragma once
// The layout performer: one background thread per form that computes item
// trees off the window thread. A newer request cancels the computation in
// progress; results go to the window thread through the hand-off queue, or,
// for a request marked direct (made from the interactive sizing loop),
// straight to the window thread that waits for them.
//
// The thread waits on a plain condition variable whose predicate includes
// the quit flag, and is ended by quit() alone: a stop token would wake it
// through a stop callback, whose unregistering waits on a semaphore that
// this toolchain's library can miss the release of (no futex on Windows),
// leaving quit() joining a thread that never wakes.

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

// A computed pass: the results point into the item tree, so the tree travels
// with them and lives until they have been applied.
struct LayoutPass {
    std::shared_ptr<ContainerLayoutItem> root;
    std::vector<LayoutResult> results;
};

class LayoutPerformer {
public:
    using Deliver = std::function<void(LayoutPass pass)>;

    // How long the window thread waits for a direct result before it lets
    // the pass arrive through the hand-off queue instead.
    static constexpr std::chrono::milliseconds kDirectWait{2000};

    explicit LayoutPerformer(Deliver deliver);
    ~LayoutPerformer();
    LayoutPerformer(const LayoutPerformer&) = delete;
    LayoutPerformer& operator=(const LayoutPerformer&) = delete;

    // Hands a root over; returns the request's number.
    std::uint64_t performLayout(std::shared_ptr<ContainerLayoutItem> root, Size clientSize, bool direct);
    void updateStopwatch(std::shared_ptr<LayoutStopwatch> stopwatch);
    // Waits for the pass of a direct request. None when a newer request
    // superseded it, the performer quit, or the wait timed out (the pass then
    // goes through the hand-off queue).
    std::optional<LayoutPass> waitLayoutResults(std::uint64_t request,
                                                std::chrono::milliseconds timeout = kDirectWait);
    // Ends the thread and waits for it; safe to call more than once.
    void quit();

private:
    void run();

    Deliver deliver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable resultsReady_;
    std::shared_ptr<ContainerLayoutItem> pendingRoot_;
    Size pendingSize_;
    std::uint64_t generation_ = 0;
    bool quit_ = false;
    std::shared_ptr<LayoutStopwatch> stopwatch_;
    // The direct request the window thread waits for (0: none), and its pass
    // once computed.
    std::uint64_t directRequest_ = 0;
    std::optional<LayoutPass> directPass_;
    std::thread thread_;
};
