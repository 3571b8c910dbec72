#pragma once
// The path helpers used throughout.

#include <chrono>
#include <cstdint>
#include <expected>
#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

// False only when the path or a folder on the way does not exist; any other
// failure of the attribute query (access denied, sharing) counts as existing.
bool isExistFile(const std::wstring& path);

// Whether something is at path: true or false when the system says so, or
// the system's error code when it cannot tell (a server that does not
// answer, a folder that may not be read, a drive with no medium). Works
// beyond the short-path limit.
std::expected<bool, unsigned long> pathExists(const std::wstring& path);

// Creates the folder and every missing parent; true when it exists afterwards.
// Refuses a folder whose name isValidFileName rejects, and any path beyond the
// system's short-path limit works.
bool makeDirAll(const std::wstring& path);

// True only when the path names an existing folder (a real answer, unlike the
// start-up rule of isExistFile).
bool isExistFolder(const std::wstring& path);

// Asks the question on a thread of its own and waits for its answer at most
// the bound: none when there is none by then, as a folder on a share whose
// server does not answer can take the network's time-out, most of a minute.
// The thread goes on without a waiter and ends when its question returns.
std::optional<bool> answerWithin(const std::function<bool()>& question, std::chrono::milliseconds bound);

// isExistFolder within the bound; none when the system has not answered.
std::optional<bool> isExistFolderWithin(const std::wstring& path, std::chrono::milliseconds bound);

// The size of the file at path, or none when it is missing, unreadable or a folder.
std::optional<std::uint64_t> fileSizeOf(const std::wstring& path);

// The "\\?\" form of an absolute path, which file functions take beyond 260
// characters; other paths come back unchanged.
std::wstring LongPath(const std::wstring& path);

// True when name can be one component of a Windows path exactly as written: no
// reserved characters, no trailing blank or dot, no device name, at most 255
// characters.
bool isValidFileName(const std::wstring& name);

// Letter case folded the way the file system compares names.
std::wstring foldPathCase(const std::wstring& text);

// Joins the non-empty parts with one backslash and cleans the result.
std::wstring JoinPath(std::initializer_list<std::wstring> parts);

// Collapses doubled separators, drops "." parts and resolves ".." against the
// part before it; forward slashes become backslashes.
std::wstring CleanPath(const std::wstring& path);

// True for a path that names the same place whatever the current folder:
// a drive letter with its root ("C:\…") or "\\server\share".
bool isFullPath(const std::wstring& path);

// The path made full against the current folder, or empty when the system
// cannot make it so.
std::wstring fullPathOf(const std::wstring& path);

// The user's temporary folder without a trailing separator.
std::wstring userTempDir();

// The running executable's full path, or empty when it cannot be found.
std::wstring executablePath();

// The extension from the last dot of the last path component, or empty.
std::wstring pathExtension(const std::wstring& path);
