// The toolkit demo started as a user starts it, with a large table: its list
// view holds every row soon after the window appears, and a screen copy
// shows the rows' text and the check marks of checked rows.

#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>

#include <chrono>
#include <string>
#include <vector>

#include "base/paths.h"
#include "support/testsupport.h"

using namespace testing_support;

namespace {

using Clock = std::chrono::steady_clock;

struct Demo {
    PROCESS_INFORMATION pi{};
    ~Demo() {
        if (!pi.hProcess) return;
        if (WaitForSingleObject(pi.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(pi.hProcess, 1);
        WaitForSingleObject(pi.hProcess, 5000);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
};

HWND findListView(HWND top) {
    HWND found = nullptr;
    EnumChildWindows(
        top,
        [](HWND h, LPARAM out) -> BOOL {
            wchar_t cls[64];
            GetClassNameW(h, cls, 64);
            if (std::wstring(cls) == WC_LISTVIEWW && IsWindowVisible(h)) {
                RECT r;
                GetClientRect(h, &r);
                if (r.right > 0) {
                    *reinterpret_cast<HWND*>(out) = h;
                    return FALSE;
                }
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

// The window's client area as it is on the screen, 32-bit pixels.
struct ScreenCopy {
    int width = 0, height = 0;
    std::vector<DWORD> pixels;
    explicit ScreenCopy(HWND hwnd) {
        RECT r;
        GetClientRect(hwnd, &r);
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        width = r.right;
        height = r.bottom;
        BITMAPINFO bi{};
        bi.bmiHeader = {sizeof(BITMAPINFOHEADER), width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
        void* bits = nullptr;
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(mem, 0, 0, width, height, screen, origin.x, origin.y, SRCCOPY);
        GdiFlush();
        pixels.assign(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + static_cast<size_t>(width) * height);
        SelectObject(mem, old);
        DeleteObject(bmp);
        DeleteDC(mem);
        ReleaseDC(nullptr, screen);
    }
    int sum(int x, int y) const {
        const DWORD p = pixels[static_cast<size_t>(y) * width + x];
        return static_cast<int>(((p >> 16) & 0xff) + ((p >> 8) & 0xff) + (p & 0xff));
    }
    bool dark(int x, int y) const { return sum(x, y) < 300; }
    // Anything that is not the white background: a box outline is light grey.
    bool ink(int x, int y) const { return sum(x, y) < 720; }
    int darkIn(int x0, int x1, int y0, int y1) const {
        int n = 0;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x) n += dark(x, y);
        return n;
    }
};

}  // namespace

TEST(DemoTable, AHundredThousandRowsWithinASecondAndOnScreen) {
    Demo demo;
    STARTUPINFOW si{};
    si.cb = sizeof(si);
    std::wstring cmd = L"\"" + JoinPath({exeDir(), L"..", L"ToolkitDemo.exe"}) + L"\" --rows 100000 --checked 0,2";
    ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &demo.pi));

    HWND top = nullptr;
    const auto start = Clock::now();
    while (!(top = FindWindowW(nullptr, L"TiRVO 툴킷 데모")) || !IsWindowVisible(top)) {
        ASSERT_LT(Clock::now() - start, std::chrono::seconds(60)) << "the demo's window appears";
        Sleep(5);
    }
    const auto appeared = Clock::now();
    HWND lv = nullptr;
    LRESULT count = 0;
    while (!(lv = findListView(top)) || (count = SendMessageW(lv, LVM_GETITEMCOUNT, 0, 0)) != 100000) {
        if (Clock::now() - appeared > std::chrono::seconds(10)) break;
        Sleep(5);
    }
    const auto held = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - appeared).count();
    ASSERT_EQ(count, 100000);
    EXPECT_LT(held, 1000) << "the list view holds every row within a second of the window appearing";

    HWND header = FindWindowExW(lv, nullptr, WC_HEADERW, nullptr);
    RECT hr{};
    GetWindowRect(header, &hr);
    const int top0 = hr.bottom - hr.top;
    // Rows are found by the outlines of their check boxes in the left strip,
    // once the demo has painted them.
    std::vector<std::pair<int, int>> boxes;
    auto findBoxes = [&](const ScreenCopy& shot) {
        boxes.clear();
        for (int y = top0, inBox = -1; y < shot.height; ++y) {
            bool ink = false;
            for (int x = 0; x < 18; ++x) ink = ink || shot.ink(x, y);
            if (ink && inBox < 0) inBox = y;
            if (!ink && inBox >= 0) {
                boxes.push_back({inBox, y});
                inBox = -1;
            }
        }
        return boxes.size() >= 4;
    };
    ScreenCopy shot(lv);
    for (const auto painting = Clock::now(); !findBoxes(shot) && Clock::now() - painting < std::chrono::seconds(10);) {
        Sleep(50);
        shot = ScreenCopy(lv);
    }
    ASSERT_GE(boxes.size(), 4u) << "check boxes of the first rows";
    auto boxInk = [&](size_t i) { return shot.darkIn(0, 18, boxes[i].first, boxes[i].second); };
    EXPECT_GT(boxInk(0), boxInk(1) + 5) << "row 0 is checked, row 1 is not";
    EXPECT_GT(boxInk(2), boxInk(3) + 5) << "row 2 is checked, row 3 is not";
    for (size_t i = 0; i < 4; ++i)
        EXPECT_GT(shot.darkIn(30, shot.width / 2, boxes[i].first, boxes[i].second), 20) << "row " << i << " shows text";

    PostMessageW(top, WM_CLOSE, 0, 0);
    EXPECT_EQ(WaitForSingleObject(demo.pi.hProcess, 10000), WAIT_OBJECT_0);
}
