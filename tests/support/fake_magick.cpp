// Stand-in for the image tool: logs its arguments and current folder with
// start and end times, and writes each image's output in turn ("fake", or
// FAKE_MAGICK_OUTPUT's content; nothing with FAKE_MAGICK_NO_OUTPUT). A run
// of several images has them as the program gives them: "( SRC … -write OUT
// -delete 0--1 )" each, then the last "SRC … OUT". Before each output it waits
// FAKE_MAGICK_SLEEP_MS (for ever with "never"), and as long again as
// FAKE_MAGICK_SLOW_ON ("part=ms") says for a source holding that part. At a
// source holding FAKE_MAGICK_STALL_ON it waits for ever; at one holding
// FAKE_MAGICK_FAIL_ON it stops with FAKE_MAGICK_EXIT (1 when unset), as the
// tool does at an image it cannot read. FAKE_MAGICK_EXIT is the exit status
// otherwise too.
// FAKE_MAGICK_FRAMES_ON ("part=n") makes a source holding that part decode
// into n frames, kept in the tool's image list as the real tool keeps them:
// a bracket's frames left after its deletes join the list outside it, which
// the last image writes with its own. Written frames are then named in the
// output ("src#frame" lines); a list of several frames goes to a WebP output
// as one file and to any other as "OUT-0.ext", "OUT-1.ext" … instead of OUT.
// With FAKE_MAGICK_WAIT_FOR, nothing is written until that file exists; with
// FAKE_MAGICK_THEN_RUN, that program (the real tool) then does the work with
// the same arguments and current folder, and its status is ours. With
// FAKE_MAGICK_TEMP_FILE, it holds a temporary file open while it works (see
// below).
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

