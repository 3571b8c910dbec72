/*
 * Gives child controls their common behaviour: creation inside a container, membership in its
 * child list, layout settings and a tooltip. Creating the window comes first and already records
 * the parent and a child ID; joining the parent's list follows. Setters that affect placement
 * finish by requesting a layout, and the size queries build a temporary layout item to get their
 * answer. Disposal leaves the list and the tooltip while the window still exists, and only then
 * destroys it.
 */
#include "toolkit/core/widget.h"

#include <commctrl.h>

#include "toolkit/core/container.h"
#include "toolkit/core/itemtree.h"

namespace {

// One tooltip per window thread; it is no toolkit window, so it keeps no
// window group alive.
thread_local HWND toolTipWindow = nullptr;

}  // namespace

HWND sharedToolTip() {
    // A remembered handle that is no longer a window is replaced by a new tooltip.
    if (toolTipWindow && IsWindow(toolTipWindow)) return toolTipWindow;
    toolTipWindow = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP, CW_USEDEFAULT,
                                    CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, nullptr, nullptr, nullptr, nullptr);
    // Setting a maximum width also lets tips break into several lines, here at 300 pixels.
    if (toolTipWindow) SendMessageW(toolTipWindow, TTM_SETMAXTIPWIDTH, 0, 300);
    return toolTipWindow;
}

namespace {
// The tooltip recognises a tool by the pair hwnd and uId, so adding, updating and removing all
// build it here.
TTTOOLINFOW toolInfo(HWND tool) {
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = GetParent(tool);
    ti.uId = reinterpret_cast<UINT_PTR>(tool);
    // This makes the tooltip ask for the text when it needs it; SetToolTipText overwrites the
    // field with the real text.
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    return ti;
}
}  // namespace

