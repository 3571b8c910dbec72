#pragma once
// The window base every toolkit window is built on, the window registry, the
// one shared window procedure and window creation.
//
// Every toolkit window is owned through std::shared_ptr: the registry holds
// it while its handle lives, a container holds its children, and whoever made
// a form holds the form. The shared procedure keeps the object alive for the
// length of each message, so a window may be destroyed from its own handler.
//
// Parts. A window inside a toolkit window that is a piece of it rather than a
// child widget of its own (a label's static, a group box's frame and inner
// composite, a form's client composite and status bar, a table view's list
// views and headers) is made a part of its owner with initPart, or, for a
// plain system control, with NewNativePart. Either way it is a toolkit window
// like any other: registered, subclassed into the one shared procedure when it
// is a system control, and found by windowFromHandle. Its owner holds it in
// `parts`; it takes font, enabled state and background from the owner and
// belongs to the owner's form. The owner sees a native part's messages first,
// through partWndProc, and passes on what it leaves alone.

#include <windows.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/draw/brush.h"
#include "base/error.h"
#include "toolkit/base/event.h"
#include "toolkit/draw/font.h"
#include "toolkit/layout/geometry.h"
#include "toolkit/base/property.h"
#include "toolkit/base/windowgroup.h"

class FormBase;
class WidgetBase;
class ContainerBase;
class Container;
class WindowBase;

// A container kind as the base window sees it, as FormHooks shows a form to
// the floor below: the base walks the children and asks for the layout
// without knowing containers.
class ContainerHooks {
public:
    virtual void forEachChild(const std::function<void(WindowBase&)>& f) = 0;
    // A container without a layout takes no part in layout passes.
    virtual bool hasLayout() = 0;

protected:
    ~ContainerHooks() = default;
};

class WindowBase : public std::enable_shared_from_this<WindowBase> {
public:
    WindowBase() = default;
    virtual ~WindowBase() = default;
    WindowBase(const WindowBase&) = delete;
    WindowBase& operator=(const WindowBase&) = delete;

    WindowBase* AsWindowBase() { return this; }
    virtual WidgetBase* AsWidgetBase() { return nullptr; }
    virtual FormBase* AsFormBase() { return nullptr; }
    // The container face of the window, when it has one.
    virtual Container* AsContainer() { return nullptr; }
    virtual ContainerHooks* AsContainerHooks() { return nullptr; }
    // A form as its window group knows it.
    virtual FormHooks* AsFormHooks() { return nullptr; }

    HWND Handle() const { return hWnd; }
    bool IsDisposed() const { return hWnd == nullptr; }
    virtual void Dispose();
    void AddDisposable(std::function<void()> dispose) { disposables.push_back(std::move(dispose)); }
    // Callable from any thread: f runs on the window thread at its next drain.
    void Synchronize(std::function<void()> f);
    WindowGroup* Group() const { return group.get(); }

    // The form that holds the window: itself for a form.
    virtual FormBase* Form();
    // The same form as its window group knows it.
    FormHooks* formHooks();

    virtual LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

    // Sizes without "Pixels" are in 96-dpi units for the window's DPI.
    int DPI() const;
    int IntFrom96DPI(int v) const { return ::IntFrom96DPI(v, DPI()); }
    int IntTo96DPI(int v) const { return ::IntTo96DPI(v, DPI()); }

