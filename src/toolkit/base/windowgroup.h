#pragma once
// Per-thread window groups and the hand-off of work to the window thread.
//
// A WindowGroup counts the toolkit windows of one thread, knows the thread's
// active form and holds the hand-off queue. Synchronize may be called from any
// thread; everything else here belongs to the group's own thread.

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

// A form as the floor of events and window groups sees it; the window core's
// forms implement it. A no-argument publication brackets its handlers with
// the two calls, so that the layout requests made meanwhile become one pass
// when the outermost publication ends.
class FormHooks {
public:
    virtual void publishingStarted() = 0;
    virtual void publishingEnded() = 0;

protected:
    ~FormHooks() = default;
};

// A finished layout of one form, waiting to be applied on the window thread.
struct FormLayoutResult {
    FormHooks* form = nullptr;
    std::function<void()> apply;
};

class WindowGroup {
public:
    WindowGroup(DWORD threadID, std::function<void(DWORD)> completion);
    WindowGroup(const WindowGroup&) = delete;
    WindowGroup& operator=(const WindowGroup&) = delete;

    void Add(int delta);
    void Done() { Add(-1); }
    void ignore(int delta);

    // Queues f for the group's thread; it runs at the next drain. Work handed
    // to a group whose windows are all gone is dropped.
    void Synchronize(std::function<void()> f);
    // Keeps only the newest pending result per form.
    void synchronizeLayout(FormLayoutResult result);
    // Applies pending layouts, then runs the queued callables in order.
    void RunSynchronized();

    FormHooks* ActiveForm() const { return activeForm_; }
    void SetActiveForm(FormHooks* form) { activeForm_ = form; }
    DWORD ThreadID() const { return threadID_; }
    int Refs() const { return refs_; }
    bool Removed() const { return removed_.load(); }
    bool OleInitialized() const { return oleInit_; }

private:
    friend class WindowGroupManager;
    void disposeIfUnused();

    int refs_ = 0;
    int ignored_ = 0;
    DWORD threadID_;
    std::function<void(DWORD)> completion_;
    std::atomic<bool> removed_{false};
    FormHooks* activeForm_ = nullptr;
    bool oleInit_ = false;
    std::mutex syncMutex_;
    std::vector<std::function<void()>> syncFuncs_;
    std::map<FormHooks*, FormLayoutResult> layoutResultsByForm_;
};

class WindowGroupManager {
public:
    // The group of the thread, or none.
    std::shared_ptr<WindowGroup> Group(DWORD threadID);
    // The thread's group, made when missing, with one more reference.
    std::shared_ptr<WindowGroup> CreateGroup(DWORD threadID);
    void removeGroup(DWORD threadID);

private:
    std::shared_mutex mutex_;
    std::map<DWORD, std::shared_ptr<WindowGroup>> groups_;
};

extern WindowGroupManager windowGroupManager;

// The registered message that wakes a thread's message loop to drain its queue.
UINT syncMessage();

// Queues f through the window's group and wakes the window's thread.
void synchronizeThrough(WindowGroup& group, HWND window, std::function<void()> f);

// The active form of the calling thread's group, or none.
FormHooks* activeFormOfThread();

// The loop every form runs until its handle becomes 0 (result 0), WM_QUIT
// arrives (its wParam) or GetMessage fails (-1). After every dispatched
// message it drains the group's hand-off queue. keyDown sees WM_KEYDOWN first
// and returns true when it consumed the key.
int mainLoop(const HWND& formHandle, WindowGroup& group, const std::function<bool(const MSG&)>& keyDown = {});
