#include "base/trace.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>

#include "base/paths.h"
#include "win32/handles.h"
#include "win32/text.h"

namespace {

// Guards the path and every write, so lines from several threads never mix.
std::mutex traceLock;
std::wstring tracePath;

// A runaway message must not fill the log by itself.
constexpr size_t kLineLimit = 4096;

// Trims the file to its last part, from a line start, so one more line fits
// under the limit.
void keepLastPart(HANDLE f, std::uint64_t size) {
    const std::uint64_t keep = std::min<std::uint64_t>(size, kTraceFileLimit / 2);
    std::string tail(static_cast<size_t>(keep), '\0');
    LARGE_INTEGER at{};
    at.QuadPart = static_cast<LONGLONG>(size - keep);
    DWORD read = 0;
    if (!SetFilePointerEx(f, at, nullptr, FILE_BEGIN) || !ReadFile(f, tail.data(), static_cast<DWORD>(keep), &read, nullptr))
        read = 0;
    tail.resize(read);
    const size_t lineStart = tail.find('\n');
    tail.erase(0, lineStart == std::string::npos ? tail.size() : lineStart + 1);
    at.QuadPart = 0;
    DWORD wrote = 0;
    if (!SetFilePointerEx(f, at, nullptr, FILE_BEGIN)) return;
    if (!tail.empty()) WriteFile(f, tail.data(), static_cast<DWORD>(tail.size()), &wrote, nullptr);
    SetEndOfFile(f);
}

// Appends one line; every failure here is swallowed, there is no one left to tell.
void appendToFile(const std::wstring& path, const std::string& line) {
    win32::UniqueHandle f(CreateFileW(LongPath(path).c_str(), GENERIC_READ | GENERIC_WRITE,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!f) return;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(f.get(), &size)) return;
    if (static_cast<std::uint64_t>(size.QuadPart) + line.size() > kTraceFileLimit)
        keepLastPart(f.get(), static_cast<std::uint64_t>(size.QuadPart));
    const LARGE_INTEGER zero{};
    if (!SetFilePointerEx(f.get(), zero, nullptr, FILE_END)) return;
    DWORD wrote = 0;
    WriteFile(f.get(), line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
}

// "2024-05-01 12:34:56.789 [pid 12, thread 34] " before each line.
std::wstring linePrefix() {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    wchar_t prefix[96];
    std::swprintf(prefix, 96, L"%04u-%02u-%02u %02u:%02u:%02u.%03u [pid %lu, thread %lu] ", t.wYear, t.wMonth, t.wDay,
                  t.wHour, t.wMinute, t.wSecond, t.wMilliseconds, GetCurrentProcessId(), GetCurrentThreadId());
    return prefix;
}

}  // namespace

void setTraceFile(const std::wstring& path) noexcept {
    try {
        const std::lock_guard lock(traceLock);
        tracePath = path;
    } catch (...) {
        // Out of memory: the log stays where it was.
    }
}

std::wstring traceFile() {
    const std::lock_guard lock(traceLock);
    return tracePath;
}

std::wstring systemErrorText(unsigned long code) {
    wchar_t* buffer = nullptr;
    const DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                   nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::wstring text = n && buffer ? std::wstring(buffer, n) : std::wstring();
    if (buffer) LocalFree(buffer);
    // The system ends its texts with a line break.
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ')) text.pop_back();
    return text;
}

void logFailure(std::wstring_view call, unsigned long code) noexcept {
    const DWORD saved = GetLastError();
    try {
        std::wstring line = linePrefix();
        line.append(call.substr(0, kLineLimit));
        if (code != 0) {
            line += L": Error " + std::to_wstring(code);
            if (const std::wstring text = systemErrorText(code); !text.empty()) line += L": " + text;
        }
        line += L"\r\n";
        OutputDebugStringW(line.c_str());
        const std::lock_guard lock(traceLock);
        if (!tracePath.empty()) appendToFile(tracePath, win32::Narrow(line));
    } catch (...) {
        // Out of memory or a lock that cannot be taken: the failure goes unrecorded.
    }
    SetLastError(saved);
}

void logLastError(std::wstring_view call) noexcept { logFailure(call, GetLastError()); }
