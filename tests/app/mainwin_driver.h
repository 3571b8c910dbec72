#pragma once
// Drives the real main window as a user would: buttons pressed with BM_CLICK,
// text typed into edits, message boxes read and dismissed as they appear.

#include <windows.h>
#include <shellapi.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "app/mainwin.h"

namespace testing_support {

// One message box as the user saw it.
struct SeenBox {
    std::wstring text;
    bool owned = false;
    bool mainEnabled = false;
};

// Watches, from a thread of its own, for the program's message boxes and for
// a wait dialog of the given title: each box is read and answered;
// while the dialog is seen, the main window's state is recorded and a close
// is tried.
class ScreenWatcher {
public:
    // answer is the button each box is answered with (IDOK, or IDYES, IDNO,
    // IDCANCEL for a question); afterClose runs on the watcher's thread once
    // the close of the dialog has been tried.
    ScreenWatcher(HWND main, std::wstring dialogTitle = L"", int answer = IDOK,
                  std::function<void()> afterClose = {})
        : main_(main), dialogTitle_(std::move(dialogTitle)), answer_(answer), afterClose_(std::move(afterClose)),
          thread_([this](std::stop_token stop) { watch(stop); }) {}
    ~ScreenWatcher() {
        thread_.request_stop();
        thread_.join();
    }
    std::vector<SeenBox> boxes() {
        std::lock_guard lock(mutex_);
        return boxes_;
    }
    std::vector<std::wstring> texts() {
        std::vector<std::wstring> t;
        for (const auto& b : boxes()) t.push_back(b.text);
        return t;
    }
    bool sawDialog() const { return sawDialog_; }
    bool mainDisabledDuringDialog() const { return mainDisabledDuringDialog_; }
    bool dialogRefusedClose() const { return dialogRefusedClose_; }

private:
    void watch(std::stop_token stop);

    HWND main_;
    std::wstring dialogTitle_;
    int answer_;
    std::function<void()> afterClose_;
    std::mutex mutex_;
    std::vector<SeenBox> boxes_;
    std::atomic<bool> sawDialog_{false}, mainDisabledDuringDialog_{false}, dialogRefusedClose_{false};
    std::jthread thread_;
};

void click(Button* b);
// The main window's command button with that caption, read without a message
// to the window so that any thread may ask; a failed test when there is none.
PushButton* button(const MainWin& w, const std::wstring& caption);
// Types into an edit as the system does for a paste: the text replaced whole.
void typeText(WindowBase* edit, const std::wstring& text);
// The rows as the table's list view shows them: folder and file name.
std::vector<std::wstring> shownRows(TableView* tv);
// Runs the real main window; body runs on the window thread once it has
// started, then the window is closed as by its close button.
void runMain(MainWin& w, const std::function<void()>& body);
std::vector<std::wstring> texts(const std::vector<ComboBox*>& boxes);
// A left click in the middle of the row's file name, as the mouse gives it.
void clickRow(TableView* tv, int row);
// A left click on the row's check box.
void clickCheckBox(TableView* tv, int row);
// A key pressed and let go with the focus in the window, passed as the
// window's message loop passes what the keyboard gives.
void pressKey(HWND window, UINT vk);
// The text the table shows in a cell.
std::wstring cellText(TableView* tv, int row, int col);
// Waits, dispatching, until the preview of the source at that rotation is
// on the view.
bool waitForPreview(MainWin& w, const std::wstring& path, int rotate = 0);
// Clicks the row and waits, dispatching, until its preview has been tried;
// true when the view then shows nothing.
bool clickRowAndSeeNoPreview(MainWin& w, int row);
// The message at the end of a job whose images all converted.
std::wstring allConverted(int images, const std::wstring& jobFolder);

// The working folder for the life of a test.
class CurrentFolder {
public:
    explicit CurrentFolder(const std::wstring& folder) {
        wchar_t buf[MAX_PATH];
        old_.assign(buf, GetCurrentDirectoryW(MAX_PATH, buf));
        SetCurrentDirectoryW(folder.c_str());
    }
    ~CurrentFolder() { SetCurrentDirectoryW(old_.c_str()); }
    CurrentFolder(const CurrentFolder&) = delete;
    CurrentFolder& operator=(const CurrentFolder&) = delete;

private:
    std::wstring old_;
};

// The shell's drop record for the paths, as a drag from Explorer delivers
// it; the receiver's DragFinish frees it.
HDROP dropOf(const std::vector<std::wstring>& paths);

// The texts of a window's child controls, in their order, read without a
// message to the window (its thread may be busy).
std::vector<std::wstring> childTexts(HWND window);
// Every caption of the window's child controls.
std::set<std::wstring> captions(HWND window);

}  // namespace testing_support
