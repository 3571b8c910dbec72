#pragma once
// Makes preview files away from the window thread. Requests are served one at
// a time, newest first: a request made while another waits replaces it, and a
// finished preview reaches its caller only when no newer request was made
// meanwhile, so the caller always ends up with the last thing it asked for.

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "preview/previewmgr.h"

class PreviewWorker {
public:
    // Hands a closure to the thread that makes the requests, to run there in
    // order; it may be called from the worker's own thread.
    using HandOver = std::function<void(std::function<void()>)>;
    // Runs on the requesting thread with the preview file's path.
    using Done = std::function<void(const std::wstring& previewPath)>;

    PreviewWorker(PreviewMgr& cache, HandOver handOver);
    // Forgets what waits and ends the thread after the preview in hand.
    ~PreviewWorker();
    PreviewWorker(const PreviewWorker&) = delete;
    PreviewWorker& operator=(const PreviewWorker&) = delete;

    // From the requesting thread: the preview of the source at that rotation
    // (not enlarged when noEnlarge; the size-limited output when limited has
    // a limit in force), handed to done unless overtaken by a later Request
    // or a Cancel.
    void Request(std::wstring srcPath, int rotate, Done done, bool noEnlarge = false,
                 std::optional<OutputShape> limited = std::nullopt);
    // From the requesting thread: nothing asked so far reaches its caller.
    void Cancel();

private:
    struct Job {
        std::wstring srcPath;
        int rotate = 0;
        bool noEnlarge = false;
        std::optional<OutputShape> limited;
        Done done;
        std::uint64_t ticket = 0;
    };

    void run();

    PreviewMgr& cache_;
    HandOver handOver_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Job> waiting_;
    bool quit_ = false;
    // The last ticket given out; read and written on the requesting thread only.
    std::shared_ptr<std::uint64_t> latest_ = std::make_shared<std::uint64_t>(0);
    std::thread thread_;
};
