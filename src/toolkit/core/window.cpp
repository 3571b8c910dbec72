/*
 * Connects toolkit objects to native windows: creates or adopts a window, registers it, routes its
 * messages to the object's WndProc and takes it down again. The registry ties the two together,
 * mapping each handle to a shared reference that keeps the object alive until WM_DESTROY. The
 * first window created runs the start-up steps, which register the window classes and prepare
 * fonts, brushes and locale separators. Font, background, enabled state and owning form are found
 * by walking up from part to owner and from widget to container. Layout requests climb the same
 * way and end at the outermost window reached.
 */
#include "toolkit/core/window.h"

#include <commctrl.h>
#include <shellapi.h>
#include <windowsx.h>

#include <atomic>
#include <set>

#include "base/trace.h"

namespace {

// An entry exists from just after the window's creation until its WM_DESTROY, and it owns a
// reference to the object meanwhile.
std::map<HWND, std::shared_ptr<WindowBase>> registry;
std::set<std::wstring> registeredClasses;
std::atomic<bool> toolkitStarted{false};
wchar_t decimalSep = L'.';
wchar_t groupSep = L',';
UINT taskbarButtonCreatedMsg = 0;
UINT taskbarCreatedMsg = 0;
int programIcon = 0;

// A static inside a function is built on first use, so steps can be appended during static
// initialisation whatever the order of the source files.
std::vector<std::function<void()>>& initSteps() {
    static std::vector<std::function<void()>> steps;
    return steps;
}

wchar_t localeSeparator(LCTYPE type, wchar_t fallback) {
    wchar_t buf[8] = {};
    // Only the first character of the locale's separator is kept; a failed call or an empty result
    // gives the fallback.
    if (GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buf, 8) > 0 && buf[0] != 0) return buf[0];
    return fallback;
}

// The toolkit's own start-up steps, in the order they must run.
const bool toolkitStepsAppended = [] {
    // Static initialisation only queues these steps; they run when ensureToolkitStarted is first
    // called.
    AppendToKelvraInit([] {
        for (const wchar_t* name :
             {mainWindowWindowClass, dialogWindowClass, compositeWindowClass, groupBoxWindowClass, staticWindowClass,
              spacerWindowClass, splitterWindowClass, splitterHandleWindowClass, numberEditWindowClass,
              tableViewWindowClass, customWidgetWindowClass})
            MustRegisterWindowClassWithWndProcPtrAndStyle(name, defaultWndProc, 0);
    });
    AppendToKelvraInit([] {
        syncMessage();
        // Registered messages get their numbers at run time, so both IDs are 0 until this step has
        // run.
        taskbarButtonCreatedMsg = RegisterWindowMessageW(L"TaskbarButtonCreated");
        taskbarCreatedMsg = RegisterWindowMessageW(L"TaskbarCreated");
    });
    AppendToKelvraInit(initDefaultFont);
    AppendToKelvraInit([] {
        decimalSep = localeSeparator(LOCALE_SDECIMAL, L'.');
        groupSep = localeSeparator(LOCALE_STHOUSAND, L',');
    });
    AppendToKelvraInit(initSharedBrushes);
    return true;
}();

}  // namespace

std::map<HWND, std::shared_ptr<WindowBase>>& windowRegistry() { return registry; }

// The pointer is borrowed from the registry. Handles of windows the toolkit does not manage give
// null, so callers have to check.
WindowBase* windowFromHandle(HWND hwnd) {
    if (!hwnd) return nullptr;
    auto it = registry.find(hwnd);
    return it == registry.end() ? nullptr : it->second.get();
}

wchar_t decimalSepB() { return decimalSep; }
wchar_t groupSepB() { return groupSep; }
UINT taskbarButtonCreatedMsgId() { return taskbarButtonCreatedMsg; }
UINT taskbarCreatedMsgId() { return taskbarCreatedMsg; }

// Steps run once, in the order appended; one added after start-up has finished is stored but not
// run.
void AppendToKelvraInit(std::function<void()> step) { initSteps().push_back(std::move(step)); }

bool isToolkitWindowClass(const std::wstring& className) { return registeredClasses.contains(className); }

