/*
 * Creates a push button that grows sideways only, and keeps the default frame in step with the
 * focus before passing messages on to Button.
 */
#include "toolkit/widgets/pushbutton.h"

#include "toolkit/core/form.h"

Result<std::shared_ptr<PushButton>> NewPushButton(Container* parent) {
    auto b = std::make_shared<PushButton>();
    if (MaybeError err = InitWidget(b.get(), parent, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0))
        return std::unexpected(*err);
    return b;
}

std::shared_ptr<LayoutItem> PushButton::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    const ::Size s = buttonSize(ctx->dpi);
    return std::make_shared<FixedLayoutItem>(GrowableHorz, s, s);
}

LRESULT PushButton::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    // The answer tells the dialog code that this is the default button, but only while it is both
    // the enter button and focused; otherwise Button answers.
    case WM_GETDLGCODE:
        if (enterButtonOf(this) == this && GetFocus() == hwnd)
            return DLGC_DEFPUSHBUTTON | DLGC_BUTTON;
        break;
    case WM_KILLFOCUS:
        // The default frame goes back to the dialog's default button.
        if (WidgetBase* defaultButton = enterButtonOf(this); defaultButton && defaultButton != this) {
            // TRUE makes both buttons repaint at once, so two default frames do not stay on
            // screen.
            SendMessageW(hwnd, BM_SETSTYLE, BS_PUSHBUTTON, TRUE);
            SendMessageW(defaultButton->Handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
        }
        break;
    default:
        break;
    }
    return Button::WndProc(hwnd, msg, wParam, lParam);
}
