#pragma once
// Layout items: the snapshot of a window tree that one layout pass works on.
//
// The window thread builds the items (copying everything a pass needs out of
// the widgets), the layout performer computes on them off the window thread,
// and the results come back as rectangles per container.

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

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
class greedyLayoutItem : public LayoutItem {
public:
    LayoutFlags Flags() const override { return 63; }
    bool IsMinSizer() const override { return true; }
    Size MinSize() override { return SizeFrom96DPI({50, 50}, ctx ? ctx->dpi : 96); }
    bool IsIdealSizer() const override { return true; }
    Size IdealSize() override { return SizeFrom96DPI({100, 100}, ctx ? ctx->dpi : 96); }
};

class spacerLayoutItem : public LayoutItem {
public:
    spacerLayoutItem(Size idealSize96dpi, LayoutFlags flags, bool greedyLocallyOnly)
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

class boxLayoutItem : public ContainerLayoutItem {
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
    std::map<HWND, int> hwnd2StretchFactor;
};

class flowLayoutItem : public ContainerLayoutItem {
public:
    LayoutFlags Flags() const override { return 63; }
    bool IsMinSizer() const override { return true; }
    Size MinSize() override { return MinSizeForSize(geometry.ClientSize); }
    bool HasHeightForWidth() override { return true; }
    int HeightForWidth(int w) override { return MinSizeForSize({w, geometry.ClientSize.Height}).Height; }
    Size MinSizeForSize(Size size) override;
    std::vector<LayoutResultItem> PerformLayout() override;

    std::mutex mutex;
    std::map<Size, Size> size2MinSize;
    std::map<HWND, int> hwnd2StretchFactor;

private:
    struct Section {
        std::vector<std::pair<LayoutItem*, Size>> items;
        int primarySpaceLeft = 0;
        int secondaryMinSize = 0;
    };
    std::vector<Section> sectionsForPrimarySize(int width);
    int rowItemHeight(const Section& s, const std::vector<LayoutResultItem>& results);
};

// A box's flags: 15 without children, else the union of the flags of the
// children that take part, splitter handles and locally greedy spacers aside.
LayoutFlags boxFlagsOf(const std::vector<std::shared_ptr<LayoutItem>>& children);

// The effective minimum: MinSize, else IdealSize, else 0×0, raised to the
// geometry's minimum and capped by a positive maximum.
Size effectiveMinSize(LayoutItem* item);

// The box algorithm: one rectangle per item, in the order of the items.
std::vector<LayoutResultItem> boxLayoutItems(ContainerLayoutItem* container, const std::vector<LayoutItem*>& items,
                                             Orientation orientation, Alignment2D alignment, Rect bounds,
                                             Margins margins96dpi, int spacing96dpi,
                                             const std::map<HWND, int>& hwnd2StretchFactor);

// Fills the minimum-size cache children first, then computes every
// container's results, top down. Stops early and returns nothing once
// cancelled() says so.
std::vector<LayoutResult> layoutTree(const std::shared_ptr<ContainerLayoutItem>& root, Size clientSize,
                                     const std::function<bool()>& cancelled);
