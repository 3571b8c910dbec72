// Stand-in for the image tool: logs its arguments and current folder with
// start and end times,
// waits as long as FAKE_MAGICK_SLEEP_MS says (for ever with "never") and
// writes its last argument as the output file unless FAKE_MAGICK_NO_OUTPUT is
// set; FAKE_MAGICK_OUTPUT gives the file's content instead of "fake", and
// FAKE_MAGICK_EXIT the exit status.
#include <windows.h>
#include <shellapi.h>

#include <string>

namespace {

std::wstring env(const wchar_t* name) {
    wchar_t buf[1024];
    DWORD n = GetEnvironmentVariableW(name, buf, 1024);
    return n && n < 1024 ? std::wstring(buf, n) : std::wstring();
}

std::string utf8(const std::wstring& w) {
    if (w.empty()) return {};
    int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(n), '\0');
    WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
    return s;
}

unsigned long long now() {
    FILETIME ft;
    GetSystemTimePreciseAsFileTime(&ft);
    return (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}

void logLine(const std::wstring& log, const std::string& line) {
    HANDLE f = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS,
                           0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    DWORD wrote;
    WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
    CloseHandle(f);
}

}  // namespace

int wmain() {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    const std::wstring log = env(L"FAKE_MAGICK_LOG");
    std::string args;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) args += '\x1f';
        args += utf8(argv[i]);
    }
    const std::string out = argc > 1 ? utf8(argv[argc - 1]) : std::string();
    wchar_t cwd[MAX_PATH];
    const DWORD cwdLength = GetCurrentDirectoryW(MAX_PATH, cwd);
    if (!log.empty())
        logLine(log, "start\t" + std::to_string(now()) + "\t" + args + "\t" + utf8(std::wstring(cwd, cwdLength)) + "\n");

    const std::wstring sleep = env(L"FAKE_MAGICK_SLEEP_MS");
    if (sleep == L"never") {
        for (;;) Sleep(INFINITE);
    }
    if (!sleep.empty()) Sleep(static_cast<DWORD>(std::stoul(sleep)));

    if (argc > 1 && env(L"FAKE_MAGICK_NO_OUTPUT").empty()) {
        HANDLE f = CreateFileW(argv[argc - 1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f != INVALID_HANDLE_VALUE) {
            const bool given = GetEnvironmentVariableW(L"FAKE_MAGICK_OUTPUT", nullptr, 0) > 0;
            const std::string content = given ? utf8(env(L"FAKE_MAGICK_OUTPUT")) : std::string("fake");
            DWORD wrote;
            WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
            CloseHandle(f);
        }
    }
    if (!log.empty()) logLine(log, "end\t" + std::to_string(now()) + "\t" + out + "\n");
    LocalFree(argv);
    const std::wstring status = env(L"FAKE_MAGICK_EXIT");
    return status.empty() ? 0 : std::stoi(status);
}
