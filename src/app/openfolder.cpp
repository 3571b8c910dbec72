#include "app/openfolder.h"

#include <windows.h>
#include <shellapi.h>

#include "win32/process.h"

void openFolderInExplorer(const std::wstring& folder) {
    // Explorer by name, so that the folder opens there whatever program the
    // user has made the default for folders.
    const std::wstring args = win32::QuoteArgument(folder);
    // A failure leaves only the window not opened; the message said where
    // the images are.
    ShellExecuteW(nullptr, L"open", L"explorer.exe", args.c_str(), nullptr, SW_SHOWNORMAL);
}
