/*
 * Shows a job's progress on a window's taskbar button through the shell, or does nothing where the
 * shell's object cannot be had. taskbarProgressOf chooses between the two, so callers get an
 * object either way. The failed mark outlasts single calls: Failed sets it, Show picks its colour
 * by it, and Clear resets it for the next job.
 */
#include "app/taskbar.h"

#include <shobjidl.h>

namespace {

class ShellTaskbar : public TaskbarProgress {
public:
    // Takes over the caller's reference to list and releases it on destruction.
    ShellTaskbar(HWND window, ITaskbarList3* list) : window_(window), list_(list) {}
    void Show(int done, int total) override {
        // Set on each call, which also ends a pause.
        list_->SetProgressState(window_, failed_ ? TBPF_ERROR : TBPF_NORMAL);
        if (total > 0) list_->SetProgressValue(window_, static_cast<ULONGLONG>(done), static_cast<ULONGLONG>(total));
    }
    void Pause() override { list_->SetProgressState(window_, TBPF_PAUSED); }
    void Failed() override {
        failed_ = true;
        list_->SetProgressState(window_, TBPF_ERROR);
    }
    void Clear() override {
        failed_ = false;
        list_->SetProgressState(window_, TBPF_NOPROGRESS);
    }

private:
    struct Release {
        void operator()(ITaskbarList3* list) const { list->Release(); }
    };
    HWND window_;
    std::unique_ptr<ITaskbarList3, Release> list_;
    bool failed_ = false;
};

// Where the system has no taskbar list, nothing changes.
class NoTaskbar : public TaskbarProgress {
public:
    void Show(int, int) override {}
    void Pause() override {}
    void Failed() override {}
    void Clear() override {}
};

}  // namespace

std::unique_ptr<TaskbarProgress> taskbarProgressOf(HWND window) {
    ITaskbarList3* list = nullptr;
    if (FAILED(CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&list))) || !list)
        return std::make_unique<NoTaskbar>();
    // Owned before HrInit, so a failure there still releases the list.
    auto shown = std::make_unique<ShellTaskbar>(window, list);
    if (FAILED(list->HrInit())) return std::make_unique<NoTaskbar>();
    return shown;
}
