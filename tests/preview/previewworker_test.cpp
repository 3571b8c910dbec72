// The preview worker with the stand-in tool, whose runs are slow enough to
// be overtaken; the closures it hands back are run here, as the window
// thread runs them.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>

#include "base/paths.h"
#include "preview/previewworker.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

// The requesting thread's queue: what the worker hands over waits here.
class HandedOver {
public:
    PreviewWorker::HandOver handOver() {
        return [this](std::function<void()> f) {
            {
                std::lock_guard lock(mutex_);
                queue_.push_back(std::move(f));
            }
            ready_.notify_all();
        };
    }
    // Runs what arrives until n closures have run or the time is up.
    bool runUntil(size_t n, int timeoutMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (ran_ < n) {
            std::function<void()> f;
            {
                std::unique_lock lock(mutex_);
                if (!ready_.wait_until(lock, end, [this] { return !queue_.empty(); })) return false;
                f = std::move(queue_.front());
                queue_.pop_front();
            }
            f();
            ++ran_;
        }
        return true;
    }

private:
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
    size_t ran_ = 0;
};

class PreviewWorkerTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeDirAll(dir / L"tirvo");
        SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"400");
    }
    void TearDown() override {
        SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", nullptr);
        SetEnvironmentVariableW(L"FAKE_MAGICK_LOG", nullptr);
    }
    // The sources the tool was run for, in order.
    std::vector<std::string> toolSources() {
        std::vector<std::string> sources;
        for (const auto& row : readFakeLog(log))
            if (row[0] == "start") sources.push_back(splitLoggedArgs(row[2]).front());
        return sources;
    }
    TempDir dir;
    std::wstring log = dir / L"tool.log";
    PreviewMgr cache{useFakeMagick(log), dir / L"tirvo"};
    HandedOver queue;
};

TEST_F(PreviewWorkerTest, OnlyTheLastRequestReachesItsCallerAndWaitingOnesAreSkipped) {
    std::vector<std::wstring> shown;
    {
        PreviewWorker worker(cache, queue.handOver());
        auto show = [&](const std::wstring& path) { shown.push_back(path); };
        worker.Request(dir / L"a.jpg", 0, show);
        Sleep(100);  // a.jpg is now being made
        worker.Request(dir / L"b.jpg", 0, show);
        worker.Request(dir / L"c.jpg", 90, show);
        // a.jpg's result and c.jpg's arrive; only c.jpg's is taken.
        ASSERT_TRUE(queue.runUntil(2));
    }
    EXPECT_EQ(toolSources(), (std::vector<std::string>{win32::Narrow(dir / L"a.jpg"), win32::Narrow(dir / L"c.jpg")}))
        << "b.jpg was overtaken while it waited and never made";
    ASSERT_EQ(shown.size(), 1u);
    ASSERT_EQ(cache.Entries().size(), 2u);
    EXPECT_EQ(shown[0], cache.Entries()[1].TargetPath);
    EXPECT_EQ(cache.Entries()[1].Rotate, 90);
}

TEST_F(PreviewWorkerTest, CancelledRequestsNeverReachTheirCaller) {
    int calls = 0;
    PreviewWorker worker(cache, queue.handOver());
    worker.Request(dir / L"a.jpg", 0, [&](const std::wstring&) { ++calls; });
    Sleep(100);
    worker.Cancel();
    ASSERT_TRUE(queue.runUntil(1));
    EXPECT_EQ(calls, 0);
    worker.Request(dir / L"a.jpg", 0, [&](const std::wstring&) { ++calls; });
    ASSERT_TRUE(queue.runUntil(2));
    EXPECT_EQ(calls, 1) << "a request after the cancel is served, from the cache";
    EXPECT_EQ(toolSources().size(), 1u);
}

TEST_F(PreviewWorkerTest, EndingWhileAPreviewIsMadeWaitsOnlyForThatOne) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_SLEEP_MS", L"1500");
    {
        PreviewWorker worker(cache, queue.handOver());
        worker.Request(dir / L"a.jpg", 0, [](const std::wstring&) { FAIL() << "delivered after the end"; });
        Sleep(100);
        worker.Request(dir / L"b.jpg", 0, [](const std::wstring&) { FAIL() << "delivered after the end"; });
    }
    EXPECT_EQ(toolSources().size(), 1u) << "b.jpg was not made after the end";
    // What was handed over after the end does nothing when it runs.
    queue.runUntil(1, 500);
}

}  // namespace
