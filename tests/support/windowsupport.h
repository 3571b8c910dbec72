#pragma once
// Helpers for tests that open real windows.

#include <windows.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "toolkit/core/form.h"

namespace testing_support {

// Dispatches the thread's messages and drains the hand-off queue until
// cond() holds or the time is up; returns cond().
bool pumpUntil(const std::function<bool()>& cond, int timeoutMs = 5000);
// Dispatches messages for a while.
void pumpFor(int ms);
// Dispatches messages until the form's layout passes have all been applied.
bool waitForLayout(FormBase* form, int timeoutMs = 5000);

// Ends the thread's message loops (WM_QUIT with 99) if a test would
// otherwise hang.
class Watchdog {
public:
    explicit Watchdog(int seconds);

private:
    std::jthread thread_;
};

// A visible top-level window of this process with the given class (any when
// null) and title. Tests run side by side on one display, so another test
// program's boxes and dialogs are there too and must not be taken for ours.
HWND findOwnWindow(const wchar_t* cls, const std::wstring& title);

// A key's lParam: repeat count 1, the scan code, and bit 30 for a key that
// was already down (an auto-repeat).
LPARAM keyDownLParam(UINT vk, bool repeat);

// A main window with a box layout (margins 0, spacing 0 unless given), a
// stopwatch for counting passes, at the given client size.
struct TestWindow {
    std::shared_ptr<MainWindow> window;
    std::shared_ptr<LayoutStopwatch> stopwatch;
    Container* client() { return window.get(); }
    ~TestWindow();
};
std::unique_ptr<TestWindow> newTestWindow(Orientation orientation, int clientWidth, int clientHeight,
                                          Margins margins = {}, int spacing = 0);

}  // namespace testing_support
