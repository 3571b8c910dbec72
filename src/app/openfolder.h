#pragma once
// Showing a folder to the user in Explorer.

#include <functional>
#include <string>

// Opens an Explorer window on the folder.
void openFolderInExplorer(const std::wstring& folder);

// The way a folder is shown; tests put a recorder in its place.
using FolderOpener = std::function<void(const std::wstring& folder)>;