// Read when a class is registered, so it has to be set before the first window is created to reach
// the toolkit's own classes.
void setProgramIcon(int resourceId) { programIcon = resourceId; }

void MustRegisterWindowClassWithWndProcPtrAndStyle(const std::wstring& className, WNDPROC proc, UINT classStyle) {
    if (registeredClasses.contains(className)) stop(L"window class already registered");
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!instance) stop(L"GetModuleHandle");
    // Without a program icon, or when it cannot be loaded, the system's application icon is used.
    HICON icon = programIcon ? LoadIconW(instance, MAKEINTRESOURCEW(programIcon)) : nullptr;
    if (!icon) icon = LoadIconW(nullptr, IDI_APPLICATION);
    if (!icon) stop(L"LoadIcon");
    HCURSOR arrow = LoadCursorW(nullptr, IDC_ARROW);
    if (!arrow) stop(L"LoadCursor");
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.style = classStyle;
    wc.lpfnWndProc = proc;
    wc.hInstance = instance;
    wc.hIcon = icon;
    wc.hCursor = arrow;
    // Windows takes a system colour as a class brush in the form of its index plus one, so that
    // index 0 differs from no brush.
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = className.c_str();
    if (!RegisterClassExW(&wc)) stop(L"RegisterClassEx");
    // Recorded only after success. Window creation consults this set to decide whether a window
    // still has to be subclassed.
    registeredClasses.insert(className);
}

void ensureToolkitStarted() {
    // exchange returns the old value, so only the first caller goes on. As the flag is set before
    // the steps run, a step that creates a window does not start them again.
    if (toolkitStarted.exchange(true)) return;
    INITCOMMONCONTROLSEX icc{8, 0x802B};
    InitCommonControlsEx(&icc);
    for (auto& step : initSteps()) step();
}

LRESULT CALLBACK defaultWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    return guarded([&]() -> LRESULT {
        auto it = registry.find(hwnd);
        // This is also the path of messages sent while CreateWindowExW is still running, such as
        // WM_CREATE: the handle is registered only after that call returns. Kinds must do their
        // set-up in initKind instead.
        if (it == registry.end()) return DefWindowProcW(hwnd, msg, wParam, lParam);
        // Held for the whole message: the handler may destroy the window.
        std::shared_ptr<WindowBase> window = it->second;
        return window->WndProc(hwnd, msg, wParam, lParam);
    });
}

MaybeError InitWindow(WindowBase* window, WindowBase* parent, const std::wstring& className, DWORD style, DWORD exStyle) {
    return initWindowWithCfg(WindowCfg{window, parent, className, style, exStyle, {}});
}

