#pragma once
// Helpers for tests that open real windows.

#include <windows.h>

#include <functional>
#include <memory>
#include <cstdint>
#include <string>
#include <vector>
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

// What the window shows: its client area read back from the window's own
// surface, which holds exactly what was painted into it (other windows on
// the display cannot cover it).
class Capture {
public:
    explicit Capture(HWND window);
    // The colour at a point of a child window's client area, CLR_INVALID
    // outside the captured window.
    COLORREF at(HWND child, int x, int y) const;

private:
    HWND window_;
    int width_ = 0, height_ = 0;
    std::vector<std::uint32_t> pixels_;
};

// Holds the thread's key state for Shift or Control while alive.
class HeldKey {
public:
    explicit HeldKey(int vk);
    ~HeldKey();
    HeldKey(const HeldKey&) = delete;
    HeldKey& operator=(const HeldKey&) = delete;

private:
    void set(BYTE state);
    int vk_;
};

// The text a list view shows in a cell, as its own LVM_GETITEMTEXT gives it.
std::wstring listViewText(HWND listView, int row, int col);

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
