#include <algorithm>
#include <cmath>

#include "toolkit/layout/layoutitem.h"

namespace {

int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

struct boxLayoutItemInfo {
    LayoutItem* item = nullptr;
    int index = 0;
    int prefMain = 0;
    int prefCross = 0;
    int minSize = 0;
    int maxSize = 0;
    int stretch = 1;
    int shrink = 0;
    int base = 0;
    bool greedy = false;
    bool spacer = false;
    bool fillsCross = false;
};

}  // namespace

std::vector<LayoutResultItem> boxLayoutItems(ContainerLayoutItem* container, const std::vector<LayoutItem*>& items,
                                             Orientation orientation, Alignment2D alignment, Rect bounds,
                                             Margins margins96dpi, int spacing96dpi,
                                             const std::map<HWND, int>& hwnd2StretchFactor) {
    if (items.empty()) return {};
    const int dpi = container->ctx ? container->ctx->dpi : 96;
    const bool horz = orientation == Horizontal;
    const Margins m = MarginsFrom96DPI(margins96dpi, dpi);
    const int spacing = IntFrom96DPI(spacing96dpi, dpi);
    const int mainSpace = horz ? bounds.Width - m.HNear - m.HFar : bounds.Height - m.VNear - m.VFar;
    const int crossSpace = horz ? bounds.Height - m.VNear - m.VFar : bounds.Width - m.HNear - m.HFar;
    const int mainStart = horz ? bounds.X + m.HNear : bounds.Y + m.VNear;
    const int crossStart = horz ? bounds.Y + m.VNear : bounds.X + m.HNear;
    const int n = static_cast<int>(items.size());

    std::vector<boxLayoutItemInfo> infos(items.size());
    int shrinkTotal = 0;
    int E = 0;
    for (int i = 0; i < n; ++i) {
        LayoutItem* item = items[static_cast<size_t>(i)];
        boxLayoutItemInfo& info = infos[static_cast<size_t>(i)];
        info.item = item;
        info.index = i;
        if (auto it = hwnd2StretchFactor.find(item->handle); it != hwnd2StretchFactor.end()) info.stretch = it->second;
        const bool hfw = item->HasHeightForWidth();
        const Size pref = item->IsIdealSizer() && !hfw ? item->IdealSize() : Size{};
        const LayoutFlags flags = item->Flags();
        const Geometry& g = item->geometry;
        if (horz) {
            info.minSize = container->MinSizeEffectiveForChild(item).Width;
            info.maxSize = g.MaxSize.Width > 0                             ? g.MaxSize.Width
                           : pref.Width > 0 && !(flags & GrowableHorz) ? pref.Width
                                                                           : 32768;
            info.prefMain = pref.Width;
            info.prefCross = pref.Height;
            info.greedy = flags & GreedyHorz;
            info.fillsCross = flags & (GrowableVert | ShrinkableVert);
        } else {
            info.minSize = hfw ? item->HeightForWidth(bounds.Width - m.HNear - m.HFar)
                               : container->MinSizeEffectiveForChild(item).Height;
            info.maxSize = g.MaxSize.Height > 0                             ? g.MaxSize.Height
                           : hfw && !(flags & GrowableVert)                 ? info.minSize
                           : pref.Height > 0 && !(flags & GrowableVert) ? pref.Height
                                                                            : 32768;
            info.prefMain = pref.Height;
            info.prefCross = pref.Width;
            info.greedy = flags & GreedyVert;
            info.fillsCross = flags & (GrowableHorz | ShrinkableHorz);
        }
        info.spacer = item->IsSpacer();
        const bool shrinkOnly = horz ? (flags & 21) == 1 : (flags & 42) == 2;
        if (info.prefMain - info.minSize > 0 && shrinkOnly) info.shrink = info.prefMain - info.minSize;
        shrinkTotal += info.shrink;
        info.base = info.shrink > 0 ? info.prefMain : info.minSize;
        E += info.base;
    }

    std::vector<boxLayoutItemInfo*> sorted;
    for (auto& info : infos) sorted.push_back(&info);
    std::stable_sort(sorted.begin(), sorted.end(), [](const boxLayoutItemInfo* a, const boxLayoutItemInfo* b) {
        if (a->greedy != b->greedy) return a->greedy;
        if (a->spacer != b->spacer) return !a->spacer;
        if (a->minSize != b->minSize) return a->minSize > b->minSize;
        return a->maxSize / a->stretch < b->maxSize / b->stretch;
    });

    // Groups follow one another in sorted order: greedy non-spacers, greedy
    // spacers, then every non-greedy item.
    auto groupOf = [](const boxLayoutItemInfo* info) { return info->greedy ? (info->spacer ? 1 : 0) : 2; };
    std::vector<int> sizes(items.size(), 0);
    const int excess0 = mainSpace - E - (n - 1) * spacing;
    int remaining = mainSpace;
    int Eleft = E;
    int gapsLeft = (n - 1) * spacing;
    size_t pos = 0;
    while (pos < sorted.size()) {
        const int group = groupOf(sorted[pos]);
        size_t end = pos;
        int stretchLeft = 0;
        while (end < sorted.size() && groupOf(sorted[end]) == group) stretchLeft += sorted[end++]->stretch;
        for (; pos < end; ++pos) {
            boxLayoutItemInfo& info = *sorted[pos];
            int size;
            if (info.shrink > 0 && excess0 < 0) {
                size = info.prefMain -
                       std::min(info.shrink, roundHalfAway(-static_cast<double>(excess0) / shrinkTotal * info.shrink));
            } else if (info.maxSize > info.minSize) {
                size = info.base + roundHalfAway(static_cast<double>(remaining - Eleft - gapsLeft) * info.stretch /
                                                 stretchLeft);
                size = std::clamp(size, info.minSize, info.maxSize);
            } else {
                size = info.base;
            }
            sizes[static_cast<size_t>(info.index)] = size;
            Eleft -= info.base;
            stretchLeft -= info.stretch;
            remaining -= size + spacing;
            gapsLeft -= spacing;
        }
    }

    int total = 0;
    for (int s : sizes) total += s;
    const int slack = mainSpace - total - (n - 1) * spacing;
    const int share = slack / n;
    const int half = slack / (2 * n);
    int p = mainStart;
    std::vector<LayoutResultItem> results;
    results.reserve(items.size());
    for (int i = 0; i < n; ++i) {
        const boxLayoutItemInfo& info = infos[static_cast<size_t>(i)];
        LayoutItem* item = info.item;
        const int size = sizes[static_cast<size_t>(i)];
        int cross;
        if (horz && item->HasHeightForWidth()) cross = item->HeightForWidth(size);
        else if (info.fillsCross) cross = crossSpace;
        else cross = info.prefCross;
        const Alignment2D a = item->geometry.Alignment ? item->geometry.Alignment : alignment;
        int mainPos;
        switch (horz ? horizontalPart(a) : verticalPart(a)) {
        case AlignPart::Near:
            mainPos = p;
            p += share;
            break;
        case AlignPart::Far:
            p += share;
            mainPos = p;
            break;
        default:
            p += half;
            mainPos = p;
            p += half;
            break;
        }
        int crossPos;
        switch (horz ? verticalPart(a) : horizontalPart(a)) {
        case AlignPart::Near:
            crossPos = crossStart;
            break;
        case AlignPart::Far:
            crossPos = crossStart + crossSpace - cross;
            break;
        default:
            crossPos = crossStart + (crossSpace - cross) / 2;
            break;
        }
        Rect r = horz ? Rect{mainPos, crossPos, size, cross} : Rect{crossPos, mainPos, cross, size};
        results.push_back({item, r});
        p += size + spacing;
    }
    return results;
}

