/*
 * Lays out panes side by side or stacked, with a draggable handle between neighbours; children
 * alternate pane, handle, pane. Each pane has a record of its size, growth and stretch factor,
 * keyed by window and guarded by recordsMutex. Changes to panes set resetNeeded or edit a record
 * and then request a layout. CreateLayoutItem hands the records to a layout item, whose
 * PerformLayout turns them into pixels and writes the sizes back. Dragging moves only the handle
 * window; releasing the button records the two new pane sizes and requests the layout.
 */
#include "toolkit/widgets/splitter.h"

#include "toolkit/draw/dc.h"

#include <algorithm>
#include <cmath>

#include "toolkit/core/itemtree.h"

namespace {

// The main axis is the one the panes are lined up on: width for Horizontal, height for Vertical.
int mainOf(Size s, Orientation o) { return o == Horizontal ? s.Width : s.Height; }
int crossOf(Size s, Orientation o) { return o == Horizontal ? s.Height : s.Width; }

// Has a set thickness on the main axis and stretches greedily across it.
class SplitterHandleLayoutItem : public LayoutItem {
public:
    SplitterHandleLayoutItem(Orientation o, int width) : orientation(o), width(width) {}
    LayoutFlags Flags() const override {
        return orientation == Horizontal ? (ShrinkableVert | GrowableVert | GreedyVert)
                                         : (ShrinkableHorz | GrowableHorz | GreedyHorz);
    }
    bool IsMinSizer() const override { return true; }
    Size MinSize() override { return orientation == Horizontal ? Size{width, 0} : Size{0, width}; }
    bool IsIdealSizer() const override { return true; }
    Size IdealSize() override { return MinSize(); }
    bool IsSplitterHandle() const override { return true; }

    Orientation orientation;
    int width;
};

// Computes pane sizes in up to three steps: reset() seeds them when asked to, PerformLayout fits
// them to each child's flags, then it hands out the remaining difference pixel by pixel.
class SplitterContainerLayoutItem : public ContainerLayoutItem {
public:
    LayoutFlags Flags() const override { return boxFlagsOf(children); }
    bool IsMinSizer() const override { return true; }
    Size MinSize() override { return MinSizeForSize(geometry.ClientSize); }
    bool IsIdealSizer() const override { return true; }
    Size IdealSize() override { return MinSizeForSize(geometry.ClientSize); }
    int HeightForWidth(int w) override { return MinSizeForSize({w, geometry.ClientSize.Height}).Height; }

    // Ignores its argument: minimum sizes add up along the main axis, and the largest one counts
    // across it.
    Size MinSizeForSize(Size) override {
        const int dpi = ctx ? ctx->dpi : 96;
        const Margins m = MarginsFrom96DPI(margins96dpi, dpi);
        const bool horz = orientation == Horizontal;
        int main = horz ? m.HNear + m.HFar : m.VNear + m.VFar;
        int cross = 0;
        // The mutex is not recursive, so code that already holds it must not call this method;
        // record() takes no lock and relies on its caller.
        std::lock_guard lock(*recordsMutex);
        for (auto& child : children) {
            if (!child->visible) continue;
            Size min = MinSizeEffectiveForChild(child.get());
            // While some other pane can give way, a fixed pane needs its whole recorded size on
            // the main axis, and it asks for nothing across.
            if (auto rec = record(child.get()); rec && anyNonFixed && rec->fixed) {
                min = horz ? Size{rec->size, 0} : Size{0, rec->size};
            }
            main += mainOf(min, orientation);
            cross = std::max(cross, crossOf(min, orientation));
        }
        cross += horz ? m.VNear + m.VFar : m.HNear + m.HFar;
        return horz ? Size{main, cross} : Size{cross, main};
    }