// Until the window is registered, a failure only undoes the container link; from then on it goes
// through Dispose, which also destroys the window. The object must be owned by a shared_ptr.
MaybeError initWindowWithCfg(const WindowCfg& cfg) {
    ensureToolkitStarted();
    WindowBase* wb = cfg.Window;
    wb->enabled = true;
    wb->visible = (cfg.Style & WS_VISIBLE) != 0;

    HWND parentHandle = cfg.Parent ? cfg.Parent->hWnd : nullptr;
    // Parts belong to their owner and join no container, so they get no child ID here. Other
    // children must join first, because the ID is needed at creation.
    HMENU childID = cfg.Parent && !wb->partOf ? wb->joinContainerOf(cfg.Parent) : nullptr;

    // An object that already has a handle keeps that window; only the set-up below is done.
    if (!wb->hWnd) {
        const Rect& b = cfg.Bounds;
        // Four zeros mean that no bounds were given, and Windows chooses them. A rectangle of 0,
        // 0, 100, 50 counts as given, and its zeros are used as the position.
        const bool given = b.X || b.Y || b.Width || b.Height;
        wb->hWnd = CreateWindowExW(cfg.ExStyle, cfg.ClassName.c_str(), wb->name.empty() ? nullptr : wb->name.c_str(),
                                   cfg.Style | WS_CLIPSIBLINGS, given ? b.X : CW_USEDEFAULT,
                                   given ? b.Y : CW_USEDEFAULT, given ? b.Width : CW_USEDEFAULT,
                                   given ? b.Height : CW_USEDEFAULT, parentHandle, childID, nullptr, nullptr);
        if (!wb->hWnd) {
            // The error is read before the clean-up, which might change the thread's last error.
            Error err = lastError(L"CreateWindowEx");
            wb->leaveContainer();
            return err;
        }
    }

    // Dispose balances this with group->Done().
    wb->group = windowGroupManager.CreateGroup(GetCurrentThreadId());
    // Synchronize reads this copy, which stays set when Dispose clears hWnd.
    wb->syncHandle = wb->hWnd;
    // From here on messages sent to the toolkit's procedure reach the object's WndProc.
    registry[wb->hWnd] = wb->shared_from_this();

    auto fail = [wb](Error err) -> MaybeError {
        wb->Dispose();
        return err;
    };

    // Toolkit classes already use defaultWndProc; a window of another class is subclassed and its
    // own procedure kept. A null origWndProcPtr therefore marks a toolkit class in the message
    // handling below.
    if (!isToolkitWindowClass(cfg.ClassName)) {
        LONG_PTR orig = SetWindowLongPtrW(wb->hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(defaultWndProc));
        if (orig == 0) return fail(lastError(L"SetWindowLongPtr"));
        wb->origWndProcPtr = reinterpret_cast<WNDPROC>(orig);
    }

    // Setting the stored font again sends the effective one to the window, be it the window's own,
    // an inherited one or the default.
    wb->SetFont(wb->font);

    // The handle, the registry entry and the font are ready here. The three properties below come
    // later and a duplicate name ends in stop, so initKind must not register Enabled, Visible or
    // Focused itself.
    if (MaybeError err = wb->initKind()) return fail(*err);

    wb->MustRegisterProperty(L"Enabled", newBoolProperty([wb] { return wb->Enabled(); },
                                                         [wb](bool v) -> MaybeError {
                                                             wb->SetEnabled(v);
                                                             return std::nullopt;
                                                         },
                                                         &wb->EnabledChanged()));
    wb->MustRegisterProperty(L"Visible", newBoolProperty([wb] { return wb->Visible(); },
                                                         [wb](bool v) -> MaybeError {
                                                             wb->SetVisible(v);
                                                             return std::nullopt;
                                                         },
                                                         &wb->VisibleChanged()));
    wb->MustRegisterProperty(L"Focused", newReadOnlyBoolProperty([wb] { return wb->Focused(); }, &wb->FocusedChanged()));
    return std::nullopt;
}

MaybeError initPart(WindowBase* owner, WindowBase* part, const std::wstring& className, DWORD style, DWORD exStyle,
                    Rect bounds) {
    // Set before creation, so that the part skips the container link and already inherits font and
    // enabled state from its owner during set-up.
    part->partOf = owner;
    if (MaybeError err = initWindowWithCfg({part, owner, className, style | WS_CHILD, exStyle, bounds})) {
        part->partOf = nullptr;
        return err;
    }
    owner->parts.push_back(part->shared_from_this());
    return std::nullopt;
}

Result<std::shared_ptr<NativePart>> NewNativePart(WindowBase* owner, const std::wstring& className, DWORD style,
                                                  Rect bounds, int id) {
    auto part = std::make_shared<NativePart>();
    if (MaybeError err = initPart(owner, part.get(), className, style, 0, bounds)) return std::unexpected(*err);
    // Parts are created without an ID, so it is set afterwards.
    SetWindowLongPtrW(part->hWnd, GWLP_ID, id);
    return part;
}

LRESULT NativePart::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // The owner sees the message first and may answer it. Once the owner is disposed partOf is
    // null, and the part handles its messages alone.
    if (partOf && partOf->partWndProc(this, hwnd, msg, wParam, lParam, result)) return result;
    return WindowBase::WndProc(hwnd, msg, wParam, lParam);
}

::Property* WindowBase::Property(const std::wstring& propertyName) {
    auto it = name2Property.find(propertyName);
    return it == name2Property.end() ? nullptr : it->second.get();
}

void WindowBase::MustRegisterProperty(const std::wstring& propertyName, ::Property property) {
    if (name2Property.contains(propertyName)) stop(L"property already registered");
    name2Property[propertyName] = std::make_unique<::Property>(std::move(property));
}

