#pragma once

#include <windows.h>

#include <string>

class MainWindow;

// The program's message box, titled "알림", with one OK button and no icon.
// Without an owner it is modal to nothing, so the program's windows stay
// usable while it is open.
void MsgBox(HWND owner, const std::wstring& text);
void MsgBox(const std::wstring& text, MainWindow* owner = nullptr);

enum class Answer { Yes, No, Cancel };

// A question in the program's box, titled "알림", with the buttons 예, 아니요
// and 취소 (아니요 the default); closing it answers Cancel.
Answer AskBox(const std::wstring& text, MainWindow* owner);

// A yes-or-no question in the program's box, titled "알림"; true for 예.
bool AskYesNo(const std::wstring& text, MainWindow* owner);