    std::vector<LayoutResultItem> PerformLayout() override {
        std::lock_guard lock(*recordsMutex);
        const int dpi = ctx ? ctx->dpi : 96;
        const Margins m = MarginsFrom96DPI(margins96dpi, dpi);
        const bool horz = orientation == Horizontal;
        const int hw = IntFrom96DPI(handleWidth96dpi, dpi);
        const Size client = geometry.ClientSize;
        // Must come before the sizes are read, because it seeds the records and may hide or show
        // handles.
        if (resetNeeded) reset();
        // What is left for panes: a client width of 405 without margins and with one 5 pixel
        // handle gives 400.
        const int mainSpace = mainOf(client, orientation) - (horz ? m.HNear + m.HFar : m.VNear + m.VFar) -
                              spaceUnavailableToRegularItems;
        const int crossExtent = crossOf(client, orientation) - (horz ? m.VNear + m.VFar : m.HNear + m.HFar);

        struct WidgetItem {
            SplitterLayoutItem* item;
            size_t index;
            int min, max;
        };
        // Indexed like children; hidden ones stay 0.
        std::vector<int> sizes(children.size(), 0);
        std::vector<WidgetItem> fixups;
        int sum = 0;
        for (size_t i = 0; i < children.size(); ++i) {
            LayoutItem* child = children[i].get();
            if (!child->visible) continue;
            if (child->IsSplitterHandle()) {
                sizes[i] = hw;
                continue;
            }
            auto rec = record(child);
            if (!rec) continue;
            int s = rec->size;
            const LayoutFlags flags = child->Flags();
            int min = mainOf(MinSizeEffectiveForChild(child), orientation);
            int max = mainOf(child->geometry.MaxSize, orientation);
            int pref;
            // Height for width only makes sense when panes are stacked, because then the width is
            // already known.
            if (!horz && child->HasHeightForWidth()) pref = child->HeightForWidth(crossExtent);
            else if (child->IsIdealSizer()) pref = mainOf(child->IdealSize(), orientation);
            else pref = mainOf(MinSizeEffectiveForChild(child), orientation);
            // A pane that may not shrink is raised to its preferred size, and its minimum is
            // raised to the result, so the loop below cannot take pixels from it. With size 60 and
            // preferred size 80, both become 80 unless the minimum was higher already.
            if (!(flags & (horz ? ShrinkableHorz : ShrinkableVert))) {
                s = std::max(s, pref);
                min = std::max(min, s);
            }
            if (!(flags & (horz ? GrowableHorz : GrowableVert))) {
                s = std::min(s, pref);
                if (max > 0) max = std::min(max, s);
            }
            rec->size = s;
            sizes[i] = s;
            sum += s;
            // Fixed panes stay out of the distribution as long as a pane that is not fixed can
            // absorb the difference; when all are fixed, all take part.
            if (!(anyNonFixed && rec->fixed)) fixups.push_back({rec.get(), i, min, max});
        }
        // Positive when there is room to hand out, negative when pixels must be taken back; the
        // sign stays the same until the loop ends.
        int diff = mainSpace - sum;
        while (diff != 0 && children.size() > 1) {
            const int step = diff > 0 ? 1 : -1;
            WidgetItem* chosen = nullptr;
            double best = 0;
            for (auto& f : fixups) {
                if (f.item->keepSize) continue;
                const int s = sizes[f.index];
                // A maximum of 0 means no upper limit.
                const bool can = step < 0 ? f.min < s : (f.max == 0 || s < f.max);
                if (!can) continue;
                // Growth per unit of stretch decides who is next: the lowest ratio gains a pixel,
                // the highest loses one, and a tie goes to the earlier pane. With factors 1 and 2,
                // no growth yet and 6 pixels to give, the turns go first, second, second, first,
                // second, second, which makes 2 and 4.
                const double ratio = static_cast<double>(f.item->growth) / std::max(1, f.item->stretchFactor);
                if (!chosen || (step < 0 ? ratio > best : ratio < best)) {
                    chosen = &f;
                    best = ratio;
                }
            }
            // No pane can move any further, so the rest of the difference stays undistributed
            // instead of looping forever.
            if (!chosen) break;
            sizes[chosen->index] += step;
            // Size and growth go back into the shared record, so the next pass continues from here
            // and many small resizes still add up to the stretch proportions.
            chosen->item->size += step;
            chosen->item->growth += step;
            diff -= step;
        }
        std::vector<LayoutResultItem> out;
        int p = horz ? m.HNear : m.VNear;
        const int crossStart = horz ? m.VNear : m.HNear;
        for (size_t i = 0; i < children.size(); ++i) {
            LayoutItem* child = children[i].get();
            if (!child->visible) continue;
            const Rect r = horz ? Rect{p, crossStart, sizes[i], crossExtent} : Rect{crossStart, p, crossExtent, sizes[i]};
            out.push_back({child, r});
            p += sizes[i];
        }
        return out;
    }

