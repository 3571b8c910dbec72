#pragma once
// Splitters: panes side by side (or stacked) with a draggable handle between
// each two neighbours, placed by the splitter's own layout, which remembers
// pane sizes between passes.

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "toolkit/core/container.h"
#include "toolkit/layout/layout.h"

// One pane's record; lives as long as the pane.
struct SplitterLayoutItem {
    int size = 0;              // pixels in the main direction
    int oldExplicitSize = 0;   // set by the last drag, 0 = none
    int stretchFactor = 1;
    int growth = 0;            // pixels gained or lost in the current arrangement
    int visibleChangedHandle = -1;
    bool fixed = false;
    bool keepSize = false;
    bool wasVisible = true;
};

class SplitterLayout : public LayoutBase {
public:
    explicit SplitterLayout(::Orientation o) : orientation(o) {}

    ::Orientation Orientation() const { return orientation; }
    MaybeError SetOrientation(::Orientation o);
    int StretchFactor(WidgetBase* widget);
    MaybeError SetStretchFactor(WidgetBase* widget, int factor);
    std::shared_ptr<ContainerLayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;

    ::Orientation orientation;
    std::map<HWND, std::shared_ptr<SplitterLayoutItem>> hwnd2Item;
    bool suspended = false;
    // Serialises the pane records between the window thread and a pass.
    std::shared_ptr<std::mutex> recordsMutex = std::make_shared<std::mutex>();
};

class SplitterHandle : public WidgetBase {
public:
    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
};

class Splitter : public ContainerBase {
public:
    int HandleWidth() const { return handleWidth; }
    // "invalid handle width" for w <= 0.
    MaybeError SetHandleWidth(int w);
    ::Orientation Orientation() const { return layoutImpl->orientation; }
    bool Fixed(WidgetBase* pane);
    MaybeError SetFixed(WidgetBase* pane, bool fixed);
    // The splitter keeps its own layout: "not supported".
    MaybeError SetLayout(std::shared_ptr<LayoutBase> layout) override;
    ::SplitterLayout* SplitterLayout() const { return layoutImpl.get(); }
    // The panes' sizes in the main direction, in pixels, in their order.
    std::vector<int> PaneSizes();
    // Gives the panes these sizes in their order, as dragging the handles
    // would; the layout then fits them into the splitter's room.
    void SetPaneSizes(const std::vector<int>& sizes);

    MaybeError onInsertedWidget(int index, WidgetBase* widget) override;
    MaybeError onRemovingWidget(int index, WidgetBase* widget) override;
    MaybeError onRemovedWidget(int index, WidgetBase* widget) override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    int handleWidth = 5;
    POINT mouseDownPos{};
    SplitterHandle* draggedHandle = nullptr;
    bool removing = false;
    std::shared_ptr<::SplitterLayout> layoutImpl;

    MaybeError applyOrientation(::Orientation o);

private:
    void attachHandle(SplitterHandle* handle);
    void onHandleMouseDown(SplitterHandle* handle, int x, int y, MouseButton button);
    void onHandleMouseMove(SplitterHandle* handle, int x, int y);
    void onHandleMouseUp(SplitterHandle* handle);
    // The nearest visible children before and after the handle.
    std::pair<WidgetBase*, WidgetBase*> neighbours(SplitterHandle* handle);
};

Result<std::shared_ptr<Splitter>> newSplitter(Container* parent, Orientation orientation);
inline Result<std::shared_ptr<Splitter>> NewHSplitter(Container* parent) { return newSplitter(parent, Horizontal); }
inline Result<std::shared_ptr<Splitter>> NewVSplitter(Container* parent) { return newSplitter(parent, Vertical); }
