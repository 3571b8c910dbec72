/*
 * Exercises the per-thread window group and the message loop that drains it, using bare native
 * windows instead of toolkit widgets. Work reaches a group as callables or as pending layouts,
 * often from another thread, and runs on the window thread inside mainLoop. A loop ends when the
 * form handle it watches is cleared or a quit message arrives. The fixture holds one reference to
 * the current thread's group, and the lifetime tests count from that.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/error.h"
#include "toolkit/core/form.h"
#include "toolkit/base/windowgroup.h"

namespace {

// Messages of the test windows are routed to a per-test callable.
std::function<void(HWND, UINT)> onMessage;

// The callable runs before default handling and sees messages for each window of this class,
// including those sent while a window is being created. Tests therefore filter on the message they
// want.
LRESULT CALLBACK testProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
    if (onMessage) onMessage(hwnd, msg);
    return DefWindowProcW(hwnd, msg, wp, lp);
}

class WindowGroupTest : public ::testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = testProc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"TiRVO group test";
        // The result is ignored because the class stays registered for the life of the process:
        // from the second test on, registration fails and the existing class is used.
        RegisterClassExW(&wc);
        // Gives the fixture the first reference to this thread's group; TearDown returns it.
        group = windowGroupManager.CreateGroup(GetCurrentThreadId());
    }
    void TearDown() override {
        // The callable captures locals of the test body by reference, and those are gone by now.
        // It must be cleared before DestroyWindow sends further messages through testProc.
        onMessage = nullptr;
        // Handles of windows a test has already closed remain in the list, so each is checked
        // before it is destroyed.
        for (HWND h : windows)
            if (IsWindow(h)) DestroyWindow(h);
        // A group that has already left its manager has no reference left for the fixture to
        // return.
        if (!group->Removed()) group->Done();
    }
    HWND makeWindow() {
        HWND h = CreateWindowExW(0, L"TiRVO group test", L"test", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
        windows.push_back(h);
        return h;
    }
    // Destroys the window and clears the handle the loop watches.
    static void closeForm(HWND& handle) {
        DestroyWindow(handle);
        handle = nullptr;
    }

    std::shared_ptr<WindowGroup> group;
    std::vector<HWND> windows;
};

TEST_F(WindowGroupTest, CallablesFromOtherThreadsRunOnTheWindowThreadInOrder) {
    HWND form = makeWindow();
    const DWORD windowThread = GetCurrentThreadId();
    constexpr int kThreads = 3, kEach = 200;
    // The lists and the finished counter need no lock because the callables that touch them all
    // run on the window thread. Just wrongThread is atomic, as it counts the very case where that
    // rule is broken.
    std::vector<std::vector<int>> seen(kThreads);
    std::atomic<int> wrongThread{0};
    int finished = 0;

    std::vector<std::jthread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                synchronizeThrough(*group, form, [&, t, i] {
                    if (GetCurrentThreadId() != windowThread) ++wrongThread;
                    seen[t].push_back(i);
                });
            }
            // Handed over after a worker's 200 numbers, so it also runs after them. The third such
            // callable raises finished to 3 and closes the form, by which time all 600 numbers
            // have been recorded.
            synchronizeThrough(*group, form, [&] {
                if (++finished == kThreads) closeForm(form);
            });
        });
    }
    EXPECT_EQ(mainLoop(form, *group), 0) << "a closed form ends its loop with 0";
    // Destroying the jthreads joins them, so no worker is still using the captured locals when the
    // results are read.
    workers.clear();
    EXPECT_EQ(wrongThread, 0);
    for (int t = 0; t < kThreads; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<size_t>(kEach));
        for (int i = 0; i < kEach; ++i) EXPECT_EQ(seen[t][i], i);
    }
}

TEST_F(WindowGroupTest, SynchronizeInsideAHandlerRunsAfterTheMessage) {
    HWND form = makeWindow();
    std::string trace;
    onMessage = [&](HWND, UINT msg) {
        if (msg != WM_APP + 1) return;
        trace += "handler-start,";
        // Called on the window thread itself, this still only queues the callable. Running it at
        // once would put "sync" before "handler-end" and destroy the window in the middle of its
        // own message.
        synchronizeThrough(*group, form, [&] {
            trace += "sync,";
            closeForm(form);
        });
        trace += "handler-end,";
    };
    // Posted rather than sent, so the message waits in the queue and is dispatched by the loop
    // under test.
    PostMessageW(form, WM_APP + 1, 0, 0);
    mainLoop(form, *group);
    EXPECT_EQ(trace, "handler-start,handler-end,sync,");
}

// A form without a native window, used for its address: as the key of a pending layout and as the
// active form.
struct NoLayoutForm : FormBase {
    bool startLayout() override { return false; }
};

TEST_F(WindowGroupTest, PendingLayoutsApplyBeforeCallablesAndTheNewestWins) {
    HWND form = makeWindow();
    NoLayoutForm a, b;
    std::string trace;
    // The thread is joined before the loop starts, so all the work is pending together and its
    // order depends on the group alone, not on timing.
    std::thread([&] {
        synchronizeThrough(*group, form, [&] { trace += "f,"; });
        synchronizeThrough(*group, form, [&] { trace += "g,"; });
        group->synchronizeLayout({&a, [&] { trace += "a-old,"; }});
        group->synchronizeLayout({&b, [&] { trace += "b,"; }});
        // Replaces the pending layout of the same form, so "a-old" must not appear in the trace,
        // while the layout of b is kept.
        group->synchronizeLayout({&a, [&] { trace += "a-new,"; }});
        synchronizeThrough(*group, form, [&] { closeForm(form); });
    }).join();
    mainLoop(form, *group);
    // Layouts first (order among forms is free), then f and g in order.
    const bool ok = trace == "a-new,b,f,g," || trace == "b,a-new,f,g,";
    EXPECT_TRUE(ok) << trace;
}

TEST_F(WindowGroupTest, ModalLoopRunsWorkHandedThroughTheMainWindow) {
    HWND mainForm = makeWindow();
    HWND dialog = makeWindow();
    bool inDialogLoop = false;
    bool ranInDialogLoop = false;
    // A value the loop is not expected to return, so the final check for 0 proves that the
    // dialog's loop ran and ended normally.
    int dialogResult = -5;

    synchronizeThrough(*group, mainForm, [&] {
        inDialogLoop = true;
        // Joined before the inner loop starts, so the callable is already waiting when the
        // dialog's loop begins. Had that loop served just its own window's messages, the dialog
        // would never close.
        std::thread([&] {
            // Handed through the main window while only the dialog's loop runs.
            synchronizeThrough(*group, mainForm, [&] {
                // Copies the flag at the moment the callable runs: it is true between entering the
                // outer callable and the return of the dialog's loop, and false again once the
                // main loop has control.
                ranInDialogLoop = inDialogLoop;
                closeForm(dialog);
            });
        }).join();
        dialogResult = mainLoop(dialog, *group);
        inDialogLoop = false;
        closeForm(mainForm);
    });
    EXPECT_EQ(mainLoop(mainForm, *group), 0);
    EXPECT_TRUE(ranInDialogLoop);
    EXPECT_EQ(dialogResult, 0);
}

TEST_F(WindowGroupTest, QuitEndsTheLoopWithItsCode) {
    HWND form = makeWindow();
    // The form stays open, so the quit message is what ends the loop, and its code 7 comes back
    // instead of the 0 of a closed form.
    PostQuitMessage(7);
    EXPECT_EQ(mainLoop(form, *group), 7);
}

TEST_F(WindowGroupTest, KeyHookSeesKeyDownFirstAndCanConsumeIt) {
    HWND form = makeWindow();
    std::vector<WPARAM> dispatched, hooked;
    int drains = 0;
    PostMessageW(form, WM_KEYDOWN, 'A', 0x001E0001);
    PostMessageW(form, WM_KEYDOWN, 'B', 0x00300001);
    PostMessageW(form, WM_APP, 0, 0);
    onMessage = [&](HWND, UINT msg) {
        // Just the number of entries matters here; the callable is not given wParam, so the key
        // itself is checked through the hook's list.
        if (msg == WM_KEYDOWN) dispatched.push_back(1);
        if (msg == WM_APP) closeForm(form);
    };
    // Queued without naming a window, so it relies on the loop draining the group after a message.
    // It is queued once and must run once, however many messages follow.
    group->Synchronize([&] { ++drains; });
    mainLoop(form, *group, [&](const MSG& m) {
        hooked.push_back(m.wParam);
        return m.wParam == 'A';  // consumed: neither dispatched nor drained
    });
    EXPECT_EQ(hooked, (std::vector<WPARAM>{'A', 'B'}));
    EXPECT_EQ(dispatched.size(), 1u) << "only B reaches the window";
    EXPECT_EQ(drains, 1);
}

TEST_F(WindowGroupTest, GroupLivesWhileItsThreadHasWindowsAndLeavesTheManager) {
    const DWORD tid = GetCurrentThreadId();
    auto same = windowGroupManager.CreateGroup(tid);
    EXPECT_EQ(same, group) << "one group per thread";
    // CreateGroup on a thread that has a group returns the same one with one more reference: the
    // fixture's 1 becomes 2, and Done() brings it back to 1.
    EXPECT_EQ(group->Refs(), 2);
    same->Done();
    EXPECT_FALSE(group->Removed());
    // With one reference left and one ignored, nothing remains that counts, so the group leaves
    // its manager although its reference count is not zero.
    group->ignore(1);  // like the shared tooltip: does not keep the group alive
    EXPECT_TRUE(group->Removed());
    EXPECT_EQ(windowGroupManager.Group(tid), nullptr);

    bool ran = false;
    HWND form = makeWindow();
    synchronizeThrough(*group, form, [&] { ran = true; });
    // Drains the group directly, without a loop, to show that the callable was dropped and is not
    // merely waiting for a message.
    group->RunSynchronized();
    EXPECT_FALSE(ran) << "work handed to a thread without windows never runs";

    try {
        group->Add(1);
        FAIL();
    } catch (const Stop& s) {
        EXPECT_EQ(s.Message(), L"Kelvra: add() called on a WindowGroup that has been removed from its manager");
    }
    try {
        group->ignore(1);
        FAIL();
    } catch (const Stop& s) {
        EXPECT_EQ(s.Message(), L"Kelvra: ignore() called on a WindowGroup that has been removed from its manager");
    }
}

TEST_F(WindowGroupTest, NegativeCountersStop) {
    try {
        // The fixture holds one reference, so 1 - 2 = -1 is below zero; a change of -1 would only
        // reach 0. The ignored counter starts at 0, so there -1 is enough.
        group->Add(-2);
        FAIL();
    } catch (const Stop& s) {
        EXPECT_EQ(s.Message(), L"Kelvra: negative WindowGroup refs counter");
    }
    try {
        group->ignore(-1);
        FAIL();
    } catch (const Stop& s) {
        EXPECT_EQ(s.Message(), L"Kelvra: negative WindowGroup ignored counter");
    }
}

TEST_F(WindowGroupTest, ActiveFormIsPerThread) {
    NoLayoutForm form;
    group->SetActiveForm(&form);
    EXPECT_EQ(Application::ActiveForm(), &form);
    // Starts out non-null so that the null found afterwards must have been written by the other
    // thread.
    FormBase* other = &form;
    std::thread([&] { other = Application::ActiveForm(); }).join();
    EXPECT_EQ(other, nullptr) << "a thread without windows has no active form";
    // The form is a local of this test, so its pointer is taken out of the group before the object
    // goes away.
    group->SetActiveForm(nullptr);
}

TEST_F(WindowGroupTest, GroupInitialisesOle) { EXPECT_TRUE(group->OleInitialized()); }

}  // namespace

// The expected end is exit code 3 with the exception's text on stderr. The body runs in a child
// process, which on Windows starts the test afresh, fixture included, so the group used there is
// the child's own.
TEST_F(WindowGroupTest, ExceptionFromHandedOffWorkEndsTheProgramWithItsMessage) {
    // The outermost loop has no window procedure around it to catch it.
    EXPECT_EXIT(
        {
            HWND form = makeWindow();
            synchronizeThrough(*group, form, [] { throw std::runtime_error("handed-off work failed"); });
            mainLoop(form, *group);
        },
        testing::ExitedWithCode(3), "TiRVO stopped: unexpected exception: handed-off work failed");
}
