// Start-up time: TiRVO.exe started again (its tool already extracted by an
// untimed first start) until its main window "TiRVO v0.0.1" is visible,
// against startup_baseline.exe, a program that only registers a class and
// shows one window. Each is started the same way, alternately, several times:
// timed from CreateProcess until a visible window of that process carries the
// title, then closed with its close command. Prints the medians and their
// ratio (target at most 1.5).
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/paths.h"
#include "win32/handles.h"
#include "win32/process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRounds = 9;
// Bounds for a start and for an exit; a program past them has failed.
constexpr ULONGLONG kShowLimitMs = 60000;
constexpr DWORD kExitLimitMs = 30000;

struct Program {
    const wchar_t* label;
    std::wstring path;
    std::wstring title;
};

struct Started {
    win32::UniqueHandle process, thread;
    DWORD processId = 0;
};

std::optional<Started> start(const Program& p, std::wstring& environment) {
    std::wstring cmd = win32::BuildCommandLine(p.path, {});
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(p.path.c_str(), cmd.data(), nullptr, nullptr, FALSE, CREATE_UNICODE_ENVIRONMENT,
                        environment.data(), nullptr, &si, &pi))
        return std::nullopt;
    return Started{win32::UniqueHandle(pi.hProcess), win32::UniqueHandle(pi.hThread), pi.dwProcessId};
}

// Ends a process that outlived its bound, so that the run does not leave it behind.
void endNow(HANDLE process) {
    TerminateProcess(process, 99);
    WaitForSingleObject(process, 5000);
}

// Seconds from the start to the window shown, or none on failure (told on stderr).
std::optional<double> timedStart(const Program& p, std::wstring& environment) {
    const auto begin = Clock::now();
    std::optional<Started> s = start(p, environment);
    if (!s) {
        std::fprintf(stderr, "%ls: could not be started (error %lu)\n", p.label, GetLastError());
        return std::nullopt;
    }
    const ULONGLONG limit = GetTickCount64() + kShowLimitMs;
    HWND window = nullptr;
    while (!(window = win32::ShownWindowOf(s->processId, p.title))) {
        if (WaitForSingleObject(s->process.get(), 1) == WAIT_OBJECT_0) {
            std::fprintf(stderr, "%ls: ended without showing its window\n", p.label);
            return std::nullopt;
        }
        if (GetTickCount64() >= limit) {
            std::fprintf(stderr, "%ls: no window within %llu ms\n", p.label, kShowLimitMs);
            endNow(s->process.get());
            return std::nullopt;
        }
    }
    const double took = std::chrono::duration<double>(Clock::now() - begin).count();

    PostMessageW(window, WM_SYSCOMMAND, SC_CLOSE, 0);
    if (WaitForSingleObject(s->process.get(), kExitLimitMs) != WAIT_OBJECT_0) {
        std::fprintf(stderr, "%ls: still running %lu ms after its close\n", p.label, kExitLimitMs);
        endNow(s->process.get());
        return std::nullopt;
    }
    DWORD code = 0;
    GetExitCodeProcess(s->process.get(), &code);
    if (code != 0) {
        std::fprintf(stderr, "%ls: exit status %lu\n", p.label, code);
        return std::nullopt;
    }
    return took;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// Our environment with the temporary and configuration folders moved into
// dir, and the exit-time web page switched off.
std::wstring environmentFor(const std::wstring& dir) {
    const std::vector<std::wstring> set = {L"TMP=" + dir + L"\\temp", L"TEMP=" + dir + L"\\temp",
                                           L"AppData=" + dir + L"\\roaming", L"TIRVO_NO_WEB=1"};
    std::vector<std::wstring> env = win32::CurrentEnvironment();
    for (const auto& add : set) {
        const std::wstring name = add.substr(0, add.find(L'=') + 1);
        std::erase_if(env, [&](const std::wstring& e) {
            return CompareStringOrdinal(e.c_str(), static_cast<int>(std::min(e.size(), name.size())), name.c_str(),
                                        static_cast<int>(name.size()), TRUE) == CSTR_EQUAL;
        });
        env.push_back(add);
    }
    std::wstring block;
    for (const auto& e : env) block += e + L'\0';
    block += L'\0';
    return block;
}

}  // namespace

int wmain() {
    const std::wstring here = JoinPath({executablePath(), L".."});
    const Program tirvo{L"TiRVO", JoinPath({here, L"..", L"TiRVO.exe"}), L"TiRVO v0.0.1"};
    const Program baseline{L"baseline", JoinPath({here, L"startup_baseline.exe"}), L"startup baseline"};

    // A fresh temporary folder of its own: the first start extracts the tool there.
    const std::wstring dir = JoinPath({userTempDir(), L"tirvo_startup_bench"});
    std::error_code ignored;
    std::filesystem::remove_all(dir, ignored);
    if (!makeDirAll(dir + L"\\temp") || !makeDirAll(dir + L"\\roaming")) {
        std::fprintf(stderr, "cannot make %ls\n", dir.c_str());
        return 1;
    }
    std::wstring environment = environmentFor(dir);

    // Untimed: the first start writes the tool; both programs' files get cached.
    const auto firstBegin = Clock::now();
    if (!timedStart(tirvo, environment)) return 1;
    const double first = std::chrono::duration<double>(Clock::now() - firstBegin).count();
    if (!isExistFile(dir + L"\\temp\\tirvo\\magick_x64.exe")) {
        std::fprintf(stderr, "the first start wrote no tool\n");
        return 1;
    }
    if (!timedStart(baseline, environment)) return 1;

    std::vector<double> tirvoTimes, baselineTimes;
    for (int round = 0; round < kRounds; ++round) {
        const std::optional<double> b = timedStart(baseline, environment);
        const std::optional<double> t = timedStart(tirvo, environment);
        if (!b || !t) return 1;
        baselineTimes.push_back(*b);
        tirvoTimes.push_back(*t);
        std::printf("round %d: baseline %.3f s, TiRVO %.3f s\n", round + 1, *b, *t);
    }
    const double b = median(baselineTimes), t = median(tirvoTimes);
    std::printf("first start of TiRVO (writes the tool, then closed): %.3f s\n", first);
    std::printf("median of %d: baseline %.3f s, TiRVO %.3f s\n", kRounds, b, t);
    std::printf("ratio TiRVO/baseline: %.3f (target at most 1.5)\n", t / b);
    std::filesystem::remove_all(dir, ignored);
    return 0;
}
