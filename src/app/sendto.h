#pragma once
// The program's entry in Explorer's "Send to" menu: a shortcut named
// TiRVO.lnk to the running executable in the user's Send To folder. Explorer
// starts the shortcut's target once with every selected file and folder on
// its command line. Nothing else in the system is changed.

#include <windows.h>

#include <expected>
#include <string>

inline constexpr wchar_t kSendToShortcutName[] = L"TiRVO.lnk";

// The user's Send To folder, or empty when the system names none.
std::wstring sendToFolder();

// The target of the shortcut at path, read through the shell; empty when
// there is none or it cannot be read. Needs COM on the calling thread.
std::wstring shortcutTarget(const std::wstring& path);

// True when the folder's TiRVO.lnk points at exe (compared as the file
// system compares paths); a shortcut to another copy of the program is not
// ours.
bool hasSendToShortcut(const std::wstring& folder, const std::wstring& exe);

// Writes the folder's TiRVO.lnk pointing at exe, replacing what is there;
// the shell's error when it could not.
std::expected<void, HRESULT> addSendToShortcut(const std::wstring& folder, const std::wstring& exe);

// Deletes the folder's TiRVO.lnk; one that is not there is no failure.
std::expected<void, HRESULT> removeSendToShortcut(const std::wstring& folder);