void addToolToToolTip(HWND tool) {
    if (HWND tt = sharedToolTip()) {
        TTTOOLINFOW ti = toolInfo(tool);
        SendMessageW(tt, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

// Uses the stored handle directly, since sharedToolTip would create a tooltip just to remove a
// tool from it.
void removeToolFromToolTip(HWND tool) {
    if (toolTipWindow && IsWindow(toolTipWindow)) {
        TTTOOLINFOW ti = toolInfo(tool);
        SendMessageW(toolTipWindow, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    }
}

// The widget must already be owned by a shared_ptr, as both the window registry and the child list
// take shared references to it.
MaybeError InitWidget(WidgetBase* widget, ::Container* parent, const std::wstring& className, DWORD style,
                      DWORD exStyle) {
    if (!parent) return Error(L"parent cannot be nil");
    if (MaybeError err = InitWindow(widget, parent->AsWindow(), className, style | WS_CHILD, exStyle)) return err;
    if (MaybeError err = parent->Children().Add(std::static_pointer_cast<WidgetBase>(widget->shared_from_this()))) {
        // The window exists by now, so a refusal by the list has to take it down again.
        widget->Dispose();
        return err;
    }
    return std::nullopt;
}

MaybeError WidgetBase::initKind() {
    // The callbacks hold a plain pointer to the widget; WindowBase::Dispose clears the property
    // table that contains them.
    MustRegisterProperty(L"ToolTipText",
                         ::Property([this] { return PropertyValue(toolTipText); },
                                    [this](const PropertyValue& v) -> MaybeError {
                                        if (!std::holds_alternative<std::wstring>(v)) return Error(L"string value required");
                                        return SetToolTipText(std::get<std::wstring>(v));
                                    },
                                    &toolTipTextChangedPublisher.Event()));
    return std::nullopt;
}

MaybeError WidgetBase::SetToolTipText(const std::wstring& text) {
    if (text == toolTipText) return std::nullopt;
    toolTipText = text;
    // Widgets join the shared tooltip with their first text.
    if (!toolTipRegistered) {
        addToolToToolTip(hWnd);
        toolTipRegistered = true;
    }
    if (HWND tt = sharedToolTip()) {
        TTTOOLINFOW ti = toolInfo(hWnd);
        ti.lpszText = toolTipText.data();
        SendMessageW(tt, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    }
    toolTipTextChangedPublisher.Publish();
    return std::nullopt;
}

MaybeError WidgetBase::SetParent(::Container* container) {
    if (container == parent) return std::nullopt;
    // Leaving the old list may drop the last other reference, so this one keeps the widget alive
    // until the new list has it. A null container only detaches the widget.
    auto self = std::static_pointer_cast<WidgetBase>(shared_from_this());
    if (parent) {
        if (MaybeError err = parent->Children().Remove(this)) return err;
    }
    if (container) return container->Children().Add(self);
    return std::nullopt;
}

MaybeError WidgetBase::SetAlignment(Alignment2D a) {
    // Values 0 to 9 are accepted; 10 is refused and the old alignment stays.
    if (a > 9) return Error(L"invalid Alignment value");
    if (a == alignment) return std::nullopt;
    alignment = a;
    RequestLayout();
    return std::nullopt;
}

void WidgetBase::SetAlwaysConsumeSpace(bool b) {
    if (b == alwaysConsumeSpace) return;
    alwaysConsumeSpace = b;
    RequestLayout();
}

MaybeError WidgetBase::SetMinMaxSize(::Size min, ::Size max) {
    // The base class checks the pair first, so refused limits change nothing and request no
    // layout.
    if (MaybeError err = WindowBase::SetMinMaxSize(min, max)) return err;
    RequestLayout();
    return std::nullopt;
}

::LayoutFlags WidgetBase::LayoutFlags() {
    // A container without a layout yields no item, and the flags are then 0.
    auto item = createLayoutItemForWidget(this);
    return item ? item->Flags() : 0;
}

::Size WidgetBase::SizeHint() {
    // The item is built for this one question and dropped. Without an item, or with one that has
    // no ideal size, the hint is the empty size; MinSizeHint works likewise.
    auto item = createLayoutItemForWidget(this);
    return item && item->IsIdealSizer() ? item->IdealSize() : ::Size{};
}

::Size WidgetBase::MinSizeHint() {
    auto item = createLayoutItemForWidget(this);
    return item && item->IsMinSizer() ? item->MinSize() : ::Size{};
}

void WidgetBase::focusByLayout() {
    // A refused focus stays where it was; the next pass tries again.
    std::ignore = SetFocus();
}

WindowBase* WidgetBase::containerWindow() const { return parent ? parent->AsWindow() : nullptr; }

HMENU WidgetBase::joinContainerOf(WindowBase* parentWindow) {
    ::Container* c = parentWindow->AsContainer();
    // A form's client composite is made before the form is a container.
    ContainerBase* cb = c ? c->AsContainerBase() : nullptr;
    if (!cb) return nullptr;
    // The counter is raised before use, so a container whose counter stands at 4 hands out 5 next.
    // The ID travels in the menu parameter, which is where CreateWindowExW takes a child's ID.
    cb->nextChildID++;
    // The parent is recorded before the window is created; leaveContainer takes it back if
    // creation fails.
    parent = c;
    return reinterpret_cast<HMENU>(static_cast<INT_PTR>(cb->nextChildID));
}

void WidgetBase::windowResized(::Size size) {
    // Layout items copy this geometry, so it has to follow each resize.
    geometry.Size = size;
    geometry.ClientSize = ClientBoundsPixels().Size();
    invalidateBorderInParent();
}

void WidgetBase::Dispose() {
    // Removal from the list may drop the last reference, so this one lasts to the end of the call.
    auto keep = shared_from_this();
    if (parent) {
        // Through the container's removal handling, so that it drops what it
        // keeps for the widget (a splitter: the pane's record and handle).
        inDisposal = true;
        WidgetList& list = parent->Children();
        if (MaybeError refused = list.Remove(this)) {
            // A splitter refuses to lose a handle by itself: this one goes anyway.
            list.items.erase(list.items.begin() + list.Index(this));
        }
        parent = nullptr;
    }
    // This has to come before the base class clears the handle, because the tool's identity
    // includes the window's current parent. A second Dispose finds parent, flag and handle cleared
    // and skips these steps.
    if (hWnd && toolTipRegistered) removeToolFromToolTip(hWnd);
    toolTipRegistered = false;
    WindowBase::Dispose();
}
