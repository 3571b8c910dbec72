#pragma once
// Choosing a folder: the system's folder browser behind a seam that tests
// replace with a prepared answer.

#include <functional>
#include <optional>
#include <string>

// The chosen folder's full path, or none when the user cancelled.
using FolderPicker = std::function<std::optional<std::wstring>(const std::wstring& title)>;

// The shell's folder browser with the given title: file-system folders only,
// the newer style, no owner window (the main window stays usable) and no
// initial folder.
std::optional<std::wstring> pickFolderWithShell(const std::wstring& title);
