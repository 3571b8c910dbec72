#include "toolkit/layout/boxengine.h"

#include <algorithm>
#include <cmath>

namespace {

// The bound of an item that states none.
constexpr int kUnbounded = 32768;

int roundHalfAway(double v) { return static_cast<int>(std::lround(v)); }

// The flags that speak of one direction.
struct DirectionFlags {
    LayoutFlags shrinkable;
    LayoutFlags growable;
    LayoutFlags greedy;
};
constexpr DirectionFlags kHorzFlags{ShrinkableHorz, GrowableHorz, GreedyHorz};
constexpr DirectionFlags kVertFlags{ShrinkableVert, GrowableVert, GreedyVert};

// The inside of the box, along its orientation ("main") and across it.
struct Area {
    bool horizontal;
    int mainStart;
    int mainSpace;
    int crossStart;
    int crossSpace;
};

Area areaOf(const BoxFrame& box, Rect bounds) {
    const Margins& m = box.margins;
    const int width = bounds.Width - m.HNear - m.HFar;
    const int height = bounds.Height - m.VNear - m.VFar;
    if (box.orientation == Horizontal) return {true, bounds.X + m.HNear, width, bounds.Y + m.VNear, height};
    return {false, bounds.Y + m.VNear, height, bounds.X + m.HNear, width};
}

// An item's figures along the box.
struct Measure {
    size_t index = 0;
    int hint = 0;
    int hintCross = 0;
    int min = 0;
    int max = 0;
    int stretch = 1;
    int shrink = 0;  // how far below its hint an item that may only shrink can go
    int start = 0;   // its size before overflow or spare room is shared out
    bool greedy = false;
    bool spacer = false;
    bool fillsCross = false;
};

Measure measure(const BoxItem& item, size_t index, const Area& area) {
    const bool horz = area.horizontal;
    const DirectionFlags along = horz ? kHorzFlags : kVertFlags;
    const DirectionFlags across = horz ? kVertFlags : kHorzFlags;
    const bool growable = item.policy & along.growable;
    // Across a column's width, such an item needs the height that width gives it.
    const bool followsWidth = !horz && item.heightForWidth;
    Measure m;
    m.index = index;
    m.hint = horz ? item.hint.Width : item.hint.Height;
    m.hintCross = horz ? item.hint.Height : item.hint.Width;
    m.min = followsWidth ? item.heightForWidth(area.crossSpace) : horz ? item.minimum.Width : item.minimum.Height;
    const int maximum = horz ? item.maximum.Width : item.maximum.Height;
    if (maximum > 0) m.max = maximum;
    else if (followsWidth && !growable) m.max = m.min;
    else if (m.hint > 0 && !growable) m.max = m.hint;
    else m.max = kUnbounded;
    m.stretch = item.stretch;
    const LayoutFlags alongFlags = along.shrinkable | along.growable | along.greedy;
    const bool onlyShrinks = (item.policy & alongFlags) == along.shrinkable;
    if (onlyShrinks && m.hint > m.min) m.shrink = m.hint - m.min;
    m.start = m.shrink > 0 ? m.hint : m.min;
    m.greedy = item.policy & along.greedy;
    m.spacer = item.spacer;
    m.fillsCross = item.policy & (across.growable | across.shrinkable);
    return m;
}

// Greedy before the rest, non-spacers before spacers, the larger minimum
// first, then the smaller maximum for its weight; otherwise as given.
std::vector<const Measure*> distributionOrder(const std::vector<Measure>& measures) {
    std::vector<const Measure*> order;
    order.reserve(measures.size());
    for (const Measure& m : measures) order.push_back(&m);
    std::stable_sort(order.begin(), order.end(), [](const Measure* a, const Measure* b) {
        if (a->greedy != b->greedy) return a->greedy;
        if (a->spacer != b->spacer) return !a->spacer;
        if (a->min != b->min) return a->min > b->min;
        return a->max / a->stretch < b->max / b->stretch;
    });
    return order;
}

// Greedy non-spacers, greedy spacers, then every other item: in distribution
// order the groups follow one another.
int groupOf(const Measure& m) { return m.greedy ? (m.spacer ? 1 : 0) : 2; }

// An item's size given the overflow of all starts (negative when they do not
// fit) and the spare room left for it and the rest of its group.
int sizeOf(const Measure& m, int excess, int shrinkTotal, int spare, int stretchLeft) {
    if (m.shrink > 0 && excess < 0)
        return m.hint - std::min(m.shrink, roundHalfAway(-static_cast<double>(excess) / shrinkTotal * m.shrink));
    if (m.max > m.min)
        return std::clamp(m.start + roundHalfAway(static_cast<double>(spare) * m.stretch / stretchLeft), m.min, m.max);
    return m.start;
}

// Each item's size along the box, in the items' order. Every item takes its
// share of what is left after those before it, so a rounding rest or what an
// item's maximum refuses passes on to the next.
std::vector<int> distribute(const std::vector<Measure>& measures, int mainSpace, int spacing) {
    int starts = 0;
    int shrinkTotal = 0;
    for (const Measure& m : measures) {
        starts += m.start;
        shrinkTotal += m.shrink;
    }
    int gapsLeft = static_cast<int>(measures.size() - 1) * spacing;
    const int excess = mainSpace - starts - gapsLeft;
    int remaining = mainSpace;
    int startsLeft = starts;
    const std::vector<const Measure*> order = distributionOrder(measures);
    std::vector<int> sizes(measures.size(), 0);
    size_t pos = 0;
    while (pos < order.size()) {
        const int group = groupOf(*order[pos]);
        size_t end = pos;
        int stretchLeft = 0;
        while (end < order.size() && groupOf(*order[end]) == group) stretchLeft += order[end++]->stretch;
        for (; pos < end; ++pos) {
            const Measure& m = *order[pos];
            const int size = sizeOf(m, excess, shrinkTotal, remaining - startsLeft - gapsLeft, stretchLeft);
            sizes[m.index] = size;
            startsLeft -= m.start;
            stretchLeft -= m.stretch;
            remaining -= size + spacing;
            gapsLeft -= spacing;
        }
    }
    return sizes;
}

// Where an item starts along the box in the share of the slack that begins
// at p, which moves past the share.
int mainPosition(AlignPart part, int& p, int share, int half) {
    int at;
    switch (part) {
    case AlignPart::Near:
        at = p;
        p += share;
        break;
    case AlignPart::Far:
        p += share;
        at = p;
        break;
    default:
        p += half;
        at = p;
        p += half;
        break;
    }
    return at;
}

// Where an item of the given extent starts across the box.
int crossPosition(AlignPart part, const Area& area, int extent) {
    switch (part) {
    case AlignPart::Near: return area.crossStart;
    case AlignPart::Far: return area.crossStart + area.crossSpace - extent;
    default: return area.crossStart + (area.crossSpace - extent) / 2;
    }
}

// Its height in a row when it follows its width, else the box's inside when
// it may shrink or grow across, else its hint.
int crossExtent(const BoxItem& item, const Measure& m, int size, const Area& area) {
    if (area.horizontal && item.heightForWidth) return item.heightForWidth(size);
    return m.fillsCross ? area.crossSpace : m.hintCross;
}

// Shares the room nobody took equally among the items (negative shares when
// they overflow) and sits each in its share and across the box as its
// alignment says.
std::vector<Rect> place(const std::vector<BoxItem>& items, const std::vector<Measure>& measures,
                        const std::vector<int>& sizes, const BoxFrame& box, const Area& area) {
    const int n = static_cast<int>(items.size());
    int total = 0;
    for (int s : sizes) total += s;
    const int slack = area.mainSpace - total - (n - 1) * box.spacing;
    const int share = slack / n;
    const int half = slack / (2 * n);
    int p = area.mainStart;
    std::vector<Rect> rects;
    rects.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        const int size = sizes[i];
        const int cross = crossExtent(items[i], measures[i], size, area);
        const Alignment2D a = items[i].alignment ? items[i].alignment : box.alignment;
        const AlignPart along = area.horizontal ? horizontalPart(a) : verticalPart(a);
        const AlignPart across = area.horizontal ? verticalPart(a) : horizontalPart(a);
        const int mainPos = mainPosition(along, p, share, half);
        const int crossPos = crossPosition(across, area, cross);
        rects.push_back(area.horizontal ? Rect{mainPos, crossPos, size, cross} : Rect{crossPos, mainPos, cross, size});
        p += size + box.spacing;
    }
    return rects;
}

}  // namespace

std::vector<Rect> layoutBox(const std::vector<BoxItem>& items, const BoxFrame& box, Rect bounds) {
    if (items.empty()) return {};
    const Area area = areaOf(box, bounds);
    std::vector<Measure> measures;
    measures.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) measures.push_back(measure(items[i], i, area));
    return place(items, measures, distribute(measures, area.mainSpace, box.spacing), box, area);
}

Size boxMinimumSize(const std::vector<BoxItem>& items, const BoxFrame& box, Size size) {
    const std::vector<Rect> rects = layoutBox(items, box, {0, 0, size.Width, size.Height});
    const bool horz = box.orientation == Horizontal;
    int along = 0;
    int across = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        const BoxItem& item = items[i];
        const int height = item.heightForWidth ? item.heightForWidth(rects[i].Width) : item.minimum.Height;
        along += horz ? item.minimum.Width : height;
        across = std::max(across, horz ? height : item.minimum.Width);
    }
    if (!items.empty()) along += box.spacing * static_cast<int>(items.size() - 1);
    const Margins& m = box.margins;
    const int width = m.HNear + m.HFar;
    const int height = m.VNear + m.VFar;
    return horz ? Size{width + along, height + across} : Size{width + across, height + along};
}
