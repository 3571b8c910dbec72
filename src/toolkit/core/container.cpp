/*
 * Keeps a container's child list, the native parent links and the layout in step, and hands the
 * notifications that Windows sends to a parent window on to the control they concern. List changes
 * pass through Insert and RemoveAt, which call the observer's hooks before and after the vector
 * changes; the hooks in ContainerBase move the native window and request a layout. Messages enter
 * at ContainerBase::WndProc, which tries routeContainerMessage and falls back to
 * WidgetBase::WndProc when that returns false.
 */
#include "toolkit/core/container.h"

#include <commctrl.h>

#include "toolkit/core/form.h"

void Container::hostRequestLayout() {
    // Without a native window the request is dropped, not kept for later.
    if (AsWindow()->Handle()) AsWindow()->RequestLayout();
}

void Container::forEachChild(const std::function<void(WindowBase&)>& f) {
    for (auto& child : Children().items) f(*child);
}

// Both sides are compared as LayoutChild pointers, so the match holds even where that base lies at
// an offset inside the widget. An unknown child gives a null handle.
HWND Container::childHandle(const LayoutChild* child) {
    for (const auto& widget : Children().items)
        if (static_cast<const LayoutChild*>(widget.get()) == child) return widget->Handle();
    return nullptr;
}

int WidgetList::Index(const WidgetBase* widget) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == widget) return static_cast<int>(i);
    return -1;
}

// The first hook can veto the insertion while the list is still untouched. The index is not
// checked and must lie between 0 and Len().
MaybeError WidgetList::Insert(int index, std::shared_ptr<WidgetBase> widget) {
    if (Contains(widget.get())) return Error(L"cannot insert same widget multiple times");
    if (MaybeError err = observer->onInsertingWidget(index, widget.get())) return err;
    items.insert(items.begin() + index, widget);
    if (MaybeError err = observer->onInsertedWidget(index, widget.get())) {
        // When the second hook fails, the widget leaves the list again, so the caller gets the
        // error with the list as it was.
        items.erase(items.begin() + Index(widget.get()));
        return err;
    }
    return std::nullopt;
}

MaybeError WidgetList::RemoveAt(int index) {
    // This reference keeps the widget alive through both hooks, even if the list held the last
    // one. The index must be valid.
    std::shared_ptr<WidgetBase> widget = items[static_cast<size_t>(index)];
    if (MaybeError err = observer->onRemovingWidget(index, widget.get())) return err;
    widgetInRemoval = widget.get();
    items.erase(items.begin() + index);
    // An error from this hook is passed on, but the widget stays out of the list; the hook before
    // the erase is the one that can prevent a removal.
    MaybeError err = observer->onRemovedWidget(index, widget.get());
    widgetInRemoval = nullptr;
    return err;
}

MaybeError WidgetList::Remove(WidgetBase* widget) {
    const int index = Index(widget);
    // Removing a widget that is not listed counts as success.
    if (index < 0) return std::nullopt;
    return RemoveAt(index);
}

// Goes from the end, so three children leave as 2, 1, 0 and no element has to shift. The first
// error stops it, with the remaining children still listed.
MaybeError WidgetList::Clear() {
    while (!items.empty())
        if (MaybeError err = RemoveAt(Len() - 1)) return err;
    return std::nullopt;
}

MaybeError ContainerBase::onInsertingWidget(int, WidgetBase*) { return std::nullopt; }

