#include "uibuilder/msgbox.h"

void MsgBox(HWND owner, const std::wstring& text) {
    MessageBoxW(owner, text.c_str(), L"알림", MB_OK | MB_ICONINFORMATION);
}
