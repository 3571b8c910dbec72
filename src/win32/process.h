#pragma once
// Child processes: command-line quoting and process creation.

#include <optional>
#include <string>
#include <vector>

namespace win32 {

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
};

// Starts program with args. Returns whether the process could be created;
// when waiting, returns after it has ended.
bool RunProcess(const std::wstring& program, const std::vector<std::wstring>& args, const ProcessOptions& options);

// The value of an environment variable, empty when it is not set.
std::wstring EnvironmentValue(const wchar_t* name);

// The current environment as NAME=value entries, in the system's order.
std::vector<std::wstring> CurrentEnvironment();

}  // namespace win32
