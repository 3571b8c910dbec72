#pragma once
// Group boxes: a frame with a title around an inner composite that holds
// the children.

#include "toolkit/core/container.h"

class GroupBox : public WidgetBase, public Container {
public:
    ::Container* AsContainer() override { return this; }
    ContainerHooks* AsContainerHooks() override { return this; }
    ContainerBase* AsContainerBase() override { return composite.get(); }
    WindowBase* AsWindow() override { return this; }
    WidgetList& Children() override { return composite ? composite->children : noChildren; }
    std::shared_ptr<LayoutBase> Layout() override { return composite ? composite->layout : nullptr; }
    MaybeError SetLayout(std::shared_ptr<LayoutBase> layout) override { return composite->SetLayout(std::move(layout)); }

    std::wstring Title() const;
    MaybeError SetTitle(const std::wstring& title);
    Event& TitleChanged() { return titleChangedPublisher.Event(); }

    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void applyFont() override;

    HWND hWndGroupBox = nullptr;
    std::shared_ptr<Composite> composite;
    int headerHeight = 0;
    EventPublisher titleChangedPublisher;
    // What Children() gives before the inner composite exists.
    WidgetList noChildren{nullptr};

    MaybeError initGroupBox(::Container* parent);
};

Result<std::shared_ptr<GroupBox>> NewGroupBox(Container* parent);
