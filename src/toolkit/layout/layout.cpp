/*
 * Keeps the settings of box and flow layouts and creates the empty items a pass computes on. A
 * setter returns early for an unchanged value, otherwise checks and stores it and asks the
 * container for a new pass. Margins and spacing exist in 96-dpi units and in pixels, and
 * updateMargins has to follow a change of either or of the container. Stretch factors are keyed by
 * window handle, so finding a widget's entry takes a container.
 */
#include "toolkit/layout/layout.h"


void LayoutBase::SetContainer(LayoutHost* c) {
    if (c == container) return;
    if (container) {
        LayoutHost* old = container;
        // Cleared before the host is told, so that a host calling SetContainer(nullptr) in return
        // stops at the first test.
        container = nullptr;
        // A host refuses only to give up a layout it keeps for itself.
        if (old->Layout().get() == this) std::ignore = old->SetLayout(nullptr);
    }
    // Stored before SetLayout for the same reason: a nested call with the same host ends at once.
    // The layout must already be owned by a shared_ptr, or shared_from_this throws.
    container = c;
    if (c && c->Layout().get() != this) logFailure(c->SetLayout(shared_from_this()),
                                                   L"giving the layout to its container");
    updateMargins();
    requestContainerLayout();
}

void LayoutBase::updateMargins() {
    const int dpi = container ? container->hostDPI() : 96;
    margins = MarginsFrom96DPI(margins96dpi, dpi);
    spacing = IntFrom96DPI(spacing96dpi, dpi);
}

void LayoutBase::requestContainerLayout() {
    if (container) container->hostRequestLayout();
}

MaybeError LayoutBase::SetMargins(::Margins m) {
    if (m == margins96dpi) return std::nullopt;
    if (m.HNear < 0 || m.VNear < 0 || m.HFar < 0 || m.VFar < 0) return Error(L"margins must be positive");
    margins96dpi = m;
    updateMargins();
    requestContainerLayout();
    return std::nullopt;
}

MaybeError LayoutBase::SetSpacing(int n) {
    if (n == spacing96dpi) return std::nullopt;
    if (n < 0) return Error(L"spacing cannot be negative");
    spacing96dpi = n;
    updateMargins();
    requestContainerLayout();
    return std::nullopt;
}

MaybeError LayoutBase::SetAlignment(Alignment2D a) {
    if (a == alignment) return std::nullopt;
    // The type is unsigned, so the upper bound is the whole check.
    if (a > 9) return Error(L"invalid Alignment value");
    alignment = a;
    requestContainerLayout();
    return std::nullopt;
}

int LayoutBase::factorOfHandle(const std::map<HWND, int>& factors, HWND child) {
    auto it = factors.find(child);
    return it == factors.end() ? 1 : it->second;
}

// A widget without a container, a handle or an entry weighs 1.
int LayoutBase::stretchFactorIn(const std::map<HWND, int>& factors, const LayoutChild* widget) const {
    HWND child = container ? container->childHandle(widget) : nullptr;
    return child ? factorOfHandle(factors, child) : 1;
}

MaybeError LayoutBase::setStretchFactorIn(std::map<HWND, int>& factors, const LayoutChild* widget, int factor) {
    // Compared before the other checks, so asking for 1 where no entry exists counts as unchanged
    // and succeeds even without a container.
    if (factor == stretchFactorIn(factors, widget)) return std::nullopt;
    if (!container) return Error(L"container required");
    HWND child = container->childHandle(widget);
    if (!child) return Error(L"unknown widget");
    if (factor < 1) return Error(L"factor must be >= 1");
    factors[child] = factor;
    requestContainerLayout();
    return std::nullopt;
}

MaybeError BoxLayout::SetOrientation(::Orientation o) {
    if (o == orientation) return std::nullopt;
    if (o != Horizontal && o != Vertical) return Error(L"invalid Orientation value");
    orientation = o;
    requestContainerLayout();
    return std::nullopt;
}

// Margins, spacing and alignment stay at the item's defaults here; whoever builds the tree has to
// fill them in.
std::shared_ptr<ContainerLayoutItem> BoxLayout::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    auto item = std::make_shared<BoxLayoutItem>();
    item->ctx = ctx;
    item->orientation = orientation;
    return item;
}

std::shared_ptr<ContainerLayoutItem> FlowLayout::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    auto item = std::make_shared<FlowLayoutItem>();
    item->ctx = ctx;
    return item;
}

std::shared_ptr<BoxLayout> NewHBoxLayout() { return std::make_shared<BoxLayout>(Horizontal); }
std::shared_ptr<BoxLayout> standbyLayout() {
    auto layout = NewHBoxLayout();
    // Written to the field directly, so the pixel spacing stays 0 until updateMargins runs, which
    // SetContainer sees to.
    layout->spacing96dpi = 6;
    return layout;
}

std::shared_ptr<BoxLayout> NewVBoxLayout() { return std::make_shared<BoxLayout>(Vertical); }
std::shared_ptr<FlowLayout> NewFlowLayout() { return std::make_shared<FlowLayout>(); }