    // Null for a child without a record. The caller holds recordsMutex.
    std::shared_ptr<SplitterLayoutItem> record(LayoutItem* child) const {
        auto it = hwnd2Item.find(child->handle);
        return it == hwnd2Item.end() ? nullptr : it->second;
    }

    Orientation orientation = Horizontal;
    std::map<HWND, std::shared_ptr<SplitterLayoutItem>> hwnd2Item;
    int spaceUnavailableToRegularItems = 0;
    int handleWidth96dpi = 5;
    bool anyNonFixed = false;
    bool resetNeeded = false;
    std::shared_ptr<std::mutex> recordsMutex;

private:
    // Seeds the size of each visible pane anew and clears its growth. PerformLayout calls it with
    // recordsMutex held.
    void reset() {
        // A pane whose visibility changed takes its neighbouring handle along.
        for (size_t i = 0; i < children.size(); ++i) {
            LayoutItem* child = children[i].get();
            if (child->IsSplitterHandle()) continue;
            auto rec = record(child);
            if (!rec || child->visible == rec->wasVisible) continue;
            rec->wasVisible = child->visible;
            // The handle before the pane goes with it; the first pane has none before it and takes
            // the one after. Panes 0 and 2 of three children both map to handle 1.
            const size_t h = i > 0 ? i - 1 : i + 1;
            if (h < children.size() && children[h]->IsSplitterHandle()) children[h]->visible = child->visible;
        }
        int S = 0;
        int total = 0;
        for (auto& child : children) {
            if (!child->visible || child->IsSplitterHandle()) continue;
            S += mainOf(MinSizeEffectiveForChild(child.get()), orientation);
            // This map is the layout item's own copy, so a record created here is not added to the
            // splitter's map.
            auto& rec = hwnd2Item[child->handle];
            if (!rec) rec = std::make_shared<SplitterLayoutItem>();
            total += std::max(1, rec->stretchFactor);
        }
        const int available = mainOf(geometry.ClientSize, orientation) - spaceUnavailableToRegularItems;
        for (auto& child : children) {
            if (!child->visible || child->IsSplitterHandle()) continue;
            auto rec = record(child.get());
            const int min = mainOf(MinSizeEffectiveForChild(child.get()), orientation);
            rec->growth = 0;
            rec->keepSize = false;
            // An explicit size from a drag or SetPaneSizes wins. Otherwise the pane gets its share
            // by stretch factor: factors 1 and 3 in 400 pixels give 100 and 300. Fractions are cut
            // off, and the distribution loop hands out what that leaves.
            rec->size = rec->oldExplicitSize > 0
                            ? rec->oldExplicitSize
                            : static_cast<int>(static_cast<double>(std::max(1, rec->stretchFactor)) / total * available);
            // Raised to the minimum only when the minimums of all visible panes fit together; in a
            // smaller window panes keep their shares below it.
            if (available >= S && rec->size < min) rec->size = min;
            const bool growable = child->Flags() & (orientation == Horizontal ? GrowableHorz : GrowableVert);
            // A pane that cannot grow is pinned to its minimum, and keepSize takes it out of the
            // distribution loop.
            if (rec->size >= min && !growable) {
                rec->size = min;
                rec->keepSize = true;
            }
        }
    }
};

}  // namespace

MaybeError SplitterLayout::SetOrientation(::Orientation o) {
    if (o != Horizontal && o != Vertical) return Error(L"invalid Orientation value");
    if (o == orientation) return std::nullopt;
    orientation = o;
    requestContainerLayout();
    return std::nullopt;
}