    Rect BoundsPixels() const;
    virtual MaybeError SetBoundsPixels(Rect bounds);
    Rect Bounds() const { return RectTo96DPI(BoundsPixels(), DPI()); }
    MaybeError SetBounds(Rect b) { return SetBoundsPixels(RectFrom96DPI(b, DPI())); }
    ::Size SizePixels() const { return BoundsPixels().Size(); }
    ::Size Size() const { return SizeTo96DPI(SizePixels(), DPI()); }
    MaybeError SetSizePixels(::Size s);
    MaybeError SetSize(::Size s) { return SetSizePixels(SizeFrom96DPI(s, DPI())); }
    int XPixels() const { return BoundsPixels().X; }
    int YPixels() const { return BoundsPixels().Y; }
    int WidthPixels() const { return BoundsPixels().Width; }
    int HeightPixels() const { return BoundsPixels().Height; }
    int X() const { return IntTo96DPI(XPixels()); }
    int Y() const { return IntTo96DPI(YPixels()); }
    int Width() const { return IntTo96DPI(WidthPixels()); }
    int Height() const { return IntTo96DPI(HeightPixels()); }
    MaybeError SetXPixels(int x);
    MaybeError SetYPixels(int y);
    MaybeError SetWidthPixels(int w);
    MaybeError SetHeightPixels(int h);
    // Keeps the other three of position and size.
    MaybeError setBoundsField(int Rect::*field, int value);
    MaybeError SetX(int x) { return SetXPixels(IntFrom96DPI(x)); }
    MaybeError SetY(int y) { return SetYPixels(IntFrom96DPI(y)); }
    MaybeError SetWidth(int w) { return SetWidthPixels(IntFrom96DPI(w)); }
    MaybeError SetHeight(int h) { return SetHeightPixels(IntFrom96DPI(h)); }
    virtual Rect ClientBoundsPixels() const;
    Rect ClientBounds() const { return RectTo96DPI(ClientBoundsPixels(), DPI()); }
    MaybeError SetClientSizePixels(::Size s);
    MaybeError SetClientSize(::Size s) { return SetClientSizePixels(SizeFrom96DPI(s, DPI())); }

    ::Size MinSize() const { return minSize96dpi; }
    ::Size MaxSize() const { return maxSize96dpi; }
    ::Size MinSizePixels() const { return SizeFrom96DPI(minSize96dpi, DPI()); }
    ::Size MaxSizePixels() const { return SizeFrom96DPI(maxSize96dpi, DPI()); }
    virtual MaybeError SetMinMaxSize(::Size min, ::Size max);
    MaybeError SetMinMaxSizePixels(::Size min, ::Size max) {
        return SetMinMaxSize(SizeTo96DPI(min, DPI()), SizeTo96DPI(max, DPI()));
    }

    // The window's own flag; what the system sees is enabledEffective().
    virtual bool Enabled() const { return enabled; }
    virtual void SetEnabled(bool enabled);
    // Own flag and the effective state of the window it takes it from.
    bool enabledEffective() const;
    virtual bool Visible() const { return visible; }
    virtual void SetVisible(bool visible);
    virtual bool Focused() const { return hWnd != nullptr && GetFocus() == hWnd; }
    virtual MaybeError SetFocus();
    bool Suspended() const { return suspended; }
    virtual void SetSuspended(bool suspend);
    // A repaint of the whole window. It fails only for a window already gone,
    // which nobody can act on, so the failure is only recorded.
    virtual void Invalidate();
    // Asks for a layout pass of the form that holds the window.
    virtual void RequestLayout();

    std::wstring Name() const { return name; }
    void SetName(const std::wstring& n) { name = n; }
    // Own font, else the parent's, else the default font.
    virtual std::shared_ptr<::Font> Font() const;
    virtual void SetFont(std::shared_ptr<::Font> font);
    std::shared_ptr<Brush> Background() const { return background; }
    virtual void SetBackground(std::shared_ptr<Brush> brush);
    HCURSOR Cursor() const { return cursor; }
    void SetCursor(HCURSOR c) { cursor = c; }

    ::Property* Property(const std::wstring& propertyName);
    // Stops with "property already registered" for a name given twice.
    void MustRegisterProperty(const std::wstring& propertyName, ::Property property);

