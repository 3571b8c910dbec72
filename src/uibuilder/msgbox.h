#pragma once

#include <windows.h>

#include <string>

// The program's message box, titled "알림". Without an owner it is modal to
// nothing, so the program's windows stay usable while it is open.
void MsgBox(HWND owner, const std::wstring& text);
