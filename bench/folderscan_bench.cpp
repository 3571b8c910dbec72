// Folder scan speed: a tree of 100,000 files in nested folders (a fifth of
// them images) is scanned by the program's scan and by a bare traversal with
// FindFirstFileExW that only counts, the best of a few rounds each; prints
// both and their ratio (target at most 1.2). Then the scan runs behind its
// wait dialog while another thread posts a message to a window of the window
// thread every 10 ms; prints the longest wait for an answer (target 100 ms).
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>

#include "base/paths.h"
#include "app/scandialog.h"
#include "app/startup.h"
#include "srclist/folderscan.h"
#include "uibuilder/kelvraui.h"

namespace {

using Clock = std::chrono::steady_clock;

const wchar_t* const kExts[] = {L".jpg", L".txt", L".dat", L".PNG", L".log"};

void makeTree(const std::wstring& root, int files) {
    int made = 0;
    for (int a = 0; made < files; ++a) {
        for (int b = 0; b < 10 && made < files; ++b) {
            const std::wstring dir = root + L"\\d" + std::to_wstring(a) + L"\\e" + std::to_wstring(b);
            makeDirAll(dir);
            for (int f = 0; f < 100 && made < files; ++f, ++made) {
                const std::wstring path = dir + L"\\file" + std::to_wstring(f) + kExts[f % 5];
                HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
                if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
            }
        }
    }
}

// The bare traversal: every entry visited once, files counted.
long long bareCount(const std::wstring& dir) {
    long long n = 0;
    WIN32_FIND_DATAW fd;
    HANDLE h = FindFirstFileExW((dir + L"\\*").c_str(), FindExInfoBasic, &fd, FindExSearchNameMatch, nullptr,
                                FIND_FIRST_EX_LARGE_FETCH);
    if (h == INVALID_HANDLE_VALUE) return 0;
    do {
        if (fd.cFileName[0] == L'.' && (!fd.cFileName[1] || (fd.cFileName[1] == L'.' && !fd.cFileName[2]))) continue;
        if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) n += bareCount(dir + L"\\" + fd.cFileName);
        else ++n;
    } while (FindNextFileW(h, &fd));
    FindClose(h);
    return n;
}

template <typename F>
double bestSeconds(int rounds, F f) {
    double best = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const auto start = Clock::now();
        f();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

std::atomic<long long> worstWaitUs{0};

LRESULT CALLBACK answerProc(HWND h, UINT msg, WPARAM w, LPARAM l) {
    if (msg == WM_APP) {
        const long long sent = static_cast<long long>(l);
        const long long now = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
        worstWaitUs = std::max<long long>(worstWaitUs, now - sent);
        return 0;
    }
    return DefWindowProcW(h, msg, w, l);
}

}  // namespace

int wmain() {
    introduceProgram();
    const std::wstring root = JoinPath({userTempDir(), L"tirvo_scan_bench"});
    if (!isExistFolder(root + L"\\d99")) makeTree(root, 100000);

    long long bare = 0;
    size_t found = 0;
    // One untimed round each warms the system's caches for both.
    bareCount(root);
    scanImageFiles(root);
    const double bareS = bestSeconds(3, [&] { bare = bareCount(root); });
    const double scanS = bestSeconds(3, [&] { found = scanImageFiles(root).size(); });
    std::printf("bare traversal: %lld files in %.3f s\n", bare, bareS);
    std::printf("scan: %zu images in %.3f s\n", found, scanS);
    std::printf("ratio scan/bare: %.3f (target at most 1.2)\n", scanS / bareS);

    WNDCLASSW wc{};
    wc.lpfnWndProc = answerProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"ScanBenchAnswer";
    RegisterClassW(&wc);
    HWND answer = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, wc.hInstance, nullptr);
    auto main = NewWin(L"scan bench", 400, 300);
    main->Window()->Show();
    std::atomic<bool> done{false};
    std::jthread poster([&] {
        while (!done) {
            const long long now =
                std::chrono::duration_cast<std::chrono::microseconds>(Clock::now().time_since_epoch()).count();
            PostMessageW(answer, WM_APP, 0, static_cast<LPARAM>(now));
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    const auto start = Clock::now();
    const size_t listed = buildSrcImageList(scanWaitDialog(main->Window()), root).size();
    const double dialogS = std::chrono::duration<double>(Clock::now() - start).count();
    done = true;
    poster.join();
    std::printf("scan behind its dialog: %zu images in %.3f s; longest wait for a posted message: %.1f ms "
                "(target at most 100)\n",
                listed, dialogS, static_cast<double>(worstWaitUs.load()) / 1000.0);
    main->Window()->Dispose();
    DestroyWindow(answer);
    return 0;
}