MaybeError ContainerBase::onInsertedWidget(int, WidgetBase* widget) {
    HWND current = GetParent(widget->Handle());
    // A widget created inside this container already has the right parent and skips the move.
    if (current != hWnd) {
        LONG_PTR style = GetWindowLongPtrW(widget->Handle(), GWL_STYLE);
        SetWindowLongPtrW(widget->Handle(), GWL_STYLE, style | WS_CHILD);
        if (!::SetParent(widget->Handle(), hWnd)) return lastError(L"SetParent");
        // The id lets routeContainerMessage find the child again through GetDlgItem. The counter
        // is raised before use, so from its initial 0 the first id is 1.
        nextChildID++;
        SetWindowLongPtrW(widget->Handle(), GWLP_ID, nextChildID);
        Rect b = widget->BoundsPixels();
        // HWND_BOTTOM puts the widget behind its siblings in z-order, which is also the Tab order.
        // SWP_FRAMECHANGED makes Windows take up the changed style.
        SetWindowPos(widget->Handle(), HWND_BOTTOM, b.X, b.Y, b.Width, b.Height, SWP_FRAMECHANGED | SWP_NOACTIVATE);
    }
    widget->parent = this;
    // Set again now that the parent is known: a null font means that the widget follows its
    // container, as applyFont treats it.
    widget->SetFont(widget->font);
    RequestLayout();
    return std::nullopt;
}

MaybeError ContainerBase::onRemovingWidget(int, WidgetBase*) { return std::nullopt; }

MaybeError ContainerBase::onRemovedWidget(int, WidgetBase* widget) {
    // A widget in disposal is losing its window anyway, so only one that lives on is turned into a
    // hidden top-level window. Hiding comes first, or it would show up loose on the desktop.
    if (widget->Handle() && !widget->inDisposal) {
        ShowWindow(widget->Handle(), SW_HIDE);
        LONG_PTR style = GetWindowLongPtrW(widget->Handle(), GWL_STYLE);
        SetWindowLongPtrW(widget->Handle(), GWL_STYLE, (style & ~WS_CHILD) | WS_POPUP);
        ::SetParent(widget->Handle(), nullptr);
    }
    widget->parent = nullptr;
    RequestLayout();
    return std::nullopt;
}

MaybeError ContainerBase::SetLayout(std::shared_ptr<LayoutBase> value) {
    if (value == layout) return std::nullopt;
    std::shared_ptr<LayoutBase> old = std::move(layout);
    // Stored before the SetContainer calls, so that a call back into SetLayout with the same
    // layout ends at the first test.
    layout = value;
    // A layout that has meanwhile gone to another container keeps that link.
    if (old && old->container == this) old->SetContainer(nullptr);
    if (value && value->container != this) value->SetContainer(this);
    return std::nullopt;
}

std::shared_ptr<LayoutItem> ContainerBase::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    // An empty container uses the stand-by layout even when it has a layout of its own.
    if (layout && children.Len() > 0) return layout->CreateLayoutItem(ctx);
    return standbyLayout()->CreateLayoutItem(ctx);
}

void ContainerBase::Dispose() {
    // Holds the object until the end of the method, in case disposal drops the last other
    // reference.
    auto keep = shared_from_this();
    for (auto& child : children.items) child->parent = nullptr;
    WidgetBase::Dispose();
}

void ContainerBase::applyEnabled() {
    WidgetBase::applyEnabled();
    // The call is virtual, so a nested container carries the state on to its own children.
    for (auto& child : children.items) child->applyEnabled();
}

void ContainerBase::applyFont() {
    WidgetBase::applyFont();
    // A child with its own font is skipped, and the walk does not go below it.
    for (auto& child : children.items)
        if (!child->font) child->applyFont();
}

