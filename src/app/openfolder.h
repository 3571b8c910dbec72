#pragma once
// Showing a folder to the user in Explorer.

#include <functional>
#include <string>

// The arguments Explorer is started with to open exactly the folder: the
// folder always in quotes, since Explorer splits an unquoted command line at
// commas (and would open another folder, or none, for "C:\out\trip,2024").
std::wstring explorerArgumentsFor(const std::wstring& folder);

// Starts a program with an argument text; the shell in the program, a
// recorder in tests.
using ProgramLauncher = std::function<void(const std::wstring& program, const std::wstring& arguments)>;

// Opens an Explorer window on the folder, through the shell unless another
// launcher is given.
void openFolderInExplorer(const std::wstring& folder);
void openFolderInExplorer(const std::wstring& folder, const ProgramLauncher& launch);

// The way a folder is shown; tests put a recorder in its place.
using FolderOpener = std::function<void(const std::wstring& folder)>;