    KeyEvent& KeyDown() { return keyDownPublisher.Event(); }
    KeyEvent& KeyPress() { return keyPressPublisher.Event(); }
    KeyEvent& KeyUp() { return keyUpPublisher.Event(); }
    MouseEvent& MouseDown() { return mouseDownPublisher.Event(); }
    MouseEvent& MouseUp() { return mouseUpPublisher.Event(); }
    MouseEvent& MouseMove() { return mouseMovePublisher.Event(); }
    MouseEvent& MouseWheel() { return mouseWheelPublisher.Event(); }
    DropFilesEvent& DropFiles() { return dropFilesPublisher.Event(); }
    Event& SizeChanged() { return sizeChangedPublisher.Event(); }
    Event& BoundsChanged() { return boundsChangedPublisher.Event(); }
    Event& Disposing() { return disposingPublisher.Event(); }
    Event& EnabledChanged() { return enabledChangedPublisher.Event(); }
    Event& VisibleChanged() { return visibleChangedPublisher.Event(); }
    Event& FocusedChanged() { return focusedChangedPublisher.Event(); }

    // Window text through WM_GETTEXT / WM_SETTEXT.
    std::wstring text() const;
    MaybeError setText(const std::wstring& value);

    // Edit-based and drop-down controls need WM_SIZE, so their
    // WM_WINDOWPOSCHANGED goes on to default processing.
    virtual bool needsWmSize() const { return false; }
    // A control's own text colour; 0 means the system's.
    virtual COLORREF textColorOverride() const { return 0; }
    virtual bool isEditField() const { return false; }
    // Called by window creation after the handle is registered.
    virtual MaybeError initKind() { return std::nullopt; }
    // A widget's whole area in its parent; a no-op without graphics effects.
    virtual void invalidateBorderInParent() {}
    // Publishes VisibleChanged here and on every descendant, depth first.
    void publishVisibleChangedDeep();
    // Own brush, else the nearest ancestor's.
    std::shared_ptr<Brush> effectiveBackground();

    // The window whose font, enabled state and background this one takes on:
    // a part's owner, a widget's container; none for a form.
    WindowBase* inheritsFrom() const;
    // EnableWindow with the effective state, here, in the parts and below.
    virtual void applyEnabled();
    // Sends the effective font here and to the parts and descendants that
    // have none of their own.
    virtual void applyFont();
    // A native part's message before the part handles it; true when the
    // owner handled it, with the result.
    virtual bool partWndProc(WindowBase*, HWND, UINT, WPARAM, LPARAM, LRESULT&) { return false; }

    // What the base asks of widgets and forms, which it does not know.
    // A widget: the window of its container, or none.
    virtual WindowBase* containerWindow() const { return nullptr; }
    // A widget being created under parentWindow takes its place in that
    // window's container; its control identifier there, or none.
    virtual HMENU joinContainerOf(WindowBase* /*parentWindow*/) { return nullptr; }
    // A widget whose creation failed belongs to no container.
    virtual void leaveContainer() {}
    // A widget keeps the size the system gave its window for the layout.
    virtual void windowResized(::Size /*size*/) {}
    // A form starts or schedules the pass a layout request asks for.
    virtual void layoutRequested() {}

    // Set at creation and kept for the object's life, with the handle that
    // wakes the group's loop: Synchronize reads both from any thread.
    std::shared_ptr<WindowGroup> group;
    std::atomic<HWND> syncHandle{nullptr};
    // The window this one is a part of, or none.
    WindowBase* partOf = nullptr;
    std::vector<std::shared_ptr<WindowBase>> parts;
    HWND hWnd = nullptr;
    WNDPROC origWndProcPtr = nullptr;
    std::wstring name;
    std::shared_ptr<::Font> font;
    HFONT hFont = nullptr;
    std::vector<std::function<void()>> disposables;
    EventPublisher disposingPublisher;
    DropFilesEventPublisher dropFilesPublisher;
    KeyEventPublisher keyDownPublisher, keyPressPublisher, keyUpPublisher;
    MouseEventPublisher mouseDownPublisher, mouseUpPublisher, mouseMovePublisher, mouseWheelPublisher;
    EventPublisher boundsChangedPublisher, sizeChangedPublisher;
    ::Size maxSize96dpi, minSize96dpi;
    std::shared_ptr<Brush> background;
    HCURSOR cursor = nullptr;
    std::map<std::wstring, std::unique_ptr<::Property>> name2Property;
    EventPublisher enabledChangedPublisher, visibleChangedPublisher, focusedChangedPublisher;
    std::map<std::wstring, ::Size> calcTextSizeInfo2TextSize;
    bool suspended = false;
    bool visible = false;
    bool enabled = true;
};