bool routeContainerMessage(ContainerBase* container, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    switch (msg) {
    case WM_COMMAND: {
        result = 0;
        // A non-zero lParam is the handle of the control that sent the notification. It counts as
        // handled even if no child is found for the id.
        if (lParam != 0) {
            if (WindowBase* child = windowFromHandle(GetDlgItem(hwnd, LOWORD(wParam))))
                child->WndProc(child->Handle(), msg, wParam, lParam);
            return true;
        }
        // Without a control, a high word of 1 marks an accelerator, which ends here. Zero comes
        // from a menu or from the dialog key handling, which sends IDOK for Enter and IDCANCEL for
        // Esc.
        if (HIWORD(wParam) != 0) return true;
        const WORD id = LOWORD(wParam);
        if (FormBase* form = container->Form()) {
            WidgetBase* button = form->buttonForDialogKey(id);
            if (button && button->Visible() && button->Enabled()) button->pressByDialogKey();
        }
        return true;
    }
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        // The container itself is excluded because its WndProc would route the message straight
        // back here without end.
        if (WindowBase* child = windowFromHandle(hdr->hwndFrom); child && child != container) {
            result = child->WndProc(child->Handle(), msg, wParam, lParam);
            return true;
        }
        return false;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        if (WindowBase* child = windowFromHandle(dis->hwndItem)) {
            result = child->WndProc(child->Handle(), msg, wParam, lParam);
            return true;
        }
        return false;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
        // MEASUREITEMSTRUCT carries no window handle, so the child is looked up by its control id.
        if (WindowBase* child = windowFromHandle(GetDlgItem(hwnd, static_cast<int>(mis->CtlID)))) {
            result = child->WndProc(child->Handle(), msg, wParam, lParam);
            return true;
        }
        return false;
    }
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT: {
        HWND control = reinterpret_cast<HWND>(lParam);
        HDC dc = reinterpret_cast<HDC>(wParam);
        WindowBase* w = windowFromHandle(control);
        if (!w) return false;
        // A part is coloured as its owner.
        if (w->partOf) w = w->partOf;
        COLORREF textColor = GetSysColor(COLOR_WINDOWTEXT);
        if (COLORREF own = w->textColorOverride()) textColor = own;
        SetTextColor(dc, textColor);
        WidgetBase* wb = w->AsWidgetBase();
        std::shared_ptr<Brush> brush = wb ? wb->effectiveBackground() : nullptr;
        if (brush) {
            if (w->AsContainer()) SetBkMode(dc, TRANSPARENT);
            // Gives the text cells the brush's colour; otherwise the characters would stand on
            // boxes of another shade.
            if (brush->kind() == Brush::Kind::Solid) SetBkColor(dc, brush->Color());
            result = reinterpret_cast<LRESULT>(brush->Handle());
            return true;
        }
        // A read-only or disabled edit control sends WM_CTLCOLORSTATIC instead of WM_CTLCOLOREDIT,
        // hence the second test. The system brush returned below belongs to Windows and must not
        // be deleted.
        if (msg == WM_CTLCOLOREDIT || (msg == WM_CTLCOLORSTATIC && w->isEditField())) {
            const bool readOnly = (GetWindowLongPtrW(control, GWL_STYLE) & ES_READONLY) != 0;
            const int sys = readOnly ? COLOR_BTNFACE : COLOR_WINDOW;
            SetBkColor(dc, GetSysColor(sys));
            result = reinterpret_cast<LRESULT>(GetSysColorBrush(sys));
            return true;
        }
        return false;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!(wp->flags & SWP_NOSIZE) && container->layout && container->background &&
            container->background->kind() == Brush::Kind::Null)
            container->Invalidate();
        // Not reported as handled, because the default processing of this message is what produces
        // WM_SIZE and WM_MOVE.
        return false;
    }
    default:
        return false;
    }
}

LRESULT ContainerBase::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_HSCROLL || msg == WM_VSCROLL) return WidgetBase::WndProc(hwnd, msg, wParam, lParam);
    LRESULT result = 0;
    if (routeContainerMessage(this, hwnd, msg, wParam, lParam, result)) return result;
    return WidgetBase::WndProc(hwnd, msg, wParam, lParam);
}

Result<std::shared_ptr<Composite>> NewCompositeWithStyle(::Container* parent, DWORD style) {
    auto c = std::make_shared<Composite>();
    c->persistent = true;
    // WS_EX_CONTROLPARENT lets Tab and the other dialog keys reach the controls inside the
    // composite.
    if (MaybeError err = InitWidget(c.get(), parent, compositeWindowClass, style | WS_CHILD | WS_VISIBLE,
                                    WS_EX_CONTROLPARENT))
        return std::unexpected(*err);
    c->SetBackground(Brush::NullBrush());
    return c;
}
