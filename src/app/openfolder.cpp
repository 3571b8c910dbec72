#include "app/openfolder.h"

#include <windows.h>
#include <shellapi.h>

std::wstring explorerArgumentsFor(const std::wstring& folder) {
    // A trailing separator would stand before the closing quote; a folder
    // name cannot hold a quote itself.
    std::wstring path = folder;
    while (path.size() > 3 && path.back() == L'\\') path.pop_back();
    return L"\"" + path + L"\"";
}

void openFolderInExplorer(const std::wstring& folder, const ProgramLauncher& launch) {
    // Explorer by name, so that the folder opens there whatever program the
    // user has made the default for folders.
    launch(L"explorer.exe", explorerArgumentsFor(folder));
}

void openFolderInExplorer(const std::wstring& folder) {
    openFolderInExplorer(folder, [](const std::wstring& program, const std::wstring& arguments) {
        // A failure leaves only the window not opened; the message said where
        // the images are.
        ShellExecuteW(nullptr, L"open", program.c_str(), arguments.c_str(), nullptr, SW_SHOWNORMAL);
    });
}
