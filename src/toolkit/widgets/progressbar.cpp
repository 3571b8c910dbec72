/*
 * Creates the Windows progress control, turns its marquee style on and off, and tells the layout
 * that the bar takes spare width at a fixed height.
 */
#include "toolkit/widgets/progressbar.h"

#include "toolkit/draw/metrics.h"

Result<std::shared_ptr<ProgressBar>> NewProgressBar(Container* parent) {
    auto pb = std::make_shared<ProgressBar>();
    if (MaybeError err = InitWidget(pb.get(), parent, PROGRESS_CLASSW, WS_VISIBLE, 0)) return std::unexpected(*err);
    return pb;
}

MaybeError ProgressBar::SetMarqueeMode(bool marquee) {
    LONG_PTR style = GetWindowLongPtrW(hWnd, GWL_STYLE);
    style = marquee ? (style | PBS_MARQUEE) : (style & ~static_cast<LONG_PTR>(PBS_MARQUEE));
    // SetWindowLongPtrW returns the former style, so 0 alone does not mean failure; clearing the
    // last error first is what lets the next test tell the two apart.
    SetLastError(0);
    if (SetWindowLongPtrW(hWnd, GWL_STYLE, style) == 0 && GetLastError() != 0) return lastError(L"SetWindowLongPtr");
    SendMessageW(hWnd, PBM_SETMARQUEE, marquee, 0);
    return std::nullopt;
}

std::shared_ptr<LayoutItem> ProgressBar::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    return std::make_shared<FixedLayoutItem>(ShrinkableHorz | GrowableHorz | GreedyHorz,
                                             dialogUnitsToPixels(Font(), ctx->dpi, {50, 14}),
                                             dialogUnitsToPixels(Font(), ctx->dpi, {10, 14}));
}