// A window that was never initialised has no group, and the function is then dropped without being
// run.
void WindowBase::Synchronize(std::function<void()> f) {
    // Only fields fixed at creation: Dispose runs on the window thread meanwhile.
    if (group) synchronizeThrough(*group, syncHandle.load(), std::move(f));
}

FormBase* WindowBase::Form() {
    // The walk ends at a form, whose override returns itself, or with null when nothing lies
    // above.
    WindowBase* up = inheritsFrom();
    return up ? up->Form() : nullptr;
}

FormHooks* WindowBase::formHooks() {
    if (FormHooks* f = AsFormHooks()) return f;
    WindowBase* up = inheritsFrom();
    return up ? up->formHooks() : nullptr;
}

WindowBase* WindowBase::inheritsFrom() const {
    // Ownership as a part takes precedence over the container.
    if (partOf) return partOf;
    return containerWindow();
}

std::shared_ptr<Brush> WindowBase::effectiveBackground() {
    // The nearest brush that paints wins; one of kind Null lets the search go on to the window
    // above.
    for (WindowBase* w = this; w; w = w->inheritsFrom())
        if (w->background && w->background->kind() != Brush::Kind::Null) return w->background;
    return nullptr;
}

int WindowBase::DPI() const {
    if (hWnd) {
        UINT dpi = GetDpiForWindow(hWnd);
        if (dpi) return static_cast<int>(dpi);
    }
    // 96 is the unscaled DPI, used while there is no window to ask.
    return 96;
}

Rect WindowBase::BoundsPixels() const {
    RECT r{};
    if (hWnd) GetWindowRect(hWnd, &r);
    Rect b{r.left, r.top, r.right - r.left, r.bottom - r.top};
    // Child windows report their bounds in the parent's client coordinates.
    if (hWnd && (GetWindowLongPtrW(hWnd, GWL_STYLE) & WS_CHILD)) {
        POINT p{r.left, r.top};
        ScreenToClient(GetParent(hWnd), &p);
        b.X = p.x;
        b.Y = p.y;
    }
    return b;
}

MaybeError WindowBase::SetBoundsPixels(Rect b) {
    if (!MoveWindow(hWnd, b.X, b.Y, b.Width, b.Height, TRUE)) return lastError(L"MoveWindow");
    return std::nullopt;
}

MaybeError WindowBase::SetSizePixels(::Size s) {
    Rect b = BoundsPixels();
    // Goes through the virtual method, so a form still applies its minimum size.
    return SetBoundsPixels({b.X, b.Y, s.Width, s.Height});
}

MaybeError WindowBase::SetXPixels(int x) { return setBoundsField(&Rect::X, x); }
MaybeError WindowBase::SetYPixels(int y) { return setBoundsField(&Rect::Y, y); }
MaybeError WindowBase::SetWidthPixels(int w) { return setBoundsField(&Rect::Width, w); }
MaybeError WindowBase::SetHeightPixels(int h) { return setBoundsField(&Rect::Height, h); }

MaybeError WindowBase::setBoundsField(int Rect::*field, int value) {
    // The other three fields are read back from the window and sent along unchanged.
    Rect b = BoundsPixels();
    b.*field = value;
    return SetBoundsPixels(b);
}

Rect WindowBase::ClientBoundsPixels() const {
    RECT r{};
    if (hWnd) GetClientRect(hWnd, &r);
    return {r.left, r.top, r.right - r.left, r.bottom - r.top};
}

MaybeError WindowBase::SetClientSizePixels(::Size s) {
    Rect outer = BoundsPixels();
    Rect client = ClientBoundsPixels();
    // The frame is the outer size minus the client size. With 816 x 639 outside and 800 x 600
    // inside, a request for 400 x 300 sets the window to 416 x 339.
    return SetSizePixels({s.Width + outer.Width - client.Width, s.Height + outer.Height - client.Height});
}

MaybeError WindowBase::SetMinMaxSize(::Size min, ::Size max) {
    if (min.Width < 0 || min.Height < 0) return Error(L"min must be positive");
    // A maximum of 0 sets no limit in that direction: a minimum of 100 goes with a maximum of 0
    // but not with one of 50.
    if ((max.Width > 0 && max.Width < min.Width) || (max.Height > 0 && max.Height < min.Height))
        return Error(L"max must be greater as or equal to min");
    minSize96dpi = min;
    maxSize96dpi = max;
    return std::nullopt;
}

