/*
 * Turns a container and its children into a tree of layout items, and later moves the real windows
 * to the bounds computed for them. The container function and the widget function call each other
 * to descend through nested containers, and one LayoutContext is shared by the whole tree. Items
 * carry window handles rather than window pointers, so applying results looks each window up again
 * and passes over those that have gone meanwhile. Once everything is moved, the form's keyboard
 * focus is settled.
 */
#include "toolkit/core/itemtree.h"

#include "toolkit/core/container.h"
#include "toolkit/core/form.h"
#include "toolkit/layout/layout.h"

namespace {

int dpiOf(Container* container) { return container->AsWindow()->DPI(); }

}  // namespace

// A dpi of 0 stands for the DPI of the container's own window.
std::shared_ptr<ContainerLayoutItem> CreateLayoutItemsForContainer(Container* container, int dpi) {
    return createLayoutItemsForContainerWithContext(container,
                                                    std::make_shared<LayoutContext>(dpi ? dpi : dpiOf(container)));
}

std::shared_ptr<ContainerLayoutItem> createLayoutItemsForContainerWithContext(Container* container,
                                                                              const std::shared_ptr<LayoutContext>& ctx) {
    WindowBase* window = container->AsWindow();
    // The stand-by layout serves a container without a layout or without
    // children; its margins, spacing and alignment are the ones that count.
    std::shared_ptr<LayoutBase> layout = container->Layout();
    if (!layout || container->Children().Len() == 0) layout = standbyLayout();
    std::shared_ptr<ContainerLayoutItem> item;
    if (WidgetBase* widget = window->AsWidgetBase()) {
        // A widget that is a container has to return a ContainerLayoutItem here, because the
        // fields below are filled in unconditionally.
        item = std::dynamic_pointer_cast<ContainerLayoutItem>(widget->CreateLayoutItem(ctx));
    } else {
        item = layout->CreateLayoutItem(ctx);
    }
    item->ctx = ctx;
    item->handle = window->Handle();
    item->visible = window->visible;
    if (WidgetBase* widget = window->AsWidgetBase()) {
        item->geometry = widget->geometry;
        item->geometry.ConsumingSpaceWhenInvisible = widget->alwaysConsumeSpace;
    }
    item->alignment = layout->alignment;
    item->margins96dpi = layout->margins96dpi;
    item->spacing96dpi = layout->spacing96dpi;
    // An item that arrives with children already filled in keeps them; only an empty one gets its
    // children from the container's list, in list order.
    if (item->children.empty()) {
        for (auto& child : container->Children().items) {
            std::shared_ptr<LayoutItem> childItem = createLayoutItemForWidgetWithContext(child.get(), ctx);
            // A widget without an item, such as the status bar, takes no part in the layout.
            if (!childItem) continue;
            childItem->ctx = ctx;
            // This is a plain pointer upwards while ownership runs downwards, so the root must
            // stay alive as long as any item's parent is used.
            childItem->parent = item.get();
            // The stretch factor is found by window handle, so the child's handle has to be set
            // before this.
            childItem->stretch = layout->stretchFactorOfHandle(childItem->handle);
            item->children.push_back(std::move(childItem));
        }
    }
    return item;
}

std::shared_ptr<LayoutItem> createLayoutItemForWidget(WidgetBase* widget) {
    return createLayoutItemForWidgetWithContext(widget, std::make_shared<LayoutContext>(widget->DPI()));
}

std::shared_ptr<LayoutItem> createLayoutItemForWidgetWithContext(WidgetBase* widget,
                                                                 const std::shared_ptr<LayoutContext>& ctx) {
    std::shared_ptr<LayoutItem> item;
    if (Container* c = widget->AsContainer()) {
        // A nested container without a layout is left out, whereas one passed directly to the
        // container function falls back to the stand-by layout.
        if (!c->Layout()) return nullptr;
        item = createLayoutItemsForContainerWithContext(c, ctx);
    } else {
        item = widget->CreateLayoutItem(ctx);
    }
    if (!item) return nullptr;
    // For a nested container these assignments repeat some of the container function's work, then
    // add what only a widget has: its alignment and its size limits.
    item->ctx = ctx;
    item->handle = widget->Handle();
    item->visible = widget->visible;
    item->geometry = widget->geometry;
    item->geometry.Alignment = widget->alignment;
    // The limits are kept in 96 DPI units and scaled here: a minimum width of 100 becomes 150 at
    // 144 DPI.
    item->geometry.MinSize = SizeFrom96DPI(widget->minSize96dpi, ctx->dpi);
    item->geometry.MaxSize = SizeFrom96DPI(widget->maxSize96dpi, ctx->dpi);
    item->geometry.ConsumingSpaceWhenInvisible = widget->alwaysConsumeSpace;
    return item;
}