using Window = WindowBase;

// The toolkit window of a handle, or none.
WindowBase* windowFromHandle(HWND hwnd);
// The window registry: handle to window, window thread only.
std::map<HWND, std::shared_ptr<WindowBase>>& windowRegistry();

// The procedure of every toolkit class and every subclassed control.
LRESULT CALLBACK defaultWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

struct WindowCfg {
    WindowBase* Window = nullptr;
    WindowBase* Parent = nullptr;
    std::wstring ClassName;
    DWORD Style = 0;
    DWORD ExStyle = 0;
    Rect Bounds;  // pixels; all 0 means the system's default
};

// The object must already be owned by a std::shared_ptr.
MaybeError InitWindow(WindowBase* window, WindowBase* parent, const std::wstring& className, DWORD style, DWORD exStyle);
MaybeError initWindowWithCfg(const WindowCfg& cfg);

// Creates the window as a part of owner (see the top of this file); bounds
// all 0 mean the system's default.
MaybeError initPart(WindowBase* owner, WindowBase* part, const std::wstring& className, DWORD style, DWORD exStyle,
                    Rect bounds = {});

// A system control that is a part of its owner, with its own control
// identifier among the owner's children.
class NativePart : public WindowBase {
public:
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    // A system control keeps its own handling of size and position.
    bool needsWmSize() const override { return true; }
};
Result<std::shared_ptr<NativePart>> NewNativePart(WindowBase* owner, const std::wstring& className, DWORD style,
                                                  Rect bounds, int id);

// The program's icon, a resource of its executable, carried by every window
// class registered afterwards; the system's application icon until it is set
// and where the executable has none. Set by the program at start.
void setProgramIcon(int resourceId);

// Stops with "window class already registered" for a name given twice.
void MustRegisterWindowClassWithWndProcPtrAndStyle(const std::wstring& className, WNDPROC proc, UINT classStyle);
bool isToolkitWindowClass(const std::wstring& className);
// Adds a step to the start-up that runs at the first window creation.
void AppendToKelvraInit(std::function<void()> step);

// The window thread's start-up, run once by the first window creation.
void ensureToolkitStarted();

// The locale's decimal and grouping separators, read at start-up.
wchar_t decimalSepB();
wchar_t groupSepB();

// The toolkit's class names.
inline constexpr const wchar_t* mainWindowWindowClass = L"\\o/ Kelvra_MainWindow_Class \\o/";
inline constexpr const wchar_t* dialogWindowClass = L"\\o/ Kelvra_Dialog_Class \\o/";
inline constexpr const wchar_t* compositeWindowClass = L"\\o/ Kelvra_Composite_Class \\o/";
inline constexpr const wchar_t* groupBoxWindowClass = L"\\o/ Kelvra_GroupBox_Class \\o/";
inline constexpr const wchar_t* staticWindowClass = L"\\o/ Kelvra_Static_Class \\o/";
inline constexpr const wchar_t* spacerWindowClass = L"\\o/ Kelvra_Spacer_Class \\o/";
inline constexpr const wchar_t* splitterWindowClass = L"\\o/ Kelvra_Splitter_Class \\o/";
inline constexpr const wchar_t* splitterHandleWindowClass = L"\\o/ Kelvra_SplitterHandle_Class \\o/";
inline constexpr const wchar_t* numberEditWindowClass = L"\\o/ Kelvra_NumberEdit_Class \\o/";
inline constexpr const wchar_t* tableViewWindowClass = L"\\o/ Kelvra_TableView_Class \\o/";
inline constexpr const wchar_t* customWidgetWindowClass = L"\\o/ Kelvra_CustomWidget_Class \\o/";

UINT taskbarButtonCreatedMsgId();
UINT taskbarCreatedMsgId();
