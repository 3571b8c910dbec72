/*
 * Breaks a container's children into rows by their minimum widths and lays out each row as a
 * horizontal box. Placing and measuring start from the same row breaks, so at equal widths they
 * agree on which item is in which row. A row's height is known once the box engine has given its
 * items their widths, which is why the engine runs before any height is added up.
 */
#include <algorithm>

#include "toolkit/layout/layoutitem.h"

// Fills each row until the next item no longer fits. With 100 available, spacing 10 and three
// items 40 wide, the first leaves 60 and the second 10; the third needs 50 and opens a new row
// with 60 left.
std::vector<FlowLayoutItem::Section> FlowLayoutItem::sectionsForPrimarySize(int width) {
    const int dpi = ctx ? ctx->dpi : 96;
    const Margins m = MarginsFrom96DPI(margins96dpi, dpi);
    const int spacing = IntFrom96DPI(spacing96dpi, dpi);
    const int available = width - m.HNear - m.HFar;
    std::vector<Section> rows;
    Section row;
    row.primarySpaceLeft = available;
    for (auto& child : children) {
        LayoutItem* item = child.get();
        if (!item->visible && !item->geometry.ConsumingSpaceWhenInvisible) continue;
        const Size min = MinSizeEffectiveForChild(item);
        // An item wider than a whole row gets a row to itself. If it arrives when the row already
        // has items, the next branch opens a row for it, and the negative space left there sends
        // the following item onwards.
        if (row.items.empty() && min.Width > row.primarySpaceLeft) {
            row.items.push_back({item, min});
            row.primarySpaceLeft -= min.Width;
            row.secondaryMinSize = min.Height;
            rows.push_back(std::move(row));
            // A moved-from row has no promised contents, so it is replaced before it is used
            // again.
            row = Section{};
            row.primarySpaceLeft = available;
        } else if (!row.items.empty() && row.primarySpaceLeft < spacing + min.Width) {
            rows.push_back(std::move(row));
            row = Section{};
            row.items.push_back({item, min});
            row.primarySpaceLeft = available - min.Width;
            row.secondaryMinSize = min.Height;
        } else {
            if (!row.items.empty()) row.primarySpaceLeft -= spacing;
            row.primarySpaceLeft -= min.Width;
            row.items.push_back({item, min});
            row.secondaryMinSize = std::max(row.secondaryMinSize, min.Height);
        }
    }
    if (!row.items.empty()) rows.push_back(std::move(row));
    // The outer margins belong to the first and last row, as in rowFrame; a single row gets both.
    if (!rows.empty()) {
        rows.front().secondaryMinSize += m.VNear;
        rows.back().secondaryMinSize += m.VFar;
    }
    return rows;
}

int FlowLayoutItem::rowItemHeight(const std::vector<BoxItem>& records, const std::vector<Rect>& rects) {
    int f = 0;
    for (size_t i = 0; i < records.size() && i < rects.size(); ++i) {
        const BoxItem& r = records[i];
        f = std::max(f, r.heightForWidth ? r.heightForWidth(rects[i].Width) : r.minimum.Height);
    }
    return f;
}

BoxFrame FlowLayoutItem::rowFrame(size_t row, size_t rows) const {
    BoxFrame frame = boxFrameOf(*this, Horizontal);
    if (row != 0) frame.margins.VNear = 0;
    if (row + 1 != rows) frame.margins.VFar = 0;
    return frame;
}

std::vector<LayoutResultItem> FlowLayoutItem::PerformLayout() {
    const Size client = geometry.ClientSize;
    std::vector<Section> rows = sectionsForPrimarySize(client.Width);
    std::vector<LayoutResultItem> out;
    int y = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<LayoutItem*> items;
        for (auto& [item, min] : rows[r].items) items.push_back(item);
        const std::vector<BoxItem> records = boxItemsOf(this, items);
        const BoxFrame frame = rowFrame(r, rows.size());
        // Laid out once at the row's minimum height to learn how tall its
        // items are at the widths they get, then again at that height.
        const std::vector<Rect> first = layoutBox(records, frame, {0, y, client.Width, rows[r].secondaryMinSize});
        const int height = frame.margins.VNear + rowItemHeight(records, first) + frame.margins.VFar;
        // The second run is needed for the alignment across the row to use its real height.
        const auto results = resultsOf(items, layoutBox(records, frame, {0, y, client.Width, height}));
        out.insert(out.end(), results.begin(), results.end());
        // With a top margin of 9, items 20 high and spacing 6, the first of two rows is 29 high
        // and the second starts at 35.
        y += height + frame.spacing;
    }
    return out;
}

Size FlowLayoutItem::MinSizeForSize(Size size) {
    {
        // The lock covers the lookup and the store but not the measuring between them, so two
        // threads may compute the same size and the later store stands.
        std::lock_guard lock(mutex);
        if (auto it = size2MinSize.find(size); it != size2MinSize.end()) return it->second;
    }
    const int dpi = ctx ? ctx->dpi : 96;
    const Margins m = MarginsFrom96DPI(margins96dpi, dpi);
    const int spacing = IntFrom96DPI(spacing96dpi, dpi);
    std::vector<Section> rows = sectionsForPrimarySize(size.Width);
    int width = 0;
    int height = m.VNear + m.VFar;
    for (size_t r = 0; r < rows.size(); ++r) {
        int rowWidth = 0;
        for (auto& [item, min] : rows[r].items) rowWidth += min.Width;
        // A section is stored only with at least one item, so the subtraction cannot wrap.
        rowWidth += spacing * static_cast<int>(rows[r].items.size() - 1);
        width = std::max(width, rowWidth);
        std::vector<LayoutItem*> items;
        for (auto& [item, min] : rows[r].items) items.push_back(item);
        const std::vector<BoxItem> records = boxItemsOf(this, items);
        // This height leaves the margins out, since the top and bottom ones were counted at the
        // start.
        height += rowItemHeight(
            records, layoutBox(records, rowFrame(r, rows.size()), {0, 0, size.Width, rows[r].secondaryMinSize}));
    }
    width += m.HNear + m.HFar;
    // Without rows the unsigned subtraction would wrap; the result is then the margins alone.
    if (!rows.empty()) height += spacing * static_cast<int>(rows.size() - 1);
    const Size s{width, height};
    if (size.Width > 0 && size.Height > 0) {
        std::lock_guard lock(mutex);
        size2MinSize[size] = s;
    }
    return s;
}
