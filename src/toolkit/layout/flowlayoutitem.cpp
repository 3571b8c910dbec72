#include <algorithm>

#include "toolkit/layout/layoutitem.h"

std::vector<flowLayoutItem::Section> flowLayoutItem::sectionsForPrimarySize(int width) {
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
        if (row.items.empty() && min.Width > row.primarySpaceLeft) {
            row.items.push_back({item, min});
            row.primarySpaceLeft -= min.Width;
            row.secondaryMinSize = min.Height;
            rows.push_back(std::move(row));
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
    if (!rows.empty()) {
        rows.front().secondaryMinSize += m.VNear;
        rows.back().secondaryMinSize += m.VFar;
    }
    return rows;
}

int flowLayoutItem::rowItemHeight(const Section& s, const std::vector<LayoutResultItem>& results) {
    int f = 0;
    for (size_t i = 0; i < s.items.size() && i < results.size(); ++i) {
        LayoutItem* item = s.items[i].first;
        const int h = item->HasHeightForWidth() ? item->HeightForWidth(results[i].Bounds.Width) : s.items[i].second.Height;
        f = std::max(f, h);
    }
    return f;
}

std::vector<LayoutResultItem> flowLayoutItem::PerformLayout() {
    const int dpi = ctx ? ctx->dpi : 96;
    const Margins m = MarginsFrom96DPI(margins96dpi, dpi);
    const int spacing = IntFrom96DPI(spacing96dpi, dpi);
    const Size client = geometry.ClientSize;
    std::vector<Section> rows = sectionsForPrimarySize(client.Width);
    std::vector<LayoutResultItem> out;
    int y = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        std::vector<LayoutItem*> items;
        for (auto& [item, min] : rows[r].items) items.push_back(item);
        Margins rowMargins{margins96dpi.HNear, r == 0 ? margins96dpi.VNear : 0, margins96dpi.HFar,
                           r + 1 == rows.size() ? margins96dpi.VFar : 0};
        const int top = r == 0 ? m.VNear : 0;
        const int bottom = r + 1 == rows.size() ? m.VFar : 0;
        auto first = boxLayoutItems(this, items, Horizontal, alignment, {0, y, client.Width, rows[r].secondaryMinSize},
                                    rowMargins, spacing96dpi, hwnd2StretchFactor);
        const int height = top + rowItemHeight(rows[r], first) + bottom;
        auto results = boxLayoutItems(this, items, Horizontal, alignment, {0, y, client.Width, height}, rowMargins,
                                      spacing96dpi, hwnd2StretchFactor);
        out.insert(out.end(), results.begin(), results.end());
        y += height + spacing;
    }
    return out;
}

Size flowLayoutItem::MinSizeForSize(Size size) {
    {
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
        rowWidth += spacing * static_cast<int>(rows[r].items.size() - 1);
        width = std::max(width, rowWidth);
        std::vector<LayoutItem*> items;
        for (auto& [item, min] : rows[r].items) items.push_back(item);
        Margins rowMargins{margins96dpi.HNear, r == 0 ? margins96dpi.VNear : 0, margins96dpi.HFar,
                           r + 1 == rows.size() ? margins96dpi.VFar : 0};
        auto results = boxLayoutItems(this, items, Horizontal, alignment, {0, 0, size.Width, rows[r].secondaryMinSize},
                                      rowMargins, spacing96dpi, hwnd2StretchFactor);
        height += rowItemHeight(rows[r], results);
    }
    width += m.HNear + m.HFar;
    if (!rows.empty()) height += spacing * static_cast<int>(rows.size() - 1);
    const Size s{width, height};
    if (size.Width > 0 && size.Height > 0) {
        std::lock_guard lock(mutex);
        size2MinSize[size] = s;
    }
    return s;
}
