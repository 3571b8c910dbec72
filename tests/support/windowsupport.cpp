/*
 * Drives real windows from the test's own thread and reads back what they show. Both pumps go
 * through dispatchPending, and waitForLayout is a condition handed to pumpUntil that reads the
 * stopwatch newTestWindow attaches. Windows, pumping and HeldKey belong on one thread, because
 * Windows keeps message queues and key state per thread.
 */
#include "support/windowsupport.h"

#include <commctrl.h>

#include <chrono>
#include <thread>

#include "toolkit/layout/layout.h"
#include "win32/process.h"

namespace testing_support {

namespace {

void dispatchPending() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (auto group = windowGroupManager.Group(GetCurrentThreadId())) group->RunSynchronized();
}

}  // namespace

// The condition is tested before the deadline, so one that already holds succeeds even with a
// timeout of 0. It can run twice a round, the second time to skip the sleep when dispatching has
// just met it.
bool pumpUntil(const std::function<bool()>& cond, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!cond()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        dispatchPending();
        if (!cond()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

void pumpFor(int ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < deadline) {
        dispatchPending();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool waitForLayout(FormBase* form, int timeoutMs) {
    auto sw = form->Stopwatch();
    if (!sw) return false;
    // A pass that is cancelled by a newer one is never applied, so wait
    // until nothing new has started for a short while after the last apply.
    int stableRounds = 0;
    // Counts evaluations from the first applied pass on and succeeds at the 21st; with two a round
    // that takes ten sleeps of 2 ms. The lock is released before pumpUntil dispatches again.
    return pumpUntil(
        [&] {
            std::lock_guard lock(sw->mutex);
            if (sw->passesApplied > 0) {
                if (++stableRounds > 20) return true;
            }
            return false;
        },
        timeoutMs);
}

// The id is captured while the constructor runs, so it names the creating thread, not the watching
// one. Destroying the jthread requests a stop and joins, which can take one 20 ms sleep.
Watchdog::Watchdog(int seconds)
    : thread_([id = GetCurrentThreadId(), seconds](std::stop_token stop) {
          const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
          while (!stop.stop_requested() && std::chrono::steady_clock::now() < end)
              std::this_thread::sleep_for(std::chrono::milliseconds(20));
          if (!stop.stop_requested()) PostThreadMessageW(id, WM_QUIT, 99, 0);
      }) {}

HWND findOwnWindow(const wchar_t* cls, const std::wstring& title) {
    return win32::ShownWindowOf(GetCurrentProcessId(), title, cls);
}

Capture::Capture(HWND window) : window_(window) {
    RECT client;
    GetClientRect(window, &client);
    width_ = client.right;
    height_ = client.bottom;
    BITMAPINFO bi{};
    // The negative height stores the top row first, so at() can index by y times width; 32-bit
    // rows have no padding.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width_, -height_, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    HDC source = GetDC(window);
    HDC dc = CreateCompatibleDC(source);
    void* bits = nullptr;
    HBITMAP dib = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, dib);
    BitBlt(dc, 0, 0, width_, height_, source, 0, 0, SRCCOPY);
    // GDI may batch the BitBlt, so it must be flushed before the bits are read directly.
    GdiFlush();
    const auto* px = static_cast<const std::uint32_t*>(bits);
    pixels_.assign(px, px + static_cast<size_t>(width_) * height_);
    SelectObject(dc, old);
    DeleteObject(dib);
    DeleteDC(dc);
    ReleaseDC(window, source);
}

// The child's position is looked up now, the colour in the earlier copy, so both windows must
// still exist. The pixel holds blue in its low byte and COLORREF red, hence the reordering.
COLORREF Capture::at(HWND child, int x, int y) const {
    POINT p{x, y};
    MapWindowPoints(child, window_, &p, 1);
    if (p.x < 0 || p.y < 0 || p.x >= width_ || p.y >= height_) return CLR_INVALID;
    const std::uint32_t v = pixels_[static_cast<size_t>(p.y) * width_ + p.x];
    return RGB((v >> 16) & 0xFF, (v >> 8) & 0xFF, v & 0xFF);
}

HeldKey::HeldKey(int vk) : vk_(vk) { set(0x80); }

HeldKey::~HeldKey() { set(0); }

void HeldKey::set(BYTE state) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[vk_] = state;
    SetKeyboardState(keys);
}

std::wstring listViewText(HWND listView, int row, int col) {
    wchar_t buf[1024] = {};
    LVITEMW item{};
    item.iSubItem = col;
    item.pszText = buf;
    item.cchTextMax = 1024;
    SendMessageW(listView, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    return buf;
}

// Scan code 0x1E gives 0x001E0001, and 0x401E0001 as a repeat.
LPARAM keyDownLParam(UINT vk, bool repeat) {
    const UINT scan = MapVirtualKeyW(vk, MAPVK_VK_TO_VSC);
    LPARAM l = 1 | (static_cast<LPARAM>(scan) << 16);
    if (repeat) l |= 1LL << 30;
    return l;
}

TestWindow::~TestWindow() {
    if (window && !window->IsDisposed()) window->Dispose();
}

std::unique_ptr<TestWindow> newTestWindow(Orientation orientation, int clientWidth, int clientHeight, Margins margins,
                                          int spacing) {
    auto tw = std::make_unique<TestWindow>();
    auto mw = NewMainWindowWithCfg({L"test", {40, 40, 200, 200}});
    if (!mw) return nullptr;
    tw->window = *mw;
    tw->stopwatch = std::make_shared<LayoutStopwatch>();
    // Attached before the layout and the size are set, so that passes they start are counted too.
    tw->window->SetStopwatch(tw->stopwatch);
    auto layout = std::make_shared<BoxLayout>(orientation);
    if (layout->SetMargins(margins) || layout->SetSpacing(spacing) || tw->window->SetLayout(layout) ||
        tw->window->SetClientSizePixels({clientWidth, clientHeight}))
        return nullptr;
    return tw;
}

}  // namespace testing_support