// An absent record or a factor never set, stored as 0, reads as 1.
int SplitterLayout::StretchFactor(WidgetBase* widget) {
    std::lock_guard lock(*recordsMutex);
    auto it = hwnd2Item.find(widget->Handle());
    if (it == hwnd2Item.end() || it->second->stretchFactor == 0) return 1;
    return it->second->stretchFactor;
}

MaybeError SplitterLayout::SetStretchFactor(WidgetBase* widget, int factor) {
    // Done before taking the lock, because StretchFactor locks the same mutex. An unchanged factor
    // succeeds even without a container.
    if (factor == StretchFactor(widget)) return std::nullopt;
    if (!container) return Error(L"container required");
    if (factor < 1) return Error(L"factor must be >= 1");
    {
        // The lock ends with this block, before the layout request, because CreateLayoutItem takes
        // it too.
        std::lock_guard lock(*recordsMutex);
        auto& rec = hwnd2Item[widget->Handle()];
        if (!rec) rec = std::make_shared<SplitterLayoutItem>();
        rec->stretchFactor = factor;
        resetNeeded = true;
    }
    requestContainerLayout();
    return std::nullopt;
}

// Takes a snapshot of the splitter's state for one layout pass, with the space of the visible
// handles already worked out.
std::shared_ptr<ContainerLayoutItem> SplitterLayout::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    auto item = std::make_shared<SplitterContainerLayoutItem>();
    item->ctx = ctx;
    item->orientation = orientation;
    item->recordsMutex = recordsMutex;
    auto* splitter = dynamic_cast<Splitter*>(container);
    const int dpi = ctx->dpi;
    std::lock_guard lock(*recordsMutex);
    // Copies the map but shares the records: sizes written by the layout reach the splitter, while
    // entries added or erased on one side stay unknown to the other.
    item->hwnd2Item = hwnd2Item;
    item->resetNeeded = resetNeeded;
    if (splitter) {
        item->handleWidth96dpi = splitter->handleWidth;
        int handles = 0;
        for (auto& child : splitter->Children().items)
            if (dynamic_cast<SplitterHandle*>(child.get()) && child->Visible()) ++handles;
        // Scaled as one sum and then rounded: two handles of width 5 at 144 dpi take 15 pixels.
        item->spaceUnavailableToRegularItems =
            static_cast<int>(std::lround(handles * splitter->handleWidth * static_cast<double>(dpi) / 96.0));
        for (auto& child : splitter->Children().items) {
            if (dynamic_cast<SplitterHandle*>(child.get()) || !child->Visible()) continue;
            auto it = hwnd2Item.find(child->Handle());
            // A pane without a record counts as not fixed. Hidden panes are passed over above,
            // since they cannot absorb any space.
            if (it == hwnd2Item.end() || !it->second->fixed) item->anyNonFixed = true;
        }
    }
    return item;
}

std::shared_ptr<LayoutItem> SplitterHandle::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    auto* splitter = dynamic_cast<Splitter*>(parent);
    // A handle outside a splitter gets no thickness.
    const int width = splitter ? ::IntFrom96DPI(splitter->handleWidth, ctx->dpi) : 0;
    return std::make_shared<SplitterHandleLayoutItem>(splitter ? splitter->Orientation() : Horizontal, width);
}

LRESULT SplitterHandle::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // A handle has a visible brush only while it is dragged, from onHandleMouseDown to
    // onHandleMouseUp.
    const bool idle = !background || background->kind() == Brush::Kind::Null;
    switch (msg) {
    case WM_PAINT:
        if (idle) {
            // Validated without drawing: the idle handle shows the parent.
            PaintDC validate(hwnd);
            return 0;
        }
        break;
    case WM_ERASEBKGND:
        // Claiming the background as erased leaves the parent's pixels in place.
        if (idle) return 1;
        {
            RECT r;
            GetClientRect(hwnd, &r);
            FillRect(reinterpret_cast<HDC>(wParam), &r, background->Handle());
            return 1;
        }
    default:
        break;
    }
    return WidgetBase::WndProc(hwnd, msg, wParam, lParam);
}