namespace {

struct FocusSearch {
    HWND found = nullptr;
};

BOOL CALLBACK findFocusCandidate(HWND hwnd, LPARAM lParam) {
    auto* search = reinterpret_cast<FocusSearch*>(lParam);
    const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
    // Returning TRUE goes on to the next window. IsWindowVisible also looks at the ancestors, so a
    // control on a hidden page does not qualify.
    if (!IsWindowVisible(hwnd) || !IsWindowEnabled(hwnd) || !(style & WS_TABSTOP)) return TRUE;
    // Windows the toolkit does not know pass on their style alone; toolkit widgets can still
    // decline.
    if (WindowBase* w = windowFromHandle(hwnd); w && w->AsWidgetBase() && !w->AsWidgetBase()->focusableAfterLayout())
        return TRUE;
    search->found = hwnd;
    return FALSE;
}

void focusFirstCandidate(FormBase* form) {
    // A disabled form (the owner of a running modal dialog) keeps its hands
    // off the focus, which belongs to the dialog.
    if (!form->clientComposite || !IsWindowEnabled(form->Handle())) return;
    HWND focus = GetFocus();
    // The focus is given when the thread has none or the form itself holds it. A focus on a
    // control inside this form is left alone, while one inside another toolkit form is taken over.
    bool give = focus == nullptr || focus == form->Handle();
    if (!give) {
        WindowBase* top = windowFromHandle(GetAncestor(focus, GA_ROOT));
        give = top && top->AsFormBase() && top != form;
    }
    if (!give) return;
    FocusSearch search;
    EnumChildWindows(form->clientComposite->Handle(), findFocusCandidate, reinterpret_cast<LPARAM>(&search));
    if (!search.found) return;
    // The window found may be a native control inside a widget, so the walk climbs to the nearest
    // registered window. Only that one is asked, and the search ends there even if it is no
    // widget.
    for (HWND h = search.found; h; h = GetParent(h)) {
        if (WindowBase* w = windowFromHandle(h)) {
            if (WidgetBase* widget = w->AsWidgetBase()) widget->focusByLayout();
            return;
        }
    }
}

}  // namespace

// An error returns at once: batches already finished stay applied, and the focus step is left out.
MaybeError applyLayoutResults(const std::vector<LayoutResult>& results) {
    FormBase* form = nullptr;
    for (const LayoutResult& lr : results) {
        if (lr.items.empty()) continue;
        // The count only sizes the batch, so it does no harm that some items are skipped below.
        HDWP hdwp = BeginDeferWindowPos(static_cast<int>(lr.items.size()));
        if (!hdwp) return lastError(L"BeginDeferWindowPos");
        for (const LayoutResultItem& ri : lr.items) {
            if (!ri.Item->handle) continue;
            WindowBase* w = windowFromHandle(ri.Item->handle);
            if (!w) continue;
            if (!form) form = w->Form();
            const Rect current = w->BoundsPixels();
            // BoundsPixels gives a child's position in its parent's client coordinates, the same
            // terms the target is applied in, so equal rectangles need no move.
            if (current == ri.Bounds) continue;
            if (WidgetBase* widget = w->AsWidgetBase(); widget && widget->keepsBoundsAgainst(current, ri.Bounds))
                continue;
            // Each call may return a different batch handle, which has to replace the old one.
            // After a null the batch is lost and must not be ended.
            hdwp = DeferWindowPos(hdwp, ri.Item->handle, nullptr, ri.Bounds.X, ri.Bounds.Y, ri.Bounds.Width,
                                  ri.Bounds.Height, SWP_NOACTIVATE | SWP_NOOWNERZORDER | SWP_NOZORDER);
            if (!hdwp) return lastError(L"DeferWindowPos");
            w->invalidateBorderInParent();
        }
        if (!EndDeferWindowPos(hdwp)) return lastError(L"EndDeferWindowPos");
    }
    if (form) focusFirstCandidate(form);
    return std::nullopt;
}
