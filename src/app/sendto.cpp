/*
 * Reads, writes and deletes a shortcut file. Reading and writing both go through one COM object:
 * newShellLink makes it, fileOf asks it for its file interface, and the file is loaded before the
 * target is read or saved after the fields are set. Both need COM on the calling thread; deleting
 * uses the file system alone. Reading answers a failure with empty text, while writing and
 * deleting hand back the error.
 */
#include "app/sendto.h"

#include <objidl.h>
#include <shlobj.h>
#include <shobjidl.h>

#include <memory>

#include "base/paths.h"

namespace {

struct Release {
    void operator()(IUnknown* object) const { object->Release(); }
};
template <class T>
using ComPtr = std::unique_ptr<T, Release>;

struct FreeTaskMemory {
    void operator()(wchar_t* text) const { CoTaskMemFree(text); }
};

// A shell link object, or the shell's error.
std::expected<ComPtr<IShellLinkW>, HRESULT> newShellLink() {
    IShellLinkW* link = nullptr;
    const HRESULT hr = CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&link));
    // A success code with a null pointer becomes E_FAIL, so the error returned is never itself a
    // success code.
    if (FAILED(hr) || !link) return std::unexpected(FAILED(hr) ? hr : E_FAIL);
    return ComPtr<IShellLinkW>(link);
}

std::expected<ComPtr<IPersistFile>, HRESULT> fileOf(IShellLinkW* link) {
    IPersistFile* file = nullptr;
    const HRESULT hr = link->QueryInterface(IID_PPV_ARGS(&file));
    if (FAILED(hr) || !file) return std::unexpected(FAILED(hr) ? hr : E_FAIL);
    return ComPtr<IPersistFile>(file);
}

}  // namespace

std::wstring sendToFolder() {
    wchar_t* path = nullptr;
    const HRESULT hr = SHGetKnownFolderPath(FOLDERID_SendTo, KF_FLAG_DEFAULT, nullptr, &path);
    // Owned before the result is tested: the shell's buffer must be freed with CoTaskMemFree
    // whether or not the call succeeded.
    const std::unique_ptr<wchar_t, FreeTaskMemory> owned(path);
    if (FAILED(hr) || !path) return {};
    return path;
}

std::wstring shortcutTarget(const std::wstring& path) {
    const auto link = newShellLink();
    if (!link) return {};
    const auto file = fileOf(link->get());
    if (!file || FAILED((*file)->Load(path.c_str(), STGM_READ))) return {};
    // Long enough for any path the shell keeps in a link.
    std::wstring target(32768, L'\0');
    if (FAILED((*link)->GetPath(target.data(), static_cast<int>(target.size()), nullptr, SLGP_RAWPATH))) return {};
    // Cuts the buffer at the terminator; a link that gives no path leaves the zeros in front, and
    // the result is empty.
    target.resize(target.find(L'\0'));
    return target;
}

bool hasSendToShortcut(const std::wstring& folder, const std::wstring& exe) {
    const std::wstring target = shortcutTarget(JoinPath({folder, kSendToShortcutName}));
    // A missing or unreadable shortcut gives an empty target, tested first so that it cannot equal
    // an empty exe.
    return !target.empty() && foldPathCase(target) == foldPathCase(exe);
}

std::expected<void, HRESULT> addSendToShortcut(const std::wstring& folder, const std::wstring& exe) {
    const auto link = newShellLink();
    if (!link) return std::unexpected(link.error());
    // For "C:\app\t.exe" the cut is 6 and the working directory "C:\app"; without a backslash none
    // is set.
    const size_t cut = exe.find_last_of(L'\\');
    HRESULT hr = (*link)->SetPath(exe.c_str());
    if (SUCCEEDED(hr) && cut != std::wstring::npos) hr = (*link)->SetWorkingDirectory(exe.substr(0, cut).c_str());
    if (SUCCEEDED(hr)) hr = (*link)->SetIconLocation(exe.c_str(), 0);
    if (FAILED(hr)) return std::unexpected(hr);
    const auto file = fileOf(link->get());
    if (!file) return std::unexpected(file.error());
    // Saved whole under the name: a shortcut to another copy is replaced.
    hr = (*file)->Save(JoinPath({folder, kSendToShortcutName}).c_str(), TRUE);
    if (FAILED(hr)) return std::unexpected(hr);
    return {};
}

std::expected<void, HRESULT> removeSendToShortcut(const std::wstring& folder) {
    const std::wstring path = JoinPath({folder, kSendToShortcutName});
    if (DeleteFileW(LongPath(path).c_str())) return {};
    const DWORD code = GetLastError();
    // A missing folder counts as removed too.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return {};
    return std::unexpected(HRESULT_FROM_WIN32(code));
}