Result<std::shared_ptr<Splitter>> newSplitter(Container* parent, Orientation orientation) {
    auto s = std::make_shared<Splitter>();
    s->layoutImpl = std::make_shared<SplitterLayout>(Horizontal);
    // Goes straight to the base class, because Splitter::SetLayout refuses any layout.
    logFailure(s->ContainerBase::SetLayout(s->layoutImpl), L"giving the splitter its layout");
    if (MaybeError err = InitWidget(s.get(), parent, splitterWindowClass, WS_VISIBLE, WS_EX_CONTROLPARENT))
        return std::unexpected(*err);
    s->SetBackground(Brush::NullBrush());
    // The layout starts out Horizontal; the requested orientation is checked and applied only once
    // the window exists, so a bad value has to dispose of it again.
    if (MaybeError err = s->applyOrientation(orientation)) {
        s->Dispose();
        return std::unexpected(*err);
    }
    s->persistent = true;
    return s;
}

MaybeError Splitter::applyOrientation(::Orientation o) {
    // Checked first, so that a bad value leaves the cursors untouched.
    if (o != Horizontal && o != Vertical) return Error(L"invalid Orientation value");
    HCURSOR cursor = LoadCursorW(nullptr, o == Horizontal ? IDC_SIZEWE : IDC_SIZENS);
    // Handles added later get their cursor in attachHandle.
    for (auto& child : children.items)
        if (dynamic_cast<SplitterHandle*>(child.get())) child->SetCursor(cursor);
    return layoutImpl->SetOrientation(o);
}

MaybeError Splitter::SetLayout(std::shared_ptr<LayoutBase>) { return Error(L"not supported"); }

MaybeError Splitter::SetHandleWidth(int w) {
    // The width is in 96 dpi units and is scaled when handles are laid out or dragged.
    if (w <= 0) return Error(L"invalid handle width");
    if (w == handleWidth) return std::nullopt;
    handleWidth = w;
    RequestLayout();
    return std::nullopt;
}

bool Splitter::Fixed(WidgetBase* pane) {
    std::lock_guard lock(*layoutImpl->recordsMutex);
    auto it = layoutImpl->hwnd2Item.find(pane->Handle());
    return it != layoutImpl->hwnd2Item.end() && it->second->fixed;
}

MaybeError Splitter::SetFixed(WidgetBase* pane, bool fixed) {
    // Handles are children too but hold no record, so they are refused like strangers.
    if (!children.Contains(pane) || dynamic_cast<SplitterHandle*>(pane)) return Error(L"unknown widget");
    {
        std::lock_guard lock(*layoutImpl->recordsMutex);
        auto& rec = layoutImpl->hwnd2Item[pane->Handle()];
        if (!rec) rec = std::make_shared<SplitterLayoutItem>();
        rec->fixed = fixed;
        // Only for a pane that has no size yet, neither recorded nor on screen. Fixed panes are
        // skipped when spare pixels are handed out, so one starting at 0 could stay there.
        if (fixed && rec->size == 0 && pane->SizePixels() == ::Size{}) {
            rec->size = 100;
            // Only a starting size: the layout places the pane.
            logFailure(pane->SetSizePixels({100, 100}), L"giving a pane its starting size");
        }
    }
    RequestLayout();
    return std::nullopt;
}

void Splitter::attachHandle(SplitterHandle* handle) {
    handle->SetCursor(LoadCursorW(nullptr, Orientation() == Horizontal ? IDC_SIZEWE : IDC_SIZENS));
    // The three handlers capture raw pointers, so the splitter must outlive the events of its
    // handle.
    handle->MouseDown().Attach([this, handle](int x, int y, MouseButton b) { onHandleMouseDown(handle, x, y, b); });
    handle->MouseMove().Attach([this, handle](int x, int y, MouseButton) { onHandleMouseMove(handle, x, y); });
    handle->MouseUp().Attach([this, handle](int, int, MouseButton) { onHandleMouseUp(handle); });
}