void WindowBase::SetEnabled(bool value) {
    enabled = value;
    applyEnabled();
    UpdateWindow(hWnd);
    invalidateBorderInParent();
    enabledChangedPublisher.Publish();
}

void WindowBase::applyEnabled() {
    // The native state follows the effective one, so enabling a window whose owner or container is
    // disabled leaves it natively disabled.
    EnableWindow(hWnd, enabledEffective());
    for (auto& part : parts) part->applyEnabled();
}

// The window's own flag and those of all windows above it must be set. The own flag survives while
// an ancestor is disabled, so the earlier state returns with the ancestor.
bool WindowBase::enabledEffective() const {
    if (!enabled) return false;
    const WindowBase* up = inheritsFrom();
    return !up || up->enabledEffective();
}

void WindowBase::publishVisibleChangedDeep() {
    // Descendants are told too, because showing or hiding an ancestor changes whether they can be
    // seen.
    visibleChangedPublisher.Publish();
    if (ContainerHooks* c = AsContainerHooks())
        c->forEachChild([](WindowBase& child) { child.publishVisibleChangedDeep(); });
}

void WindowBase::SetVisible(bool value) {
    // Read before ShowWindow changes it. This asks about the ancestors as well, so a widget under
    // a hidden container counts as not visible whatever its own flag says.
    const bool wasVisible = IsWindowVisible(hWnd) != 0;
    // SW_SHOWNA shows the window without activating it.
    ShowWindow(hWnd, value ? SW_SHOWNA : SW_HIDE);
    visible = value;
    publishVisibleChangedDeep();
    if (wasVisible != value) {
        if (AsWidgetBase()) {
            invalidateBorderInParent();
            RequestLayout();
        }
        visibleChangedPublisher.Publish();
    }
}

MaybeError WindowBase::SetFocus() {
    // The result is the window that had the focus, none when nothing had it:
    // only the call's error tells a failure.
    SetLastError(0);
    if (!::SetFocus(hWnd) && GetLastError() != 0) return lastError(L"SetFocus");
    return std::nullopt;
}

void WindowBase::SetSuspended(bool suspend) {
    if (suspend == suspended) return;
    // The stored flag, not IsWindowVisible: WM_SETREDRAW FALSE clears
    // WS_VISIBLE, so a resume that asked the style would never resume.
    if (visible) SendMessageW(hWnd, WM_SETREDRAW, suspend ? FALSE : TRUE, 0);
    suspended = suspend;
    // Turning redrawing on does not repaint by itself, and layout requests were dropped during the
    // suspension, so both are made up for here.
    if (!suspend && visible) {
        Invalidate();
        RequestLayout();
    }
}

void WindowBase::Invalidate() {
    if (!InvalidateRect(hWnd, nullptr, TRUE)) logLastError(L"repainting a window: InvalidateRect");
}

// Climbs from this window to the outermost one and asks only that one for a layout, since a
// changed size can affect each container on the way. The request is dropped if a window on the way
// is suspended, an ancestor is hidden or a container has no layout.
void WindowBase::RequestLayout() {
    WindowBase* w = this;
    HWND hwnd = hWnd;
    WindowBase* last = nullptr;
    bool first = true;
    while (hwnd) {
        if (w) {
            // A widget is judged by its own stored flag, a form by its real state.
            const bool isVisible = w->AsFormBase() ? IsWindowVisible(w->hWnd) != 0 : w->visible;
            // The starting window may be hidden: hiding a widget must still let its container
            // close the gap.
            if (!first && !isVisible) return;
            if (w->suspended) return;
            if (ContainerHooks* c = w->AsContainerHooks(); c && !c->hasLayout()) return;
            last = w;
            if (w->AsFormBase()) break;  // a form is top-level: its parent handle counts as 0
            // The container link is preferred to the native parent; GetParent below serves windows
            // without one. A native parent unknown to the toolkit only has to be visible.
            if (WindowBase* up = w->containerWindow()) {
                w = up;
                hwnd = w->hWnd;
                first = false;
                continue;
            }
        } else if (!IsWindowVisible(hwnd)) {
            return;
        }
        hwnd = GetParent(hwnd);
        w = windowFromHandle(hwnd);
        first = false;
    }
    if (last) last->layoutRequested();
}

