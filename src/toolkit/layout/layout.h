#pragma once
// Box and flow layouts: how a container places its children.

#include <map>
#include <memory>

#include "base/error.h"
#include "toolkit/layout/layoutitem.h"

class LayoutBase;

// A child of a layout's container as the layout sees it: a key that the
// container turns into the child's window handle. Widgets are such keys.
class LayoutChild {
protected:
    ~LayoutChild() = default;
};

// What a layout needs of the container it serves; the window core's
// containers implement it.
class LayoutHost {
public:
    virtual std::shared_ptr<LayoutBase> Layout() = 0;
    virtual MaybeError SetLayout(std::shared_ptr<LayoutBase> layout) = 0;
    // The DPI of the container's window.
    virtual int hostDPI() = 0;
    // Asks for a pass when the container has a window.
    virtual void hostRequestLayout() = 0;
    // The handle of one of the container's children; none for another widget.
    virtual HWND childHandle(const LayoutChild* child) = 0;

protected:
    ~LayoutHost() = default;
};

class LayoutBase : public std::enable_shared_from_this<LayoutBase> {
public:
    virtual ~LayoutBase() = default;

    LayoutHost* Container() const { return container; }
    // Detaches from the former container and attaches to c.
    void SetContainer(LayoutHost* c);
    ::Margins Margins() const { return margins96dpi; }
    MaybeError SetMargins(::Margins m);
    int Spacing() const { return spacing96dpi; }
    MaybeError SetSpacing(int n);
    Alignment2D Alignment() const { return alignment; }
    MaybeError SetAlignment(Alignment2D a);

    // A container item without children.
    virtual std::shared_ptr<ContainerLayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) = 0;
    // The stretch factor the item of the child with this handle carries.
    virtual int stretchFactorOfHandle(HWND) const { return 1; }

    // Pixel margins and spacing for the container's DPI.
    void updateMargins();
    void requestContainerLayout();

    LayoutHost* container = nullptr;
    ::Margins margins96dpi;
    ::Margins margins;
    int spacing96dpi = 0;
    int spacing = 0;
    Alignment2D alignment = AlignHVDefault;
    bool resetNeeded = false;
    bool dirty = false;

protected:
    // Shared by both kinds: "container required", "unknown widget",
    // "factor must be >= 1".
    MaybeError setStretchFactorIn(std::map<HWND, int>& factors, const LayoutChild* widget, int factor);
    int stretchFactorIn(const std::map<HWND, int>& factors, const LayoutChild* widget) const;
    static int factorOfHandle(const std::map<HWND, int>& factors, HWND child);
};

using Layout = LayoutBase;

class BoxLayout : public LayoutBase {
public:
    explicit BoxLayout(::Orientation o) : orientation(o) {}

    ::Orientation Orientation() const { return orientation; }
    MaybeError SetOrientation(::Orientation o);
    int StretchFactor(const LayoutChild* widget) const { return stretchFactorIn(hwnd2StretchFactor, widget); }
    MaybeError SetStretchFactor(const LayoutChild* widget, int factor) {
        return setStretchFactorIn(hwnd2StretchFactor, widget, factor);
    }
    std::shared_ptr<ContainerLayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    int stretchFactorOfHandle(HWND child) const override { return factorOfHandle(hwnd2StretchFactor, child); }

    ::Orientation orientation;
    std::map<HWND, int> hwnd2StretchFactor;
};

class FlowLayout : public LayoutBase {
public:
    int StretchFactor(const LayoutChild* widget) const { return stretchFactorIn(hwnd2StretchFactor, widget); }
    MaybeError SetStretchFactor(const LayoutChild* widget, int factor) {
        return setStretchFactorIn(hwnd2StretchFactor, widget, factor);
    }
    std::shared_ptr<ContainerLayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    int stretchFactorOfHandle(HWND child) const override { return factorOfHandle(hwnd2StretchFactor, child); }

    std::map<HWND, int> hwnd2StretchFactor;
};

std::shared_ptr<BoxLayout> NewHBoxLayout();
// What a container without a layout, or without children, is laid out by:
// horizontal, margins 0, spacing 6.
std::shared_ptr<BoxLayout> standbyLayout();
std::shared_ptr<BoxLayout> NewVBoxLayout();
std::shared_ptr<FlowLayout> NewFlowLayout();
