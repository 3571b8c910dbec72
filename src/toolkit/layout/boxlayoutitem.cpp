/*
 * Stands between the item tree and the box engine. Items become plain records and the container's
 * 96-dpi settings become a pixel frame; the engine's rectangles are then paired with their items
 * by index. The box item measures and places itself through the same converters, and the flow item
 * uses them row by row.
 */
#include "toolkit/layout/layoutitem.h"

std::vector<BoxItem> boxItemsOf(ContainerLayoutItem* container, const std::vector<LayoutItem*>& items) {
    std::vector<BoxItem> records;
    records.reserve(items.size());
    for (LayoutItem* item : items) {
        BoxItem& r = records.emplace_back();
        const bool followsWidth = item->HasHeightForWidth();
        // An item whose height follows its width gets no hint; its height comes from the function
        // stored below.
        if (item->IsIdealSizer() && !followsWidth) r.hint = item->IdealSize();
        r.minimum = container->MinSizeEffectiveForChild(item);
        r.maximum = item->geometry.MaxSize;
        r.policy = item->Flags();
        r.stretch = item->stretch;
        r.alignment = item->geometry.Alignment;
        r.spacer = item->IsSpacer();
        // The function keeps a bare pointer, so the records must not outlive the item tree.
        if (followsWidth) r.heightForWidth = [item](int width) { return item->HeightForWidth(width); };
    }
    return records;
}

BoxFrame boxFrameOf(const ContainerLayoutItem& container, Orientation orientation) {
    // Without a context the 96-dpi values count as pixels; at 144 dpi a spacing of 6 becomes 9.
    const int dpi = container.ctx ? container.ctx->dpi : 96;
    BoxFrame frame;
    frame.orientation = orientation;
    frame.alignment = container.alignment;
    frame.margins = MarginsFrom96DPI(container.margins96dpi, dpi);
    frame.spacing = IntFrom96DPI(container.spacing96dpi, dpi);
    return frame;
}

std::vector<LayoutResultItem> resultsOf(const std::vector<LayoutItem*>& items, const std::vector<Rect>& rects) {
    std::vector<LayoutResultItem> results;
    results.reserve(items.size());
    for (size_t i = 0; i < items.size() && i < rects.size(); ++i) results.push_back({items[i], rects[i]});
    return results;
}

LayoutFlags boxFlagsOf(const std::vector<std::shared_ptr<LayoutItem>>& children) {
    if (children.empty()) return ShrinkableAndGrowable;
    LayoutFlags flags = 0;
    for (const auto& child : children) {
        if (child->IsSplitterHandle()) continue;
        if (child->IsSpacer()) {
            // Such a spacer is greedy inside its own box; its flags must not make the box greedy
            // in the container above.
            if (child->GreedyLocallyOnly()) continue;
        } else if (!child->visible && !child->geometry.ConsumingSpaceWhenInvisible) {
            continue;
        }
        flags |= child->Flags();
    }
    return flags;
}

LayoutFlags BoxLayoutItem::Flags() const { return boxFlagsOf(children); }

Size BoxLayoutItem::MinSizeForSize(Size size) {
    // Held while the children are measured. The mutex is not recursive, so a child must not ask
    // this box for its size from there.
    std::lock_guard lock(mutex);
    if (auto it = size2MinSize.find(size); it != size2MinSize.end()) return it->second;
    const BoxFrame frame = boxFrameOf(*this, orientation);
    const Size s = boxMinimumSize(boxItemsOf(this, itemsToLayout()), frame, size);
    // A result with a zero dimension is not kept and is computed again on the next call.
    if (s.Width > 0 && s.Height > 0) size2MinSize[size] = s;
    return s;
}

std::vector<LayoutResultItem> BoxLayoutItem::PerformLayout() {
    const std::vector<LayoutItem*> items = itemsToLayout();
    const BoxFrame frame = boxFrameOf(*this, orientation);
    // The origin is 0,0, so the rectangles are relative to this container. ClientSize must be set
    // before the call, as computeSubtree does.
    const Rect bounds{0, 0, geometry.ClientSize.Width, geometry.ClientSize.Height};
    return resultsOf(items, layoutBox(boxItemsOf(this, items), frame, bounds));
}
