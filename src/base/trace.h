#pragma once
// The one record of failures worth reading about later: a window that could
// not be made, a file that could not be removed, a text a control refused.
// Each goes to the debugger output and to a small log file.
//
// Safe from any thread; never throws, never fails loudly, and leaves
// GetLastError as it found it: it is the end of the line.

#include <cstdint>
#include <string>
#include <string_view>

// Past this size the log keeps only its last part.
inline constexpr std::uint64_t kTraceFileLimit = 256 * 1024;

// The log file. Empty (debugger output only) until start-up puts it in
// the work folder; tests point it at a folder of their own.
void setTraceFile(const std::wstring& path) noexcept;
std::wstring traceFile();

// Records the failed call with GetLastError's code and the system's text for
// it. Call it first, before anything else can change that code.
void logLastError(std::wstring_view call) noexcept;

// Records the failed call with the given system error code (0 when the
// system gave none).
void logFailure(std::wstring_view call, unsigned long code) noexcept;

// The system's one-line text for an error code, empty when it has none.
std::wstring systemErrorText(unsigned long code);
