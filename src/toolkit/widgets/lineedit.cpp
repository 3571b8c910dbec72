#include "toolkit/widgets/lineedit.h"

#include <commctrl.h>

#include <algorithm>

#include "toolkit/core/form.h"
#include "toolkit/draw/metrics.h"

namespace {
constexpr UINT_PTR selectAllTimer = 1;
}

Result<std::shared_ptr<LineEdit>> NewLineEdit(Container* parent) {
    auto le = std::make_shared<LineEdit>();
    if (MaybeError err = InitWidget(le.get(), parent, L"EDIT", WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL,
                                    WS_EX_CLIENTEDGE))
        return std::unexpected(*err);
    return le;
}

MaybeError LineEdit::initKind() {
    if (MaybeError err = WidgetBase::initKind()) return err;
    MustRegisterProperty(L"ReadOnly", newBoolProperty([this] { return ReadOnly(); },
                                                      [this](bool v) { return SetReadOnly(v); }, &ReadOnlyChanged()));
    MustRegisterProperty(L"Text", newStringProperty(
                                 [this] { return Text(); }, [this](const std::wstring& s) { return SetText(s); }, &TextChanged()));
    return std::nullopt;
}

MaybeError LineEdit::SetReadOnly(bool readOnly) {
    const bool was = ReadOnly();
    if (!SendMessageW(hWnd, EM_SETREADONLY, readOnly, 0)) return Error(L"SendMessage(EM_SETREADONLY)");
    if (was != readOnly) invalidateBorderInParent();
    readOnlyChangedPublisher.Publish();
    return std::nullopt;
}

MaybeError LineEdit::SetCueBanner(const std::wstring& cue) {
    if (!SendMessageW(hWnd, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(cue.c_str())))
        return Error(L"EM_SETCUEBANNER failed");
    return std::nullopt;
}

int LineEdit::measureCharWidth(int dpi) {
    std::shared_ptr<::Font> f = Font();
    if (f != charWidthFont) {
        const int w = textWidth(f, dpi, L"M");
        charWidth = w > 0 ? w : 8;
        charWidthFont = f;
    }
    return charWidth;
}

std::shared_ptr<LayoutItem> LineEdit::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    const int cw = measureCharWidth(ctx->dpi);
    const int limit = MaxLength();
    const int height = dialogUnitsToPixels(Font(), ctx->dpi, {0, 12}).Height;
    const ::LayoutFlags flags = limit < 30 ? (ShrinkableHorz | GrowableHorz) : (ShrinkableHorz | GrowableHorz | GreedyHorz);
    return std::make_shared<FixedLayoutItem>(flags, ::Size{cw * (std::min(29, limit) + 1), height},
                                             ::Size{cw * 2, height});
}

void LineEdit::selectAllSoon() { SetTimer(hWnd, selectAllTimer, 1, nullptr); }

LRESULT LineEdit::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_GETDLGCODE:
        if (!enterButtonOf(this) && wParam == VK_RETURN) return DLGC_WANTALLKEYS;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_RETURN) {
            editingFinishedPublisher.Publish();
        } else if (wParam == kKeyA && GetKeyState(VK_CONTROL) < 0) {
            SendMessageW(hwnd, EM_SETSEL, 0, -1);
        }
        break;
    case WM_KILLFOCUS:
        editingFinishedPublisher.Publish();
        break;
    case WM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE) textChangedPublisher.Publish();
        return 0;
    case WM_TIMER:
        if (wParam == selectAllTimer) {
            KillTimer(hwnd, selectAllTimer);
            if (GetFocus() == hwnd) SendMessageW(hwnd, EM_SETSEL, 0, -1);
            return 0;
        }
        break;
    default:
        break;
    }
    return WidgetBase::WndProc(hwnd, msg, wParam, lParam);
}