// Gives a new pane its record, watches its visibility and restores the alternation of panes and
// handles. Handles pass through here as well and return early, which stops the handle inserted
// below from causing another.
MaybeError Splitter::onInsertedWidget(int index, WidgetBase* widget) {
    if (MaybeError err = ContainerBase::onInsertedWidget(index, widget)) return err;
    if (dynamic_cast<SplitterHandle*>(widget)) return std::nullopt;
    {
        std::lock_guard lock(*layoutImpl->recordsMutex);
        layoutImpl->hwnd2Item[widget->Handle()] = std::make_shared<SplitterLayoutItem>();
        layoutImpl->resetNeeded = true;
    }
    const int visHandle = widget->VisibleChanged().Attach([this, widget] {
        {
            std::lock_guard lock(*layoutImpl->recordsMutex);
            auto it = layoutImpl->hwnd2Item.find(widget->Handle());
            // reset() updates wasVisible, so a notification that brings no real change asks for no
            // layout.
            if (it == layoutImpl->hwnd2Item.end() || widget->Visible() == it->second->wasVisible) return;
            layoutImpl->resetNeeded = true;
        }
        RequestLayout();
    });
    {
        std::lock_guard lock(*layoutImpl->recordsMutex);
        // Kept so that onRemovedWidget can detach the handler.
        layoutImpl->hwnd2Item[widget->Handle()]->visibleChangedHandle = visHandle;
    }
    if (!layoutImpl->suspended && widget->Visible()) RequestLayout();
    // Panes and their handles always make an odd count, so an even one means that two panes now
    // touch.
    if (children.Len() % 2 == 0) {
        auto handle = std::make_shared<SplitterHandle>();
        if (MaybeError err = InitWindow(handle.get(), this, splitterHandleWindowClass, WS_CHILD | WS_VISIBLE, 0)) return err;
        // Without this style the handle's drawing is not cut off where it overlaps a pane, as it
        // does during a drag.
        SetWindowLongPtrW(handle->Handle(), GWL_STYLE, GetWindowLongPtrW(handle->Handle(), GWL_STYLE) & ~WS_CLIPSIBLINGS);
        handle->SetBackground(Brush::NullBrush());
        attachHandle(handle.get());
        // The handle belongs at the odd index next to the new pane. A pane added at 3 after pane,
        // handle, pane gives 3 - 1 + 1 = 3, so the handle takes 3 and the pane moves to 4; a pane
        // inserted at 0 gets its handle at 1.
        if (MaybeError err = children.Insert(index - index % 2 + 1, handle)) return err;
    }
    if (layout) {
        layout->margins96dpi = {};
        layout->updateMargins();
    }
    return std::nullopt;
}

MaybeError Splitter::onRemovingWidget(int index, WidgetBase* widget) {
    // Handles may leave only together with a pane, while onRemovedWidget has set removing.
    if (dynamic_cast<SplitterHandle*>(widget) && !removing) return Error(L"cannot remove splitter handle");
    return ContainerBase::onRemovingWidget(index, widget);
}

