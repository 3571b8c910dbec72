/*
 * Declares a widget whose look comes entirely from a supplied function, with settings for erasing,
 * buffering and repainting after a resize.
 */
#pragma once
// Widgets that paint themselves.

#include <functional>

#include "toolkit/core/container.h"

// Both modes other than PaintNormal suppress background erasing, so their paint function has to
// cover the whole update area.
enum PaintMode { PaintNormal = 0, PaintNoErase = 1, PaintBuffered = 2 };

class CustomWidget : public WidgetBase {
public:
    using PaintPixelsFunc = std::function<MaybeError(HDC dc, RECT updateBounds)>;

    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    PaintPixelsFunc paintPixels;
    bool invalidatesOnResize = false;
    PaintMode paintMode = PaintNormal;
    // The last painting error, for diagnostics.
    MaybeError lastPaintError;

private:
    MaybeError paintInto(HDC dc, RECT update);
};

MaybeError initCustomWidget(CustomWidget* widget, Container* parent, DWORD style, CustomWidget::PaintPixelsFunc paint);
