/*
 * Runs a caller's paint function whenever the window has to draw itself, either straight onto the
 * target or through an off-screen buffer. WndProc() chooses the device context and the area, and
 * paintInto() prepares the context and calls the function. The outcome of each attempt is kept in
 * lastPaintError, which a successful paint clears.
 */
#include "toolkit/widgets/customwidget.h"

#include "toolkit/draw/dc.h"

MaybeError initCustomWidget(CustomWidget* widget, Container* parent, DWORD style, CustomWidget::PaintPixelsFunc paint) {
    // The window is created visible and may be asked to paint at once, so the function is stored
    // first.
    widget->paintPixels = std::move(paint);
    return InitWidget(widget, parent, customWidgetWindowClass, style | WS_VISIBLE, 0);
}

std::shared_ptr<LayoutItem> CustomWidget::CreateLayoutItem(const std::shared_ptr<LayoutContext>&) {
    return std::make_shared<GreedyLayoutItem>();
}

MaybeError CustomWidget::paintInto(HDC dc, RECT update) {
    if (!paintPixels) return Error(L"paint(Pixels) func is nil");
    if (!SetBkMode(dc, TRANSPARENT)) return Error(L"SetBkMode failed");
    const int mode = SetStretchBltMode(dc, HALFTONE);
    if (mode == 0 || mode == ERROR_INVALID_PARAMETER) return Error(L"SetStretchBltMode failed");
    // Windows requires the brush origin to be set again after HALFTONE is chosen, or brushes can
    // come out misaligned.
    if (!SetBrushOrgEx(dc, 0, 0, nullptr)) return Error(L"SetBrushOrgEx failed");
    if (paintMode != PaintBuffered) {
        if (MaybeError err = paintPixels(dc, update)) return Error(L"paint failed", std::make_shared<Error>(*err));
        return std::nullopt;
    }
    RECT client;
    GetClientRect(hWnd, &client);
    BufferDC buffer(dc, client.right, client.bottom);
    if (!buffer) return Error(L"double buffer failed");
    if (MaybeError err = paintPixels(buffer.get(), update)) return Error(L"paint failed", std::make_shared<Error>(*err));
    if (!buffer.present()) return lastError(L"BitBlt");
    return std::nullopt;
}

LRESULT CustomWidget::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        if (!paintPixels) {
            lastPaintError = Error(L"paint(Pixels) func is nil");
            break;
        }
        // Here wParam carries the caller's device context; no update region comes with it, so the
        // whole client area is painted.
        if (msg == WM_PRINTCLIENT || wParam != 0) {
            RECT client;
            GetClientRect(hwnd, &client);
            lastPaintError = paintInto(reinterpret_cast<HDC>(wParam), client);
            if (lastPaintError) break;
            return 0;
        }
        PaintDC dc(hwnd);
        if (!dc.get()) {
            lastPaintError = Error(L"BeginPaint failed");
            break;
        }
        lastPaintError = paintInto(dc.get(), dc.updateRect());
        // BeginPaint has already validated the region, so a failed paint is only recorded and not
        // passed on.
        return 0;
    }
    case WM_ERASEBKGND:
        // Returning 1 reports the background as erased, which avoids flicker before the paint
        // function draws.
        if (paintMode != PaintNormal) return 1;
        break;
    case WM_WINDOWPOSCHANGED:
        if (!(reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_NOSIZE) && invalidatesOnResize) Invalidate();
        break;
    default:
        break;
    }
    return WidgetBase::WndProc(hwnd, msg, wParam, lParam);
}