// Drops the pane's record and event handler, removes one neighbouring handle and lets the
// remaining panes share the space anew.
MaybeError Splitter::onRemovedWidget(int index, WidgetBase* widget) {
    if (MaybeError err = ContainerBase::onRemovedWidget(index, widget)) return err;
    if (dynamic_cast<SplitterHandle*>(widget)) return std::nullopt;
    {
        std::lock_guard lock(*layoutImpl->recordsMutex);
        auto it = layoutImpl->hwnd2Item.find(widget->Handle());
        if (it != layoutImpl->hwnd2Item.end()) {
            if (it->second->visibleChangedHandle >= 0) widget->VisibleChanged().Detach(it->second->visibleChangedHandle);
            layoutImpl->hwnd2Item.erase(it);
        }
    }
    // The handle before the removed pane goes; for the first pane it is the one that has just
    // moved up to index 0.
    const int handleIndex = index > 0 ? index - 1 : 0;
    if (handleIndex < children.Len()) {
        if (auto* handle = dynamic_cast<SplitterHandle*>(children.At(handleIndex))) {
            // Holds a reference so that the handle survives its removal from the list until
            // Dispose has run.
            std::shared_ptr<WidgetBase> keep = children.items[static_cast<size_t>(handleIndex)];
            removing = true;
            MaybeError err = children.RemoveAt(handleIndex);
            removing = false;
            handle->Dispose();
            if (err) return err;
        }
    }
    {
        std::lock_guard lock(*layoutImpl->recordsMutex);
        for (auto& [h, rec] : layoutImpl->hwnd2Item) {
            // Explicit sizes were chosen for the former set of panes; without them reset() shares
            // the space by stretch factor.
            rec->oldExplicitSize = 0;
            rec->keepSize = false;
        }
        layoutImpl->resetNeeded = true;
    }
    RequestLayout();
    return std::nullopt;
}

LRESULT Splitter::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // After a real size change the layout starts from the recorded sizes and spreads only the
    // difference, so a pending reset and explicit sizes are dropped before the base class handles
    // the message.
    if (msg == WM_WINDOWPOSCHANGED && !(reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_NOSIZE)) {
        std::lock_guard lock(*layoutImpl->recordsMutex);
        layoutImpl->resetNeeded = false;
        for (auto& [h, rec] : layoutImpl->hwnd2Item) rec->oldExplicitSize = 0;
    }
    return ContainerBase::WndProc(hwnd, msg, wParam, lParam);
}

// The recorded sizes in child order, hidden panes included; a pane without a record gives 0.
std::vector<int> Splitter::PaneSizes() {
    std::vector<int> sizes;
    std::lock_guard lock(*layoutImpl->recordsMutex);
    for (int i = 0; i < children.Len(); ++i) {
        WidgetBase* pane = children.At(i);
        if (dynamic_cast<SplitterHandle*>(pane)) continue;
        auto it = layoutImpl->hwnd2Item.find(pane->Handle());
        sizes.push_back(it == layoutImpl->hwnd2Item.end() ? 0 : it->second->size);
    }
    return sizes;
}

// Sizes go to the panes in child order, skipping handles. Surplus sizes are ignored, and panes
// beyond the list keep their records.
void Splitter::SetPaneSizes(const std::vector<int>& sizes) {
    {
        std::lock_guard lock(*layoutImpl->recordsMutex);
        size_t k = 0;
        for (int i = 0; i < children.Len() && k < sizes.size(); ++i) {
            WidgetBase* pane = children.At(i);
            if (dynamic_cast<SplitterHandle*>(pane)) continue;
            auto& rec = layoutImpl->hwnd2Item[pane->Handle()];
            if (!rec) rec = std::make_shared<SplitterLayoutItem>();
            rec->size = sizes[k];
            // reset() reads this field, and a 0 here leaves the pane to its stretch share.
            rec->oldExplicitSize = sizes[k];
            ++k;
        }
        layoutImpl->resetNeeded = true;
    }
    RequestLayout();
}

// The nearest visible child on each side, stepping over hidden ones; null where there is none.
std::pair<WidgetBase*, WidgetBase*> Splitter::neighbours(SplitterHandle* handle) {
    const int index = children.Index(handle);
    WidgetBase* prev = nullptr;
    WidgetBase* next = nullptr;
    for (int i = index - 1; i >= 0 && !prev; --i)
        if (children.At(i)->Visible()) prev = children.At(i);
    for (int i = index + 1; i < children.Len() && !next; ++i)
        if (children.At(i)->Visible()) next = children.At(i);
    return {prev, next};
}

namespace {
// Asks a newly made layout item, so the limits of a drag follow the pane's present content;
// without an item the minimum is empty.
Size minSizeOf(WidgetBase* w) {
    auto item = createLayoutItemForWidget(w);
    return item ? effectiveMinSize(item.get()) : Size{};
}
}  // namespace

