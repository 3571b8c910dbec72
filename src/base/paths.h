#pragma once
// The program's working paths and the path helpers used throughout.

#include <initializer_list>
#include <string>

// Fixed once at start-up before any window exists; read-only afterwards.
// Tests point them elsewhere before they exercise code that reads them.
extern std::wstring userConfigDir;
extern std::wstring workTempDir;
extern std::wstring magickPath;

// False only when the path or a folder on the way does not exist; any other
// failure of the attribute query (access denied, sharing) counts as existing.
bool isExistFile(const std::wstring& path);

// Creates the folder and every missing parent; true when it exists afterwards.
bool makeDirAll(const std::wstring& path);

// Joins the non-empty parts with one backslash and cleans the result.
std::wstring JoinPath(std::initializer_list<std::wstring> parts);

// Collapses doubled separators, drops "." parts and resolves ".." against the
// part before it; forward slashes become backslashes.
std::wstring CleanPath(const std::wstring& path);

// The user's temporary folder without a trailing separator.
std::wstring userTempDir();

// The running executable's full path, or empty when it cannot be found.
std::wstring executablePath();

// The extension from the last dot of the last path component, or empty.
std::wstring pathExtension(const std::wstring& path);
