/*
 * Keeps one group per window thread and carries work from other threads to it. Callers queue a
 * function under the group's lock and post a message; the thread's mainLoop drains the queue after
 * handling a message. A group lives while its reference count differs from its ignored count. When
 * they meet, it closes its queue and has the manager forget it.
 */
#include "toolkit/base/windowgroup.h"

#include <ole2.h>

#include "base/error.h"

WindowGroupManager windowGroupManager;

WindowGroup::WindowGroup(DWORD threadID, std::function<void(DWORD)> completion)
    : threadID_(threadID), completion_(std::move(completion)) {
    // S_FALSE means OLE was already initialised on this thread; it still needs its own
    // OleUninitialize. OLE belongs to the calling thread, so a group must be made on the thread it
    // serves.
    const HRESULT hr = OleInitialize(nullptr);
    oleInit_ = hr == S_OK || hr == S_FALSE;
}

void WindowGroup::Add(int delta) {
    if (removed_) stop(L"Kelvra: add() called on a WindowGroup that has been removed from its manager");
    if (refs_ + delta < 0) stop(L"Kelvra: negative WindowGroup refs counter");
    refs_ += delta;
    disposeIfUnused();
}

void WindowGroup::ignore(int delta) {
    if (removed_) stop(L"Kelvra: ignore() called on a WindowGroup that has been removed from its manager");
    if (ignored_ + delta < 0) stop(L"Kelvra: negative WindowGroup ignored counter");
    ignored_ += delta;
    disposeIfUnused();
}

void WindowGroup::disposeIfUnused() {
    // With 3 references and 1 ignored, two Done calls bring both counts to 1 and end the group.
    if (refs_ != ignored_) return;
    if (oleInit_) OleUninitialize();
    oleInit_ = false;
    {
        // Under the lock, so that no hand-off slips in after the queue is emptied.
        std::lock_guard lock(syncMutex_);
        removed_ = true;
        syncFuncs_.clear();
        layoutResultsByForm_.clear();
    }
    // Comes last: the manager drops its reference here, which may be the final one, so no member
    // may be touched afterwards.
    if (completion_) completion_(threadID_);
}

void WindowGroup::Synchronize(std::function<void()> f) {
    std::lock_guard lock(syncMutex_);
    if (removed_) return;
    syncFuncs_.push_back(std::move(f));
}

void WindowGroup::synchronizeLayout(FormLayoutResult result) {
    std::lock_guard lock(syncMutex_);
    if (removed_) return;
    FormHooks* form = result.form;
    layoutResultsByForm_[form] = std::move(result);
}

void WindowGroup::RunSynchronized() {
    std::vector<std::function<void()>> funcs;
    std::map<FormHooks*, FormLayoutResult> layouts;
    {
        std::lock_guard lock(syncMutex_);
        // Taken out under the lock but run without it, so a callback may call Synchronize without
        // a deadlock. What it queues waits for the next drain.
        funcs.swap(syncFuncs_);
        layouts.swap(layoutResultsByForm_);
    }
    // Each is a callback of its own: the outermost loop has no window
    // procedure around it to stop an exception.
    for (auto& [form, result] : layouts)
        if (result.apply) guarded(result.apply);
    for (auto& f : funcs) guarded(f);
}

std::shared_ptr<WindowGroup> WindowGroupManager::Group(DWORD threadID) {
    std::shared_lock lock(mutex_);
    auto it = groups_.find(threadID);
    return it == groups_.end() ? nullptr : it->second;
}

std::shared_ptr<WindowGroup> WindowGroupManager::CreateGroup(DWORD threadID) {
    std::shared_ptr<WindowGroup> group = Group(threadID);
    if (!group) {
        std::unique_lock lock(mutex_);
        // Looked up again, because another caller may have made the group between the shared lock
        // and this one.
        auto& slot = groups_[threadID];
        if (!slot) slot = std::make_shared<WindowGroup>(threadID, [this](DWORD id) { removeGroup(id); });
        group = slot;
    }
    group->Add(1);
    return group;
}

void WindowGroupManager::removeGroup(DWORD threadID) {
    std::shared_ptr<WindowGroup> keep;  // released after the lock
    std::unique_lock lock(mutex_);
    auto it = groups_.find(threadID);
    if (it == groups_.end()) return;
    keep = std::move(it->second);
    groups_.erase(it);
}

UINT syncMessage() {
    static const UINT message = RegisterWindowMessageW(L"KelvraSync");
    return message;
}

void synchronizeThrough(WindowGroup& group, HWND window, std::function<void()> f) {
    // Queued before the message is posted; the other way round, the loop could wake and drain
    // before f was there.
    group.Synchronize(std::move(f));
    PostMessageW(window, syncMessage(), 0, 0);
}

FormHooks* activeFormOfThread() {
    auto group = windowGroupManager.Group(GetCurrentThreadId());
    return group ? group->ActiveForm() : nullptr;
}

namespace {

struct GlobalMsg {
    // GMEM_FIXED makes the handle the memory's own address, so get() can cast it without locking.
    HGLOBAL handle = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, sizeof(MSG));
    ~GlobalMsg() { GlobalFree(handle); }
    GlobalMsg() = default;
    GlobalMsg(const GlobalMsg&) = delete;
    GlobalMsg& operator=(const GlobalMsg&) = delete;
    MSG* get() const { return static_cast<MSG*>(handle); }
};

}  // namespace

int mainLoop(const HWND& formHandle, WindowGroup& group, const std::function<bool(const MSG&)>& keyDown) {
    GlobalMsg storage;
    MSG* msg = storage.get();
    if (!msg) return -1;
    // formHandle is a reference, so the loop sees it when a handler clears the form's handle.
    while (formHandle != nullptr) {
        const BOOL got = GetMessageW(msg, nullptr, 0, 0);
        if (got == 0) return static_cast<int>(msg->wParam);
        if (got == -1) return -1;
        // A consumed key skips the drain too, so queued work waits for a later message.
        if (msg->message == WM_KEYDOWN && keyDown && keyDown(*msg)) continue;
        // IsDialogMessageW has already dispatched what it accepts; doing so again would deliver
        // the message twice.
        if (!IsDialogMessageW(formHandle, msg)) {
            TranslateMessage(msg);
            DispatchMessageW(msg);
        }
        group.RunSynchronized();
    }
    return 0;
}
