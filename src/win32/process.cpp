/*
 * Starts child processes with a quoted command line and a chosen environment, folder and standard
 * handles, waits for them within limits, and finds a process's window. RunProcess and RunToEnd
 * both create the process through startProcess; the first can wait without limit, while the second
 * waits in waitWatching and ends the process on cancellation, at the time limit or when progress
 * stops. Process and thread handles sit in UniqueHandle members, so leaving either function closes
 * them.
 */
#include "win32/process.h"

#include <windows.h>

#include <algorithm>

#include "win32/handles.h"

namespace win32 {

std::wstring QuoteArgument(const std::wstring& arg) {
    // Written bare, an empty argument would vanish and the ones after it would move up a place.
    if (arg.empty()) return L"\"\"";
    const bool enclose = arg.find_first_of(L" \t") != std::wstring::npos;
    std::wstring out;
    if (enclose) out += L'"';
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // Backslashes before a quote are doubled, and the quote escaped.
            out.append(backslashes * 2 + 1, L'\\');
        } else {
            out.append(backslashes, L'\\');
        }
        backslashes = 0;
        out += c;
    }
    // Trailing backslashes stand before the closing quote when enclosed.
    out.append(enclose ? backslashes * 2 : backslashes, L'\\');
    if (enclose) out += L'"';
    return out;
}

std::wstring BuildCommandLine(const std::wstring& program, const std::vector<std::wstring>& args) {
    std::wstring line = QuoteArgument(program);
    for (const auto& a : args) {
        line += L' ';
        line += QuoteArgument(a);
    }
    return line;
}

std::wstring EnvironmentValue(const wchar_t* name) {
    // Without a buffer the call returns the size including the terminating null; the second call
    // returns the length without it, so the resize drops the spare character.
    DWORD n = GetEnvironmentVariableW(name, nullptr, 0);
    if (n == 0) return {};
    std::wstring v(n, L'\0');
    n = GetEnvironmentVariableW(name, v.data(), n);
    v.resize(n);
    return v;
}

std::vector<std::wstring> CurrentEnvironment() {
    std::vector<std::wstring> entries;
    wchar_t* block = GetEnvironmentStringsW();
    if (!block) return entries;
    // The block is a run of null-terminated strings closed by an empty one, which stops the loop.
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) entries.emplace_back(p);
    FreeEnvironmentStringsW(block);
    return entries;
}

namespace {

// Dropping a Started closes our handles but leaves the process running.
struct Started {
    UniqueHandle process, thread;
};

// Creates the process as the options say; empty handles when that failed.
Started startProcess(const std::wstring& program, const std::vector<std::wstring>& args,
                     const ProcessOptions& options) {
    // CreateProcessW may write into the command line, so it needs a modifiable string.
    std::wstring commandLine = BuildCommandLine(program, args);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    if (options.hidden) {
        si.dwFlags |= STARTF_USESHOWWINDOW;
        si.wShowWindow = SW_HIDE;
    }

    // Declared outside the block so that both stay open until CreateProcessW has passed them to
    // the child.
    UniqueHandle nulIn, nulOut;
    if (options.nullStdHandles) {
        // TRUE makes the handles inheritable; the child gets them only together with the inherit
        // argument of CreateProcessW below.
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        nulIn = UniqueHandle(CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, OPEN_EXISTING,
                                         0, nullptr));
        nulOut = UniqueHandle(CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                                          OPEN_EXISTING, 0, nullptr));
        si.dwFlags |= STARTF_USESTDHANDLES;
        si.hStdInput = nulIn.get();
        si.hStdOutput = nulOut.get();
        si.hStdError = nulOut.get();
    }

    std::wstring envBlock;
    // Without this flag the environment block would be read as ANSI text.
    DWORD flags = CREATE_UNICODE_ENVIRONMENT;
    // No console for a hidden child: a console program then needs no console
    // host process at all, which costs more than the tool's own start.
    if (options.hidden) flags |= DETACHED_PROCESS;
    if (options.environment) {
        for (const auto& e : *options.environment) {
            envBlock += e;
            envBlock += L'\0';
        }
        // A second null closes the block: A=1 and B=2 become A=1\0B=2\0\0.
        envBlock += L'\0';
    }

    PROCESS_INFORMATION pi{};
    // Passed as the application name, program is not looked up on the search path, so callers give
    // its full path.
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, options.nullStdHandles, flags,
                        options.environment ? envBlock.data() : nullptr,
                        options.currentDirectory.empty() ? nullptr : options.currentDirectory.c_str(), &si, &pi))
        return {};
    return {UniqueHandle(pi.hProcess), UniqueHandle(pi.hThread)};
}

}  // namespace

// True says only that the process was created; its exit code is not read.
bool RunProcess(const std::wstring& program, const std::vector<std::wstring>& args, const ProcessOptions& options) {
    Started started = startProcess(program, args, options);
    if (!started.process) return false;
    if (options.wait) WaitForSingleObject(started.process.get(), INFINITE);
    return true;
}

