/*
 * Shows the shell's folder browser and turns the picked item into a path string.
 */
#include "app/folderpicker.h"

#include <windows.h>
#include <shlobj.h>

#include <memory>

namespace {

// The browser returns its item list in task memory that the caller must free.
struct CoTaskFree {
    void operator()(void* p) const { CoTaskMemFree(p); }
};

}  // namespace

std::optional<std::wstring> pickFolderWithShell(const std::wstring& title) {
    BROWSEINFOW info{};
    info.hwndOwner = nullptr;
    info.lpszTitle = title.c_str();
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    std::unique_ptr<ITEMIDLIST, CoTaskFree> chosen(SHBrowseForFolderW(&info));
    if (!chosen) return std::nullopt;
    // Paths of any length: the buffer grows until the whole path fits.
    for (DWORD size = MAX_PATH;; size *= 2) {
        std::wstring path(size, L'\0');
        if (SHGetPathFromIDListEx(chosen.get(), path.data(), size, GPFIDL_DEFAULT)) {
            path.resize(wcslen(path.c_str()));
            return path;
        }
        // Doubling from 260 ends at 33280; a failure there gives none, just like a cancel.
        if (size >= 32768) return std::nullopt;
    }
}
