#pragma once
// Layout items: the snapshot of a window tree that one layout pass works on.
//
// The window thread builds the items (copying everything a pass needs out of
// the widgets), the layout performer computes on them off the window thread,
// and the results come back as rectangles per container. A box turns its
// items into the records of the box engine (boxengine.h), which knows no
// item and no window.

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "toolkit/layout/boxengine.h"
#include "toolkit/layout/geometry.h"

class ContainerLayoutItem;
class LayoutItem;

// One context serves a whole item tree.
struct LayoutContext {
    explicit LayoutContext(int dpi) : dpi(dpi) {}
    std::map<const LayoutItem*, Size> layoutItem2MinSizeEffective;
    int dpi;
};

class LayoutItem {
public:
    virtual ~LayoutItem() = default;

    virtual LayoutFlags Flags() const = 0;
    virtual bool IsMinSizer() const { return false; }
    virtual Size MinSize() { return {}; }
    virtual bool IsIdealSizer() const { return false; }
    virtual Size IdealSize() { return {}; }
    virtual bool HasHeightForWidth() { return false; }
    virtual int HeightForWidth(int) { return 0; }
    virtual ContainerLayoutItem* AsContainerItem() { return nullptr; }
    virtual bool IsSpacer() const { return false; }
    virtual bool GreedyLocallyOnly() const { return false; }
    virtual bool IsSplitterHandle() const { return false; }

    LayoutContext* Context() const { return ctx.get(); }

    std::shared_ptr<LayoutContext> ctx;
    HWND handle = nullptr;
    Geometry geometry;
    ContainerLayoutItem* parent = nullptr;
    bool visible = true;
    // Its weight in its box or flow against the items it shares spare room
    // with, as its container's layout gives it.
    int stretch = 1;
};

struct LayoutResultItem {
    LayoutItem* Item = nullptr;
    Rect Bounds;
};

struct LayoutResult {
    ContainerLayoutItem* container = nullptr;
    std::vector<LayoutResultItem> items;
};

class ContainerLayoutItem : public LayoutItem {
public:
    ContainerLayoutItem* AsContainerItem() override { return this; }

    virtual Size MinSizeForSize(Size size) = 0;
    virtual std::vector<LayoutResultItem> PerformLayout() = 0;
    // The child's effective minimum, through the context's cache.
    Size MinSizeEffectiveForChild(LayoutItem* child);
    // Spacers, and the others that are visible or always consume space,
    // minus items with neither an ideal size nor flags.
    std::vector<LayoutItem*> itemsToLayout();
    bool HasHeightForWidth() override;

    std::vector<std::shared_ptr<LayoutItem>> children;
    Margins margins96dpi;
    int spacing96dpi = 0;
    Alignment2D alignment = AlignHVDefault;
};

// A widget's item whose sizes were measured when the tree was built.
class FixedLayoutItem : public LayoutItem {
public:
    FixedLayoutItem(LayoutFlags flags, Size ideal, Size min) : flags_(flags), ideal_(ideal), min_(min) {}
    LayoutFlags Flags() const override { return flags_; }
    bool IsMinSizer() const override { return true; }
    Size MinSize() override { return min_; }
    bool IsIdealSizer() const override { return true; }
    Size IdealSize() override { return ideal_; }

private:
    LayoutFlags flags_;
    Size ideal_;
    Size min_;
};

// An item that simply wants all space: all six flags, ideal 100×100 and
// minimum 50×50 (96-dpi units).
class GreedyLayoutItem : public LayoutItem {
public:
    LayoutFlags Flags() const override { return AllLayoutFlags; }
    bool IsMinSizer() const override { return true; }
    Size MinSize() override { return SizeFrom96DPI({50, 50}, ctx ? ctx->dpi : 96); }
    bool IsIdealSizer() const override { return true; }
    Size IdealSize() override { return SizeFrom96DPI({100, 100}, ctx ? ctx->dpi : 96); }
};

