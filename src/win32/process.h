#pragma once
// Child processes: command-line quoting, process creation, the environment,
// and finding a process's window.

#include <windows.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace win32 {

// The number of logical processors the system reported the first time this
// was asked, at least 1.
int LogicalProcessorCount();

// One argument written so that CommandLineToArgvW gives it back unchanged.
std::wstring QuoteArgument(const std::wstring& arg);

// The program and its arguments, each quoted, separated by single blanks.
std::wstring BuildCommandLine(const std::wstring& program, const std::vector<std::wstring>& args);

struct ProcessOptions {
    bool hidden = true;
    // Standard input, output and error on the null device.
    bool nullStdHandles = false;
    bool wait = false;
    // A complete environment as NAME=value entries; none inherits ours.
    std::optional<std::vector<std::wstring>> environment;
    // The child's current folder; empty inherits ours.
    std::wstring currentDirectory;
};

// How a process run to its end ended.
struct ProcessEnd {
    enum class How { NotStarted, Exited, TimedOut, Cancelled };
    How how;
    unsigned long exitCode;  // when Exited
};

// Starts program with args. Returns whether the process could be created;
// when waiting, returns after it has ended.
bool RunProcess(const std::wstring& program, const std::vector<std::wstring>& args, const ProcessOptions& options);

// How a running process is looked at while it is waited for.
struct ProcessWatch {
    // Called about every kLookEveryMs while the process runs; true when it
    // has made progress since the last call.
    std::function<bool()> progressed;
    // A process that makes no progress for this long (counted from its start
    // or its last progress) is ended as at the time limit.
    unsigned long quietLimitMs = INFINITE;
    static constexpr unsigned long kLookEveryMs = 200;
};

// Starts program with args and waits for it, at most timeLimitMs; a process
// still running then is ended, after beforeTimeLimitEnd (when given) has
// looked at it still running. A cancel event (when given) that is set ends
// the process as well. The options' wait flag plays no part. A watch that
// throws ends the process before the exception goes on.
ProcessEnd RunToEnd(const std::wstring& program, const std::vector<std::wstring>& args,
                    const ProcessOptions& options, unsigned long timeLimitMs, HANDLE cancel = nullptr,
                    const std::function<void()>& beforeTimeLimitEnd = {}, const ProcessWatch& watch = {});

// The value of an environment variable, empty when it is not set.
std::wstring EnvironmentValue(const wchar_t* name);

// The current environment as NAME=value entries, in the system's order.
std::vector<std::wstring> CurrentEnvironment();

// A visible top-level window of the process with the title, and the window
// class when one is given, or null. Titles are read without a message, so a
// busy window thread, or one waiting for the caller, cannot hold it up.
HWND ShownWindowOf(DWORD processId, const std::wstring& title, const wchar_t* windowClass = nullptr);

}  // namespace win32
