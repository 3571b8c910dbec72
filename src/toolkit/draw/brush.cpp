/*
 * Makes brushes that record whether they must delete their GDI handle, and keeps the shared ones
 * in statics.
 */
#include "toolkit/draw/brush.h"

namespace {
std::shared_ptr<Brush> theNullBrush;
std::shared_ptr<Brush> theBtnFaceBrush;
std::shared_ptr<Brush> theSplitterBrush;
}  // namespace

std::shared_ptr<Brush> Brush::NullBrush() {
    if (!theNullBrush)
        theNullBrush = std::make_shared<Brush>(Kind::Null, static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)), 0, false);
    return theNullBrush;
}

std::shared_ptr<Brush> Brush::SystemColor(int sysColor) {
    // The system owns this handle, so the destructor must not delete it.
    return std::make_shared<Brush>(Kind::SystemColor, GetSysColorBrush(sysColor), GetSysColor(sysColor), false);
}

std::shared_ptr<Brush> Brush::NewSolidColor(COLORREF color) {
    return std::make_shared<Brush>(Kind::Solid, CreateSolidBrush(color), color, true);
}

void initSharedBrushes() {
    Brush::NullBrush();
    theBtnFaceBrush = Brush::SystemColor(COLOR_BTNFACE);
    // Fixes the shadow colour as it is now; later system colour changes don't reach this brush.
    theSplitterBrush = Brush::NewSolidColor(GetSysColor(COLOR_BTNSHADOW));
}

// Empty until initSharedBrushes has run.
std::shared_ptr<Brush> splitterBrush() { return theSplitterBrush; }
