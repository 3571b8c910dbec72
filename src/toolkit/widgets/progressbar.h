/*
 * Keeps no state of its own: range, position and marquee style live in the Windows control, and
 * the accessors ask or tell it by message, so the window must exist first.
 */
#pragma once

#include <windows.h>

#include <commctrl.h>

#include "toolkit/core/container.h"

class ProgressBar : public WidgetBase {
public:
    /* TRUE asks the control for its low limit, FALSE, as in MaxValue, for the high one. */
    int MinValue() const { return static_cast<int>(SendMessageW(hWnd, PBM_GETRANGE, TRUE, 0)); }
    int MaxValue() const { return static_cast<int>(SendMessageW(hWnd, PBM_GETRANGE, FALSE, 0)); }
    void SetRange(int min, int max) { SendMessageW(hWnd, PBM_SETRANGE32, static_cast<WPARAM>(min), max); }
    int Value() const { return static_cast<int>(SendMessageW(hWnd, PBM_GETPOS, 0, 0)); }
    void SetValue(int v) { SendMessageW(hWnd, PBM_SETPOS, static_cast<WPARAM>(v), 0); }
    bool MarqueeMode() const { return (GetWindowLongPtrW(hWnd, GWL_STYLE) & PBS_MARQUEE) != 0; }
    MaybeError SetMarqueeMode(bool marquee);

    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
};

Result<std::shared_ptr<ProgressBar>> NewProgressBar(Container* parent);