LayoutFlags boxFlagsOf(const std::vector<std::shared_ptr<LayoutItem>>& children) {
    if (children.empty()) return ShrinkableHorz | ShrinkableVert | GrowableHorz | GrowableVert;
    LayoutFlags flags = 0;
    for (const auto& child : children) {
        if (child->IsSplitterHandle()) continue;
        if (child->IsSpacer()) {
            if (child->GreedyLocallyOnly()) continue;
        } else if (!child->visible && !child->geometry.ConsumingSpaceWhenInvisible) {
            continue;
        }
        flags |= child->Flags();
    }
    return flags;
}

LayoutFlags boxLayoutItem::Flags() const { return boxFlagsOf(children); }

Size boxLayoutItem::MinSizeForSize(Size size) {
    std::lock_guard lock(mutex);
    if (auto it = size2MinSize.find(size); it != size2MinSize.end()) return it->second;
    const std::vector<LayoutItem*> items = itemsToLayout();
    const std::vector<LayoutResultItem> results = boxLayoutItems(this, items, orientation, alignment,
                                                                 {0, 0, size.Width, size.Height}, margins96dpi,
                                                                 spacing96dpi, hwnd2StretchFactor);
    const int dpi = ctx ? ctx->dpi : 96;
    const Margins m = MarginsFrom96DPI(margins96dpi, dpi);
    const int spacing = IntFrom96DPI(spacing96dpi, dpi);
    Size s{m.HNear + m.HFar, m.VNear + m.VFar};
    int across = 0;
    for (const auto& r : results) {
        const Size min = MinSizeEffectiveForChild(r.Item);
        const int h = r.Item->HasHeightForWidth() ? r.Item->HeightForWidth(r.Bounds.Width) : min.Height;
        if (orientation == Horizontal) {
            s.Width += min.Width;
            across = std::max(across, h);
        } else {
            s.Height += h;
            across = std::max(across, min.Width);
        }
    }
    const int gaps = results.empty() ? 0 : spacing * static_cast<int>(results.size() - 1);
    if (orientation == Horizontal) {
        s.Width += gaps;
        s.Height += across;
    } else {
        s.Width += across;
        s.Height += gaps;
    }
    if (s.Width > 0 && s.Height > 0) size2MinSize[size] = s;
    return s;
}

std::vector<LayoutResultItem> boxLayoutItem::PerformLayout() {
    return boxLayoutItems(this, itemsToLayout(), orientation, alignment,
                          {0, 0, geometry.ClientSize.Width, geometry.ClientSize.Height}, margins96dpi, spacing96dpi,
                          hwnd2StretchFactor);
}