class SpacerLayoutItem : public LayoutItem {
public:
    SpacerLayoutItem(Size idealSize96dpi, LayoutFlags flags, bool greedyLocallyOnly)
        : idealSize96dpi(idealSize96dpi), layoutFlags(flags), greedyLocallyOnly(greedyLocallyOnly) {}
    LayoutFlags Flags() const override { return layoutFlags; }
    bool IsMinSizer() const override { return true; }
    Size MinSize() override { return SizeFrom96DPI(idealSize96dpi, ctx ? ctx->dpi : 96); }
    bool IsIdealSizer() const override { return true; }
    Size IdealSize() override { return SizeFrom96DPI(idealSize96dpi, ctx ? ctx->dpi : 96); }
    bool IsSpacer() const override { return true; }
    bool GreedyLocallyOnly() const override { return greedyLocallyOnly; }

    Size idealSize96dpi;
    LayoutFlags layoutFlags;
    bool greedyLocallyOnly;
};

class BoxLayoutItem : public ContainerLayoutItem {
public:
    LayoutFlags Flags() const override;
    bool IsMinSizer() const override { return true; }
    Size MinSize() override { return MinSizeForSize(geometry.ClientSize); }
    bool IsIdealSizer() const override { return true; }
    Size IdealSize() override { return MinSizeForSize(geometry.ClientSize); }
    int HeightForWidth(int w) override { return MinSizeForSize({w, geometry.ClientSize.Height}).Height; }
    Size MinSizeForSize(Size size) override;
    std::vector<LayoutResultItem> PerformLayout() override;

    std::mutex mutex;
    std::map<Size, Size> size2MinSize;
    Orientation orientation = Horizontal;
};

class FlowLayoutItem : public ContainerLayoutItem {
public:
    LayoutFlags Flags() const override { return AllLayoutFlags; }
    bool IsMinSizer() const override { return true; }
    Size MinSize() override { return MinSizeForSize(geometry.ClientSize); }
    bool HasHeightForWidth() override { return true; }
    int HeightForWidth(int w) override { return MinSizeForSize({w, geometry.ClientSize.Height}).Height; }
    Size MinSizeForSize(Size size) override;
    std::vector<LayoutResultItem> PerformLayout() override;

    std::mutex mutex;
    std::map<Size, Size> size2MinSize;

private:
    struct Section {
        std::vector<std::pair<LayoutItem*, Size>> items;
        int primarySpaceLeft = 0;
        int secondaryMinSize = 0;
    };
    std::vector<Section> sectionsForPrimarySize(int width);
    // The height of the row's tallest item at the widths it was laid out to.
    static int rowItemHeight(const std::vector<BoxItem>& records, const std::vector<Rect>& rects);
    // The row as a horizontal box: the sides' margins, the top's only for
    // the first row, the bottom's only for the last.
    BoxFrame rowFrame(size_t row, size_t rows) const;
};

// A box's flags: shrinkable and growable without children, else the union of
// the flags of the children that take part, splitter handles and locally
// greedy spacers aside.
LayoutFlags boxFlagsOf(const std::vector<std::shared_ptr<LayoutItem>>& children);

// The effective minimum: MinSize, else IdealSize, else 0×0, raised to the
// geometry's minimum and capped by a positive maximum.
Size effectiveMinSize(LayoutItem* item);

// What the box engine takes of a container's items: each one's ideal size
// (none for an item whose height follows its width), effective minimum,
// maximum, flags, stretch factor and alignment.
std::vector<BoxItem> boxItemsOf(ContainerLayoutItem* container, const std::vector<LayoutItem*>& items);
// The container's alignment, and its margins and spacing in pixels at its
// context's DPI.
BoxFrame boxFrameOf(const ContainerLayoutItem& container, Orientation orientation);
// Each item with its rectangle.
std::vector<LayoutResultItem> resultsOf(const std::vector<LayoutItem*>& items, const std::vector<Rect>& rects);

// Fills the minimum-size cache children first, then computes every
// container's results, top down. Stops early and returns nothing once
// cancelled() says so.
std::vector<LayoutResult> layoutTree(const std::shared_ptr<ContainerLayoutItem>& root, Size clientSize,
                                     const std::function<bool()>& cancelled);
