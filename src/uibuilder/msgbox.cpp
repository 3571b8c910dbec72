/*
 * Shows the program's messages and questions as Win32 message boxes, passing a null window handle
 * when there is no owner and turning the pressed button into an Answer or a bool.
 */
#include "uibuilder/msgbox.h"

#include "toolkit/core/form.h"

void MsgBox(HWND owner, const std::wstring& text) { MessageBoxW(owner, text.c_str(), L"알림", MB_OK | MB_SETFOREGROUND); }

void MsgBox(const std::wstring& text, MainWindow* owner) { MsgBox(owner ? owner->Handle() : nullptr, text); }

Answer AskBox(const std::wstring& text, MainWindow* owner) {
    switch (MessageBoxW(owner ? owner->Handle() : nullptr, text.c_str(), L"알림",
                        MB_YESNOCANCEL | MB_ICONQUESTION | MB_DEFBUTTON2 | MB_SETFOREGROUND)) {
        case IDYES: return Answer::Yes;
        case IDNO: return Answer::No;
        // Esc and the close box arrive as IDCANCEL, and a box that could not be shown returns 0;
        // both end here.
        default: return Answer::Cancel;
    }
}

bool AskYesNo(const std::wstring& text, MainWindow* owner) {
    return MessageBoxW(owner ? owner->Handle() : nullptr, text.c_str(), L"알림",
                       MB_YESNO | MB_ICONINFORMATION | MB_SETFOREGROUND) == IDYES;
}
