#pragma once
// Child widgets: the common base of every control inside a container.

#include "toolkit/core/window.h"
#include "toolkit/layout/layout.h"

class WidgetBase : public WindowBase, public LayoutChild {
public:
    WidgetBase* AsWidgetBase() override { return this; }

    ::Container* Parent() const { return parent; }
    // Moves the widget into the container's child list.
    MaybeError SetParent(::Container* container);

    Alignment2D Alignment() const { return alignment; }
    MaybeError SetAlignment(Alignment2D a);
    bool AlwaysConsumeSpace() const { return alwaysConsumeSpace; }
    void SetAlwaysConsumeSpace(bool b);

    // The widget's item for a layout pass, measured on the window thread.
    virtual std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) = 0;
    ::LayoutFlags LayoutFlags();
    // What a layout pass asks of kinds with needs of their own: whether the
    // widget may take the focus after a pass (a radio button only when
    // checked), taking it (a text field then selects its text), and whether a
    // result is left unapplied (a drop-down list fixes its own height).
    virtual bool focusableAfterLayout() const { return true; }
    virtual void focusByLayout();
    virtual bool keepsBoundsAgainst(const Rect& /*current*/, const Rect& /*target*/) const { return false; }
    // Enter or Escape in a dialog whose default or cancel button this is (a
    // button publishes Clicked).
    virtual void pressByDialogKey() {}
    ::Size SizeHint();
    ::Size MinSizeHint();

    MaybeError SetMinMaxSize(::Size min, ::Size max) override;
    MaybeError FixWidth(int w) { return SetMinMaxSize({w, Height()}, {w, Height()}); }
    MaybeError FixHeight(int h) { return SetMinMaxSize({Width(), h}, {Width(), h}); }

    std::wstring ToolTipText() const { return toolTipText; }
    MaybeError SetToolTipText(const std::wstring& text);

    void Dispose() override;
    MaybeError initKind() override;
    WindowBase* containerWindow() const override;
    HMENU joinContainerOf(WindowBase* parentWindow) override;
    void leaveContainer() override { parent = nullptr; }
    void windowResized(::Size size) override;

    Geometry geometry;
    ::Container* parent = nullptr;
    std::wstring toolTipText;
    EventPublisher toolTipTextChangedPublisher;
    Alignment2D alignment = AlignHVDefault;
    bool alwaysConsumeSpace = false;
    bool toolTipRegistered = false;
    // Set while Dispose takes the widget out of its container, whose removal
    // handling then leaves the window, which is going away, alone.
    bool inDisposal = false;
};

using Widget = WidgetBase;

// Creates the widget's window as a child of the container and appends it
// to the container's children; "parent cannot be nil" without a container.
MaybeError InitWidget(WidgetBase* widget, ::Container* parent, const std::wstring& className, DWORD style, DWORD exStyle);

// The thread's shared tooltip window, made on first use.
HWND sharedToolTip();
void addToolToToolTip(HWND tool);
void removeToolFromToolTip(HWND tool);
