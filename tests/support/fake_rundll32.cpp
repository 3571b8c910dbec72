// Stand-in for rundll32.exe: writes its arguments and the search path it was
// given to the file named by FAKE_RUNDLL32_LOG, one per line.
#include <windows.h>
#include <shellapi.h>

#include <string>

int wmain() {
    wchar_t logPath[1024];
    if (!GetEnvironmentVariableW(L"FAKE_RUNDLL32_LOG", logPath, 1024)) return 1;
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    std::wstring text;
    for (int i = 1; i < argc; ++i) text += std::wstring(L"arg=") + argv[i] + L"\n";
    wchar_t path[4096];
    DWORD n = GetEnvironmentVariableW(L"Path", path, 4096);
    text += L"Path=" + std::wstring(path, n < 4096 ? n : 0) + L"\n";
    int len = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(len), '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(), len, nullptr, nullptr);
    // Written whole under a temporary name, so a reader never sees half a log.
    std::wstring temp = std::wstring(logPath) + L".part";
    HANDLE f = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return 1;
    DWORD wrote;
    WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &wrote, nullptr);
    CloseHandle(f);
    MoveFileExW(temp.c_str(), logPath, MOVEFILE_REPLACE_EXISTING);
    LocalFree(argv);
    return 0;
}
