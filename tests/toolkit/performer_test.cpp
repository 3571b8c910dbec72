// The layout performer's thread and its waits: it ends at once whenever its
// form goes, a direct wait ends when the pass is superseded, the performer
// quits or time runs out, and a computed pass carries the item tree its
// results point into.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "toolkit/layout/layout.h"
#include "toolkit/layout/performer.h"

namespace {

// A box of two fixed items, as a form's tree would hold.
std::shared_ptr<ContainerLayoutItem> smallTree() {
    auto root = NewHBoxLayout()->CreateLayoutItem(std::make_shared<LayoutContext>(96));
    for (int i = 0; i < 2; ++i) {
        auto child = std::make_shared<FixedLayoutItem>(GrowableHorz, Size{80, 20}, Size{40, 20});
        child->ctx = root->ctx;
        child->parent = root.get();
        root->children.push_back(child);
    }
    return root;
}

// A container whose computation waits until the test opens its gate.
class GatedItem : public ContainerLayoutItem {
public:
    LayoutFlags Flags() const override { return 0; }
    Size MinSizeForSize(Size) override { return {}; }
    std::vector<LayoutResultItem> PerformLayout() override {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return open; });
        return {};
    }
    void waitEntered() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return entered; });
    }
    void release() {
        std::lock_guard lock(mutex);
        open = true;
        changed.notify_all();
    }

    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};

// Counts the passes the performer hands over, for a test to wait on.
class Deliveries {
public:
    std::function<void(LayoutPass)> handler() {
        return [this](LayoutPass) {
            std::lock_guard lock(mutex_);
            ++count_;
            arrived_.notify_all();
        };
    }
    // True once exactly n passes have arrived, within 30 s.
    bool waitFor(int n) {
        std::unique_lock lock(mutex_);
        return arrived_.wait_for(lock, std::chrono::seconds(30), [&] { return count_ == n; });
    }
    int count() {
        std::lock_guard lock(mutex_);
        return count_;
    }

private:
    std::mutex mutex_;
    std::condition_variable arrived_;
    int count_ = 0;
};

}  // namespace

// Closing a form quits its performer while it waits for work, while it
// computes, or right after it was handed a root: each quit returns, every
// time. Each round starts and ends a thread, which under Wine on a busy
// two-core machine takes 10 to 60 ms, so the rounds are counted to end well
// inside the runner's hang limit; the tests below reach the waiting and the
// computing thread on purpose rather than by chance. A hang here is ended by
// the test runner with every thread's stack.
TEST(LayoutPerformer, QuitEndsTheThreadWhetherIdleOrComputing) {
    constexpr int kRounds = 600;
    std::atomic<int> delivered{0};
    for (int i = 0; i < kRounds; ++i) {
        LayoutPerformer performer([&](auto&&...) { ++delivered; });
        switch (i % 3) {
        case 0:
            break;
        case 1:
            performer.performLayout(smallTree(), {300, 40}, false);
            break;
        default:
            performer.performLayout(smallTree(), {300, 40}, false);
            std::this_thread::yield();
            break;
        }
        performer.quit();
    }
    EXPECT_LE(delivered, kRounds * 2 / 3);
}

TEST(LayoutPerformer, QuitEndsTheThreadWaitingForWorkAfterAPass) {
    Deliveries deliveries;
    LayoutPerformer performer(deliveries.handler());
    performer.performLayout(smallTree(), {300, 40}, false);
    ASSERT_TRUE(deliveries.waitFor(1));
    performer.quit();
    EXPECT_EQ(deliveries.count(), 1);
}

TEST(LayoutPerformer, QuitWhileComputingEndsTheThreadAndDropsThePass) {
    Deliveries deliveries;
    LayoutPerformer performer(deliveries.handler());
    auto gate = std::make_shared<GatedItem>();
    const std::uint64_t request = performer.performLayout(gate, {100, 100}, false);
    gate->waitEntered();
    std::thread closer([&] { performer.quit(); });
    // Nothing but the quit ends this wait, so the gate opens only after the
    // thread has been told to quit.
    EXPECT_FALSE(performer.waitLayoutResults(request, std::chrono::seconds(60)));
    gate->release();
    closer.join();
    EXPECT_EQ(deliveries.count(), 0) << "a pass cancelled by the quit never reaches the queue";
}

TEST(LayoutPerformer, DirectPassComesBackWithTheTreeItsResultsPointInto) {
    LayoutPerformer performer([](LayoutPass) { ADD_FAILURE() << "a direct pass went to the queue"; });
    std::weak_ptr<ContainerLayoutItem> weakRoot;
    std::uint64_t request = 0;
    {
        auto root = smallTree();
        weakRoot = root;
        request = performer.performLayout(std::move(root), {300, 40}, true);
    }
    auto pass = performer.waitLayoutResults(request);
    ASSERT_TRUE(pass);
    ASSERT_EQ(pass->results.size(), 1u);
    EXPECT_EQ(pass->results[0].container, pass->root.get());
    ASSERT_EQ(pass->results[0].items.size(), 2u);
    EXPECT_EQ(pass->results[0].items[0].Item, pass->root->children[0].get());
    EXPECT_EQ(pass->results[0].items[1].Bounds, (Rect{150, 10, 150, 20}));
    EXPECT_EQ(weakRoot.lock(), pass->root) << "the tree lives as long as the pass";
    pass.reset();
    EXPECT_TRUE(weakRoot.expired()) << "and no longer: the performer keeps no copy";
}

TEST(LayoutPerformer, DirectWaitEndsWhenANewerRequestSupersedesIt) {
    Deliveries deliveries;
    LayoutPerformer performer(deliveries.handler());
    const std::uint64_t direct = performer.performLayout(smallTree(), {300, 40}, true);
    performer.performLayout(smallTree(), {200, 40}, false);
    EXPECT_FALSE(performer.waitLayoutResults(direct, std::chrono::seconds(30)));
    EXPECT_TRUE(deliveries.waitFor(1)) << "the newer pass arrives through the queue";
}

TEST(LayoutPerformer, DirectWaitThatTimesOutLeavesThePassToTheQueue) {
    Deliveries deliveries;
    LayoutPerformer performer(deliveries.handler());
    auto gate = std::make_shared<GatedItem>();
    const std::uint64_t request = performer.performLayout(gate, {100, 100}, true);
    gate->waitEntered();
    EXPECT_FALSE(performer.waitLayoutResults(request, std::chrono::milliseconds(50)));
    gate->release();
    EXPECT_TRUE(deliveries.waitFor(1)) << "not lost: the pass goes through the hand-off queue";
}

TEST(LayoutPerformer, DirectWaitEndsWhenThePerformerQuitsMidComputation) {
    LayoutPerformer performer([](LayoutPass) {});
    auto gate = std::make_shared<GatedItem>();
    const std::uint64_t request = performer.performLayout(gate, {100, 100}, true);
    gate->waitEntered();
    // The form goes while its pass still computes: quit() waits for the
    // thread, but the window thread's wait must end at once.
    std::thread closer([&] { performer.quit(); });
    EXPECT_FALSE(performer.waitLayoutResults(request, std::chrono::hours(1)));
    gate->release();
    closer.join();
}