std::shared_ptr<::Font> WindowBase::Font() const {
    // A window's own font comes first, then the nearest one above it, then the default font.
    if (font) return font;
    if (const WindowBase* up = inheritsFrom()) return up->Font();
    return defaultFont();
}

void WindowBase::SetFont(std::shared_ptr<::Font> value) {
    font = std::move(value);
    applyFont();
}

void WindowBase::applyFont() {
    std::shared_ptr<::Font> effective = Font();
    if (!effective || !hWnd) return;
    // The font handle is made for the window's current DPI, so the font has to be applied again
    // when the DPI changes.
    hFont = effective->handleForDPI(DPI());
    SendMessageW(hWnd, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), 1);
    // A new font changes the room a text needs. Parts with a font of their own keep it; the others
    // follow this window.
    if (AsWidgetBase()) RequestLayout();
    for (auto& part : parts)
        if (!part->font) part->applyFont();
}

void WindowBase::SetBackground(std::shared_ptr<Brush> brush) {
    background = std::move(brush);
    if (hWnd) InvalidateRect(hWnd, nullptr, TRUE);
}

std::wstring WindowBase::text() const {
    const LRESULT len = SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0);
    // WM_GETTEXT counts the terminating null in the buffer size, hence the extra character. The
    // reported length may exceed the real one, so the string is cut to what was actually copied.
    std::wstring buf(static_cast<size_t>(len) + 1, L'\0');
    const LRESULT got = SendMessageW(hWnd, WM_GETTEXT, buf.size(), reinterpret_cast<LPARAM>(buf.data()));
    buf.resize(static_cast<size_t>(got));
    return buf;
}

MaybeError WindowBase::setText(const std::wstring& value) {
    if (SendMessageW(hWnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(value.c_str())) != 1) return Error(L"WM_SETTEXT failed");
    return std::nullopt;
}

void WindowBase::Dispose() {
    auto keep = shared_from_this();
    // Moved to a local list first, so a callback that leads back into Dispose does not run them
    // again.
    auto pending = std::move(disposables);
    disposables.clear();
    for (auto& d : pending) d();
    background.reset();
    HWND h = hWnd;
    if (h) {
        // Subscribers are told while hWnd is still valid.
        disposingPublisher.Publish();
        // Cleared before DestroyWindow, which sends WM_DESTROY during the call; the handler then
        // sees that disposal is under way and does not start another.
        hWnd = nullptr;
        if (registry.contains(h)) DestroyWindow(h);
    }
    // Parts whose windows outlive this call (destroyed after their owner's
    // WM_DESTROY) must not reach back into it.
    for (auto& part : parts) part->partOf = nullptr;
    // The property callbacks hold plain pointers to this object, so they go now.
    name2Property.clear();
    // Only the call that found a handle releases the group, so repeated calls count once.
    if (h && group) group->Done();
}