// Runs started at once write their lines one at a time, under a lock of the
// log's own, so that no line is lost to another's write; an open refused for
// a moment is tried again, for a second at most.
void logLine(const std::wstring& log, const std::string& line) {
    std::wstring lockName = L"fake-magick-log-";
    for (wchar_t c : log) lockName += c == L'\\' ? L'/' : c;
    HANDLE lock = CreateMutexW(nullptr, FALSE, lockName.c_str());
    const bool held = lock && WaitForSingleObject(lock, 5000) != WAIT_TIMEOUT;
    HANDLE f = INVALID_HANDLE_VALUE;
    for (int turn = 0; turn < 100 && f == INVALID_HANDLE_VALUE; ++turn) {
        f = CreateFileW(log.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_ALWAYS, 0,
                        nullptr);
        if (f == INVALID_HANDLE_VALUE) Sleep(10);
    }
    if (f != INVALID_HANDLE_VALUE) {
        DWORD wrote;
        WriteFile(f, line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
        CloseHandle(f);
    }
    if (held) ReleaseMutex(lock);
    if (lock) CloseHandle(lock);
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

    // Each image: its source, its output, whether its frames stay in the
    // list (a bracket that deletes only the last one) or all go.
    struct Image {
        std::wstring src, out;
        bool leavesFrames = false;
    };
    std::vector<Image> images;
    // The decoder's settings that stand before a source.
    auto pastDefines = [&](int at) {
        while (at + 1 < argc && (std::wstring(argv[at]) == L"-define" || std::wstring(argv[at]) == L"+define")) at += 2;
        return at;
    };
    // The run's limits, after the settings it leads with.
    auto pastLimits = [&](int at) {
        while (at + 2 < argc && std::wstring(argv[at]) == L"-limit") at += 3;
        return at;
    };
    int i = pastDefines(pastLimits(pastDefines(1)));
    while (i < argc && std::wstring(argv[i]) == L"(") {
        i = pastDefines(i + 1);
        Image image{.src = i < argc ? argv[i] : L""};
        for (i += 1; i < argc && std::wstring(argv[i]) != L")"; ++i) {
            const std::wstring a = argv[i];
            if (a == L"-write" && i + 1 < argc) image.out = argv[i + 1];
            if (a == L"+delete") image.leavesFrames = true;
            if (a == L"-delete" && i + 1 < argc && std::wstring(argv[i + 1]) == L"0--1") image.leavesFrames = false;
        }
        images.push_back(image);
        ++i;
    }
    i = pastDefines(i);
    if (i < argc) images.push_back({argv[i], argv[argc - 1]});

    if (const std::wstring gate = env(L"FAKE_MAGICK_WAIT_FOR"); !gate.empty())
        while (GetFileAttributesW(gate.c_str()) == INVALID_FILE_ATTRIBUTES) Sleep(10);
    if (const std::wstring real = env(L"FAKE_MAGICK_THEN_RUN"); !real.empty()) {
        const wchar_t* rest = GetCommandLineW();
        // Past our own name, quoted or not, to the arguments as given.
        if (*rest == L'"') rest = wcschr(rest + 1, L'"') + 1;
        else while (*rest && *rest != L' ') ++rest;
        std::wstring command = L"\"" + real + L"\"" + rest;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        if (!CreateProcessW(real.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr,
                            &si, &pi))
            return 9;
        WaitForSingleObject(pi.hProcess, INFINITE);
        DWORD code = 9;
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
        if (!log.empty()) logLine(log, "end\t" + std::to_string(now()) + "\t" + out + "\n");
        return static_cast<int>(code);
    }

    const std::wstring status = env(L"FAKE_MAGICK_EXIT");
    const std::wstring sleep = env(L"FAKE_MAGICK_SLEEP_MS"), slow = env(L"FAKE_MAGICK_SLOW_ON");
    const std::wstring stallOn = env(L"FAKE_MAGICK_STALL_ON"), failOn = env(L"FAKE_MAGICK_FAIL_ON");
    const std::wstring framesOn = env(L"FAKE_MAGICK_FRAMES_ON");
    auto holds = [](const std::wstring& src, const std::wstring& part) {
        return !part.empty() && src.find(part) != std::wstring::npos;
    };
    auto write = [](const std::wstring& path, const std::string& content) {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (f == INVALID_HANDLE_VALUE) return;
        DWORD wrote;
        WriteFile(f, content.data(), static_cast<DWORD>(content.size()), &wrote, nullptr);
        CloseHandle(f);
    };
    // With FAKE_MAGICK_TEMP_FILE, a temporary file as the tool makes for the
    // pixels of a large image, held open while it works: in the folder
    // MAGICK_TEMPORARY_PATH names, else the user's, as the tool falls back.
    HANDLE tempFile = INVALID_HANDLE_VALUE;
    std::wstring temp;
    if (!env(L"FAKE_MAGICK_TEMP_FILE").empty()) {
        std::wstring folder = env(L"MAGICK_TEMPORARY_PATH");
        if (folder.empty()) folder = env(L"TEMP");
        temp = folder + L"\\magick-" + std::to_wstring(GetCurrentProcessId());
        tempFile = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        if (!log.empty()) logLine(log, "temp\t" + utf8(temp) + "\n");
    }
    // The frames in the list outside every bracket.
    std::vector<std::string> outside;
    for (size_t k = 0; k < images.size(); ++k) {
        const Image& image = images[k];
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
        if (framesOn.empty()) {
            if (image.out.empty() || !env(L"FAKE_MAGICK_NO_OUTPUT").empty()) continue;
            const bool given = GetEnvironmentVariableW(L"FAKE_MAGICK_OUTPUT", nullptr, 0) > 0;
            write(image.out, given ? utf8(env(L"FAKE_MAGICK_OUTPUT")) : std::string("fake"));
            continue;
        }
        const size_t eq = framesOn.find(L'=');
        const int n = holds(image.src, framesOn.substr(0, eq)) ? std::stoi(framesOn.substr(eq + 1)) : 1;
        const std::string name = utf8(image.src.substr(image.src.find_last_of(L"\\/") + 1));
        std::vector<std::string> list = k + 1 == images.size() ? outside : std::vector<std::string>();
        for (int f = 0; f < n; ++f) list.push_back(name + "#" + std::to_string(f));
        if (image.out.empty()) continue;
        const size_t dot = image.out.find_last_of(L'.');
        const std::wstring ext = image.out.substr(dot);
        if (list.size() == 1 || ext == L".webp") {
            std::string content;
            for (const auto& frame : list) content += frame + "\n";
            write(image.out, content);
        } else {
            for (size_t f = 0; f < list.size(); ++f)
                write(image.out.substr(0, dot) + L"-" + std::to_wstring(f) + ext, list[f] + "\n");
        }
        if (image.leavesFrames) outside.insert(outside.end(), list.begin(), list.end() - 1);
    }
    // The tool removes its temporary files when it ends by itself.
    if (tempFile != INVALID_HANDLE_VALUE) {
        CloseHandle(tempFile);
        DeleteFileW(temp.c_str());
    }
    if (!log.empty()) logLine(log, "end\t" + std::to_string(now()) + "\t" + out + "\n");
    LocalFree(argv);
    return status.empty() ? 0 : std::stoi(status);
}