void Splitter::onHandleMouseDown(SplitterHandle* handle, int x, int y, MouseButton button) {
    if (button != MK_LBUTTON) return;
    draggedHandle = handle;
    // Relative to the handle, and kept unchanged for the whole drag.
    mouseDownPos = {x, y};
    handle->SetBackground(splitterBrush());
}

// Moves the handle window alone; the panes keep their bounds until the button is released.
void Splitter::onHandleMouseMove(SplitterHandle* handle, int x, int y) {
    if (draggedHandle != handle) return;
    auto [prev, next] = neighbours(handle);
    if (!prev || !next) return;
    const Rect hb = handle->BoundsPixels();
    const Rect pb = prev->BoundsPixels();
    const Rect nb = next->BoundsPixels();
    const int hw = IntFrom96DPI(handleWidth);
    if (Orientation() == Horizontal) {
        // The mouse position is relative to the handle, which moves along: a handle at 100,
        // pressed at 2 and now reporting 12, goes to 110.
        int nx = hb.X + (x - mouseDownPos.x);
        // Keeps room for both minimum sizes. With the panes spanning 0 to 400, minimums 50 and 100
        // and a 5 pixel handle, the position stays within 50 to 295. The lower bound comes last,
        // so the first pane's minimum wins when both cannot be met.
        nx = std::min(nx, nb.X + nb.Width - minSizeOf(next).Width - hw);
        nx = std::max(nx, pb.X + minSizeOf(prev).Width);
        SetWindowPos(handle->Handle(), nullptr, nx, hb.Y, hb.Width, hb.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    } else {
        int ny = hb.Y + (y - mouseDownPos.y);
        ny = std::min(ny, nb.Y + nb.Height - minSizeOf(next).Height - hw);
        ny = std::max(ny, pb.Y + minSizeOf(prev).Height);
        SetWindowPos(handle->Handle(), nullptr, hb.X, ny, hb.Width, hb.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    // The strip the handle has left belongs to the splitter, so it has to be repainted there.
    RECT former{hb.X, hb.Y, hb.X + hb.Width, hb.Y + hb.Height};
    InvalidateRect(hWnd, &former, TRUE);
    prev->Invalidate();
    next->Invalidate();
    handle->Invalidate();
}

void Splitter::onHandleMouseUp(SplitterHandle* handle) {
    if (draggedHandle != handle) return;
    // Cleared before the neighbour check, so the drag ends even if a pane has disappeared.
    draggedHandle = nullptr;
    handle->SetBackground(Brush::NullBrush());
    auto [prev, next] = neighbours(handle);
    if (!prev || !next) return;
    prev->SetSuspended(true);
    next->SetSuspended(true);
    const Rect hb = handle->BoundsPixels();
    const Rect pb = prev->BoundsPixels();
    const Rect nb = next->BoundsPixels();
    const bool horz = Orientation() == Horizontal;
    // Each pane reaches from its outer edge to the handle: with the panes spanning 0 to 400 and a
    // 5 pixel handle dropped at 240, the sizes are 240 and 155.
    const int prevSize = horz ? hb.X - pb.X : hb.Y - pb.Y;
    const int nextSize = horz ? (nb.X + nb.Width) - (hb.X + hb.Width) : (nb.Y + nb.Height) - (hb.Y + hb.Height);
    {
        std::lock_guard lock(*layoutImpl->recordsMutex);
        for (auto [w, s] : {std::pair{prev, prevSize}, std::pair{next, nextSize}}) {
            auto& rec = layoutImpl->hwnd2Item[w->Handle()];
            if (!rec) rec = std::make_shared<SplitterLayoutItem>();
            rec->size = s;
            // The next layout reads size directly; this copy preserves the dragged size through a
            // later reset, until the splitter is resized or a pane is removed.
            rec->oldExplicitSize = s;
        }
    }
    // Both panes are released before the layout is requested, so that it finds neither of them
    // suspended.
    next->SetSuspended(false);
    next->Invalidate();
    prev->SetSuspended(false);
    prev->Invalidate();
    RequestLayout();
}