namespace {

// Waits for the process or the cancel event until the time limit, or until
// the watch sees no progress for its quiet limit.
DWORD waitWatching(HANDLE process, HANDLE cancel, unsigned long timeLimitMs, const ProcessWatch& watch) {
    // The lowest signalled index is returned, so a process that has ended wins over a cancel event
    // set at the same moment. Without an event the count of 1 keeps the null handle out of the
    // wait.
    const HANDLE waits[] = {process, cancel};
    const DWORD count = cancel ? 2 : 1;
    if (!watch.progressed) return WaitForMultipleObjects(count, waits, FALSE, timeLimitMs);
    const ULONGLONG start = GetTickCount64();
    // The sum is 64-bit and does not wrap; INFINITE counts here as 4294967295 ms, about 49 days.
    const ULONGLONG deadline = start + timeLimitMs;
    ULONGLONG quietDeadline = start + watch.quietLimitMs;
    for (;;) {
        const ULONGLONG now = GetTickCount64();
        // The nearer limit decides: with limits of 60000 and 5000 ms, progress seen at 58000 moves
        // the quiet deadline to 63000, yet the wait still ends at 60000.
        const ULONGLONG end = std::min(deadline, quietDeadline);
        if (now >= end) return WAIT_TIMEOUT;
        const DWORD woke = WaitForMultipleObjects(
            count, waits, FALSE, static_cast<DWORD>(std::min<ULONGLONG>(end - now, ProcessWatch::kLookEveryMs)));
        if (woke != WAIT_TIMEOUT) return woke;
        try {
            if (watch.progressed()) quietDeadline = GetTickCount64() + watch.quietLimitMs;
        } catch (...) {
            // Unwinding would only close the handles and leave the process running, so it is ended
            // here first.
            TerminateProcess(process, ERROR_CANCELLED);
            WaitForSingleObject(process, 30000);
            throw;
        }
    }
}

}  // namespace

ProcessEnd RunToEnd(const std::wstring& program, const std::vector<std::wstring>& args,
                    const ProcessOptions& options, unsigned long timeLimitMs, HANDLE cancel,
                    const std::function<void()>& beforeTimeLimitEnd, const ProcessWatch& watch) {
    // Checked before the start, so an event that is already set creates no process.
    if (cancel && WaitForSingleObject(cancel, 0) == WAIT_OBJECT_0) return {ProcessEnd::How::Cancelled, 0};
    Started started = startProcess(program, args, options);
    if (!started.process) return {ProcessEnd::How::NotStarted, 0};
    const DWORD woke = waitWatching(started.process.get(), cancel, timeLimitMs, watch);
    // Index 0 is the process and index 1 the cancel event; any other result, a failed wait
    // included, is reported as TimedOut.
    if (woke != WAIT_OBJECT_0) {
        const bool cancelled = woke == WAIT_OBJECT_0 + 1;
        if (!cancelled && beforeTimeLimitEnd) beforeTimeLimitEnd();
        TerminateProcess(started.process.get(), ERROR_TIMEOUT);
        // Once it has gone, its files are closed and can be removed; ending a
        // process takes moments, so this wait is bounded too.
        WaitForSingleObject(started.process.get(), 30000);
        return {cancelled ? ProcessEnd::How::Cancelled : ProcessEnd::How::TimedOut, 0};
    }
    DWORD code = 0;
    GetExitCodeProcess(started.process.get(), &code);
    return {ProcessEnd::How::Exited, code};
}

HWND ShownWindowOf(DWORD processId, const std::wstring& title, const wchar_t* windowClass) {
    struct Search {
        DWORD processId;
        const std::wstring& title;
        const wchar_t* windowClass;
        HWND found = nullptr;
    } search{processId, title, windowClass};
    // A lambda converts to the callback pointer only without captures, so the search travels
    // through the LPARAM. EnumWindows returns after the last callback, which keeps the local
    // struct alive long enough.
    EnumWindows(
        [](HWND h, LPARAM p) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(p);
            DWORD pid = 0;
            GetWindowThreadProcessId(h, &pid);
            if (pid != s.processId || !IsWindowVisible(h)) return TRUE;
            wchar_t buf[256] = {};
            if (s.windowClass) {
                GetClassNameW(h, buf, 256);
                if (std::wstring(buf) != s.windowClass) return TRUE;
            }
            // Reuses the buffer of the class name. At most 255 characters are read, so a longer
            // title matches nothing.
            InternalGetWindowText(h, buf, 256);
            if (buf != s.title) return TRUE;
            s.found = h;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

int LogicalProcessorCount() {
    // The initializer runs once, even when several threads ask first together; a count of 0 means
    // the call failed and becomes 1.
    static const int count = [] {
        const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
        return n > 0 ? static_cast<int>(n) : 1;
    }();
    return count;
}

}  // namespace win32
