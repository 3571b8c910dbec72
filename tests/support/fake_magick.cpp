// Stand-in for the image tool: logs its arguments and current folder with
// start and end times, and writes each image's output in turn ("fake", or
// FAKE_MAGICK_OUTPUT's content; nothing with FAKE_MAGICK_NO_OUTPUT). A run
// of several images has them as the program gives them: "( SRC … -write OUT
// +delete )" each, then the last "SRC … OUT". Before each output it waits
// FAKE_MAGICK_SLEEP_MS (for ever with "never"), and as long again as
// FAKE_MAGICK_SLOW_ON ("part=ms") says for a source holding that part. At a
// source holding FAKE_MAGICK_STALL_ON it waits for ever; at one holding
// FAKE_MAGICK_FAIL_ON it stops with FAKE_MAGICK_EXIT (1 when unset), as the
// tool does at an image it cannot read. FAKE_MAGICK_EXIT is the exit status
// otherwise too.
#include <windows.h>
#include <shellapi.h>

#include <string>
#include <vector>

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

    struct Image {
        std::wstring src, out;
    };
    std::vector<Image> images;
    int i = 1;
    while (i < argc && std::wstring(argv[i]) == L"(") {
        Image image{i + 1 < argc ? argv[i + 1] : L""};
        for (i += 2; i < argc && std::wstring(argv[i]) != L")"; ++i)
            if (std::wstring(argv[i]) == L"-write" && i + 1 < argc) image.out = argv[i + 1];
        images.push_back(image);
        ++i;
    }
    if (i < argc) images.push_back({argv[i], argv[argc - 1]});

    const std::wstring status = env(L"FAKE_MAGICK_EXIT");
    const std::wstring sleep = env(L"FAKE_MAGICK_SLEEP_MS"), slow = env(L"FAKE_MAGICK_SLOW_ON");
    const std::wstring stallOn = env(L"FAKE_MAGICK_STALL_ON"), failOn = env(L"FAKE_MAGICK_FAIL_ON");
    auto holds = [](const std::wstring& src, const std::wstring& part) {
        return !part.empty() && src.find(part) != std::wstring::npos;
    };
    for (const Image& image : images) {
        if (sleep == L"never" || holds(image.src, stallOn)) {
            for (;;) Sleep(INFINITE);
        }
        if (holds(image.src, failOn)) {
            if (!log.empty()) logLine(log, "end\t" + std::to_string(now()) + "\t" + out + "\n");
            return status.empty() ? 1 : std::stoi(status);
        }
        if (!sleep.empty()) Sleep(static_cast<DWORD>(std::stoul(sleep)));
        if (const size_t eq = slow.find(L'='); eq != std::wstring::npos && holds(image.src, slow.substr(0, eq)))
            Sleep(static_cast<DWORD>(std::stoul(slow.substr(eq + 1))));
        if (image.out.empty() || !env(L"FAKE_MAGICK_NO_OUTPUT").empty()) continue;
        HANDLE f = CreateFileW(image.out.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) continue;
        const bool given = GetEnvironmentVariableW(L"FAKE_MAGICK_OUTPUT", nullptr, 0) > 0;
        const std::string content = given ? utf8(env(L"FAKE_MAGICK_OUTPUT")) : std::string("fake");
        DWORD wrote;
        WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
        CloseHandle(f);
    }
    if (!log.empty()) logLine(log, "end\t" + std::to_string(now()) + "\t" + out + "\n");
    LocalFree(argv);
    return status.empty() ? 0 : std::stoi(status);
}
