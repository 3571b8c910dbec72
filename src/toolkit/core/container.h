#pragma once
// Containers and their child lists.

#include "toolkit/core/widget.h"
#include "toolkit/layout/layout.h"

class ContainerBase;

// An ordered list of widgets whose container hears of every change.
class WidgetList {
public:
    explicit WidgetList(ContainerBase* observer) : observer(observer) {}

    MaybeError Add(std::shared_ptr<WidgetBase> widget) { return Insert(Len(), std::move(widget)); }
    // "cannot insert same widget multiple times" for a widget already listed.
    MaybeError Insert(int index, std::shared_ptr<WidgetBase> widget);
    MaybeError Remove(WidgetBase* widget);
    MaybeError RemoveAt(int index);
    MaybeError Clear();
    int Index(const WidgetBase* widget) const;
    bool Contains(const WidgetBase* widget) const { return Index(widget) >= 0; }
    WidgetBase* At(int index) const { return items[static_cast<size_t>(index)].get(); }
    int Len() const { return static_cast<int>(items.size()); }

    std::vector<std::shared_ptr<WidgetBase>> items;
    ContainerBase* observer;
    WidgetBase* widgetInRemoval = nullptr;
};

class Container : public LayoutHost, public ContainerHooks {
public:
    virtual ~Container() = default;
    virtual ContainerBase* AsContainerBase() = 0;
    virtual WindowBase* AsWindow() = 0;
    virtual WidgetList& Children() = 0;

    void forEachChild(const std::function<void(WindowBase&)>& f) override;
    bool hasLayout() override { return Layout() != nullptr; }

    int hostDPI() override { return AsWindow()->DPI(); }
    void hostRequestLayout() override;
    HWND childHandle(const LayoutChild* child) override;
};

class ContainerBase : public WidgetBase, public Container {
public:
    ::Container* AsContainer() override { return this; }
    ContainerHooks* AsContainerHooks() override { return this; }
    ContainerBase* AsContainerBase() override { return this; }
    WindowBase* AsWindow() override { return this; }
    WidgetList& Children() override { return children; }
    std::shared_ptr<LayoutBase> Layout() override { return layout; }
    MaybeError SetLayout(std::shared_ptr<LayoutBase> layout) override;

    // The bare item of the container's layout (or the stand-by layout);
    // the tree builder fills in the children.
    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void applyEnabled() override;
    void applyFont() override;
    // The children's windows go with this one; they forget their parent
    // first, since the container object may be gone before they hear of it.
    void Dispose() override;

    virtual MaybeError onInsertingWidget(int index, WidgetBase* widget);
    virtual MaybeError onInsertedWidget(int index, WidgetBase* widget);
    virtual MaybeError onRemovingWidget(int index, WidgetBase* widget);
    virtual MaybeError onRemovedWidget(int index, WidgetBase* widget);

    std::shared_ptr<LayoutBase> layout;
    WidgetList children{this};
    std::int32_t nextChildID = 0;
    bool persistent = false;
};

// Routes the notifications a container receives to the controls they name.
// Returns true when the message was handled, with its result.
bool routeContainerMessage(ContainerBase* container, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);

class Composite : public ContainerBase {};

Result<std::shared_ptr<Composite>> NewCompositeWithStyle(::Container* parent, DWORD style);
inline Result<std::shared_ptr<Composite>> NewComposite(::Container* parent) { return NewCompositeWithStyle(parent, 0); }
