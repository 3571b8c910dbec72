#include "toolkit/widgets/label.h"

#include <commctrl.h>

#include "toolkit/draw/metrics.h"

Result<std::shared_ptr<Label>> NewLabelWithStyle(Container* parent, DWORD style) {
    auto l = std::make_shared<Label>();
    if (MaybeError err = l->initStatic(parent, style)) return std::unexpected(*err);
    return l;
}

MaybeError StaticBase::initStatic(Container* parent, DWORD style) {
    if (MaybeError err = InitWidget(this, parent, staticWindowClass, WS_VISIBLE | (style & WS_BORDER), WS_EX_CONTROLPARENT))
        return err;
    auto inner = NewNativePart(this, L"static", WS_VISIBLE | WS_CLIPSIBLINGS | SS_NOTIFY, {}, 0);
    if (!inner) {
        Dispose();
        return Error(L"creating static failed", std::make_shared<Error>(inner.error()));
    }
    hwndStatic = (*inner)->Handle();
    SetFont(font);
    SetBackground(Brush::NullBrush());
    alignment = AlignHNearVCenter;
    return std::nullopt;
}

bool StaticBase::partWndProc(WindowBase*, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // The inner static answers hit tests itself and shows the tooltip.
    if (msg == WM_NCHITTEST) {
        result = HTCLIENT;
        return true;
    }
    if (msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) {
        MSG m{hwnd, msg, wParam, lParam, 0, {}};
        SendMessageW(sharedToolTip(), TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    return false;
}

void StaticBase::Dispose() {
    hwndStatic = nullptr;
    WidgetBase::Dispose();
}

MaybeError StaticBase::SetTextAlignment(Alignment2D a) {
    if (a > 9) return Error(L"invalid Alignment value");
    if (a == textAlignment) return std::nullopt;
    LONG_PTR style = GetWindowLongPtrW(hwndStatic, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_LEFT | SS_CENTER | SS_RIGHT);
    switch (horizontalPart(a)) {
    case AlignPart::Center:
        style |= SS_CENTER;
        break;
    case AlignPart::Far:
        style |= SS_RIGHT;
        break;
    default:
        break;
    }
    SetWindowLongPtrW(hwndStatic, GWL_STYLE, style);
    textAlignment = a;
    placeInnerStatic();
    InvalidateRect(hwndStatic, nullptr, TRUE);
    RequestLayout();
    return std::nullopt;
}

::Size StaticBase::textSize(int dpi) {
    const std::shared_ptr<::Font> f = Font();
    const std::wstring content = text();
    std::wstring key = std::to_wstring(dpi) + L"|" + (f ? f->Family() + L"|" + std::to_wstring(f->PointSize()) + L"|" +
                                                          std::to_wstring(f->Style())
                                                    : L"") + L"|" + content;
    if (auto it = calcTextSizeInfo2TextSize.find(key); it != calcTextSizeInfo2TextSize.end()) return it->second;
    const ::Size s = calculateTextSize(f, dpi, content);
    if (s.Width > 0 || s.Height > 0) calcTextSizeInfo2TextSize[key] = s;
    return s;
}

void StaticBase::placeInnerStatic() {
    if (!hwndStatic) return;
    const Rect client = ClientBoundsPixels();
    Rect r = client;
    const AlignPart v = verticalPart(textAlignment);
    if (v != AlignPart::Near) {
        const int h = std::min(client.Height, textSize(DPI()).Height);
        r.Height = h;
        r.Y = v == AlignPart::Center ? (client.Height - h) / 2 : client.Height - h;
    }
    MoveWindow(hwndStatic, r.X, r.Y, r.Width, r.Height, TRUE);
}

LRESULT StaticBase::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_WINDOWPOSCHANGED:
        if (!(reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_NOSIZE)) placeInnerStatic();
        break;
    case WM_CTLCOLORSTATIC: {
        HDC dc = reinterpret_cast<HDC>(wParam);
        ::SetTextColor(dc, textColor ? textColor : GetSysColor(COLOR_WINDOWTEXT));
        std::shared_ptr<Brush> brush = effectiveBackground();
        if (brush) {
            if (brush->kind() == Brush::Kind::Solid) SetBkColor(dc, brush->Color());
            return reinterpret_cast<LRESULT>(brush->Handle());
        }
        SetBkMode(dc, TRANSPARENT);
        return reinterpret_cast<LRESULT>(GetSysColorBrush(COLOR_BTNFACE));
    }
    default:
        break;
    }
    return WidgetBase::WndProc(hwnd, msg, wParam, lParam);
}

MaybeError Label::SetText(const std::wstring& value) {
    if (value == text()) return std::nullopt;
    if (MaybeError err = setText(value)) return err;
    SendMessageW(hwndStatic, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str()));
    placeInnerStatic();
    RequestLayout();
    textChangedPublisher.Publish();
    return std::nullopt;
}

std::shared_ptr<LayoutItem> Label::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    ::Size s = textSize(ctx->dpi);
    if (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_BORDER) {
        s.Width += ::IntFrom96DPI(2, ctx->dpi);
        s.Height += ::IntFrom96DPI(4, ctx->dpi);
    }
    if (horizontalPart(textAlignment) != AlignPart::Near) return std::make_shared<FixedLayoutItem>(GrowableHorz, s, s);
    if (ellipsisMode != EllipsisNone) return std::make_shared<FixedLayoutItem>(ShrinkableHorz, s, ::Size{0, s.Height});
    return std::make_shared<FixedLayoutItem>(0, s, s);
}

void Label::SetEllipsisMode(::EllipsisMode mode) {
    if (mode == ellipsisMode) return;
    LONG_PTR style = GetWindowLongPtrW(hwndStatic, GWL_STYLE) & ~static_cast<LONG_PTR>(SS_ELLIPSISMASK);
    SetWindowLongPtrW(hwndStatic, GWL_STYLE, style | mode);
    ellipsisMode = mode;
    InvalidateRect(hwndStatic, nullptr, TRUE);
    RequestLayout();
}