LRESULT WindowBase::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_DESTROY: {
        // Put the control's own procedure back, unless someone subclassed it after us.
        if (origWndProcPtr && reinterpret_cast<WNDPROC>(GetWindowLongPtrW(hwnd, GWLP_WNDPROC)) == defaultWndProc)
            SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(origWndProcPtr));
        // The registry's reference goes on the next line and may be the last lasting one.
        auto keep = shared_from_this();
        // When the destruction began outside Dispose, the missing entry keeps Dispose from calling
        // DestroyWindow on a window already being destroyed.
        registry.erase(hwnd);
        WNDPROC orig = origWndProcPtr;
        // Dispose publishes Disposing and releases the group reference; the
        // handle is already gone from the registry, so nothing is destroyed twice.
        const bool hadHandle = hWnd != nullptr;
        if (hadHandle) Dispose();
        hWnd = nullptr;
        if (orig) return CallWindowProcW(orig, hwnd, msg, wParam, lParam);
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        // The border is redrawn only while the widget's form is the group's active one.
        if (AsWidgetBase() && group && formHooks() == group->ActiveForm()) invalidateBorderInParent();
        focusedChangedPublisher.Publish();
        break;
    case WM_ERASEBKGND:
        // Widgets are filled with the nearest painting brush, and 1 reports the background as
        // erased. Without such a brush the default handling below erases.
        if (AsWidgetBase()) {
            std::shared_ptr<Brush> brush = effectiveBackground();
            if (brush && brush->kind() != Brush::Kind::Null) {
                RECT r;
                GetClientRect(hwnd, &r);
                FillRect(reinterpret_cast<HDC>(wParam), &r, brush->Handle());
                return 1;
            }
            break;
        }
        // For other windows of toolkit classes, 0 reports that nothing was erased.
        if (!origWndProcPtr) return 0;
        break;
    case WM_SETCURSOR:
        if (cursor) {
            ::SetCursor(cursor);
            return 0;
        }
        break;
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        // A change of neither size nor position, such as a new stacking order, publishes nothing.
        if ((wp->flags & SWP_NOSIZE) && (wp->flags & SWP_NOMOVE)) break;
        if (!(wp->flags & SWP_NOSIZE)) {
            windowResized({wp->cx, wp->cy});
            sizeChangedPublisher.Publish();
        }
        boundsChangedPublisher.Publish();
        // The default procedure derives WM_SIZE and WM_MOVE from this message, so returning here
        // suppresses both. Kinds that depend on WM_SIZE have to say so through needsWmSize.
        if (!needsWmSize()) return 0;
        break;
    }
    case WM_KEYDOWN:
        // Bit 30 tells that the key was already down, so holding a key publishes KeyDown once but
        // KeyPress at each repeat. Shift, Control and Alt publish no KeyPress.
        if ((lParam & (3LL << 30)) == 0) keyDownPublisher.Publish(static_cast<Key>(wParam));
        if (wParam != VK_SHIFT && wParam != VK_CONTROL && wParam != VK_MENU)
            keyPressPublisher.Publish(static_cast<Key>(wParam));
        break;
    case WM_KEYUP:
        keyUpPublisher.Publish(static_cast<Key>(wParam));
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        // Windows sends a scroll bar's messages to its parent, with the control's handle in
        // lParam. They are passed on to that control; the comparison with this stops it from
        // forwarding them to itself.
        if (WindowBase* target = windowFromHandle(reinterpret_cast<HWND>(lParam)); target && target != this)
            return target->WndProc(target->hWnd, msg, wParam, lParam);
        break;
    case WM_MOUSEMOVE:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_MOUSEWHEEL: {
        // For WM_MOUSEWHEEL these are screen coordinates, for the other messages client
        // coordinates.
        const int x = GET_X_LPARAM(lParam);
        const int y = GET_Y_LPARAM(lParam);
        MouseButton button = static_cast<MouseButton>(wParam & (MK_LBUTTON | MK_RBUTTON | MK_MBUTTON));
        // On release, wParam lists only the buttons still down, so the released one is taken from
        // the message itself.
        if (msg == WM_LBUTTONUP) button = MK_LBUTTON;
        if (msg == WM_RBUTTONUP) button = MK_RBUTTON;
        if (msg == WM_MBUTTONUP) button = MK_MBUTTON;
        // Capture lets a toolkit window see the release even outside its bounds. Subclassed
        // controls manage capture themselves.
        if (msg == WM_LBUTTONDOWN && !origWndProcPtr) SetCapture(hwnd);
        if (msg == WM_LBUTTONUP && !origWndProcPtr) ReleaseCapture();
        if (msg == WM_MOUSEMOVE) mouseMovePublisher.Publish(x, y, button);
        else if (msg == WM_MOUSEWHEEL) mouseWheelPublisher.Publish(x, y, button);
        else if (msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN || msg == WM_MBUTTONDOWN) mouseDownPublisher.Publish(x, y, button);
        else mouseUpPublisher.Publish(x, y, button);
        break;
    }
    case WM_DROPFILES:
        dropFilesPublisher.Publish(reinterpret_cast<HDROP>(wParam));
        return 0;
    default:
        break;
    }
    // Native controls get the message after the events were published, so handlers run before the
    // control has reacted.
    if (origWndProcPtr) return CallWindowProcW(origWndProcPtr, hwnd, msg, wParam, lParam);
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}
