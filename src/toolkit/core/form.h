#pragma once
// Forms: top-level windows with a client composite, their own message loop,
// closing with a cancellable Closing event, minimum-size handling and layout
// passes when shown or resized. MainWindow and Dialog build on FormBase.

#include <memory>

#include "toolkit/core/container.h"
#include "toolkit/draw/icon.h"
#include "toolkit/layout/performer.h"

class FormBase : public WindowBase, public Container, public FormHooks {
public:
    FormBase* AsFormBase() override { return this; }
    ::Container* AsContainer() override { return this; }
    ContainerHooks* AsContainerHooks() override { return this; }
    FormHooks* AsFormHooks() override { return this; }
    ContainerBase* AsContainerBase() override { return clientComposite.get(); }
    WindowBase* AsWindow() override { return this; }
    WidgetList& Children() override { return clientComposite->children; }
    std::shared_ptr<LayoutBase> Layout() override { return clientComposite ? clientComposite->layout : nullptr; }
    // "clientComposite not initialized" before creation.
    MaybeError SetLayout(std::shared_ptr<LayoutBase> layout) override;
    FormBase* Form() override { return this; }

    Composite* ClientComposite() const { return clientComposite.get(); }

    virtual int Run();
    virtual void Show();
    void Hide() { SetVisible(false); }
    // Sends WM_CLOSE.
    MaybeError Close();
    std::wstring Title() const { return text(); }
    MaybeError SetTitle(const std::wstring& title) { return setText(title); }
    std::shared_ptr<::Icon> Icon() const { return icon; }
    MaybeError SetIcon(std::shared_ptr<::Icon> image);
    FormBase* Owner() const { return owner; }
    MaybeError SetOwner(FormBase* form);
    MaybeError Activate();
    // Never smaller than what the layout needs.
    MaybeError SetBoundsPixels(Rect bounds) override;
    // The button that Enter (IDOK) or Escape (IDCANCEL) presses; a dialog's
    // default or cancel button.
    virtual WidgetBase* buttonForDialogKey(WORD /*id*/) const { return nullptr; }

    Event& Starting() { return startingPublisher.Event(); }
    CloseEvent& Closing() { return closingPublisher.Event(); }
    Event& Activating() { return activatingPublisher.Event(); }
    Event& Deactivating() { return deactivatingPublisher.Event(); }
    Event& TitleChanged() { return titleChangedPublisher.Event(); }
    Event& IconChanged() { return iconChangedPublisher.Event(); }

    void stopLayoutPerformer();
    // Applies a computed pass (its item tree alive meanwhile) and records the time.
    void applyLayoutPass(const LayoutPass& pass);
    // Starts a layout pass; false when none could start.
    virtual bool startLayout();
    // While the active form publishes, the pass waits for the end of the
    // outermost publication.
    void layoutRequested() override;
    // Counts publications in progress; the outermost one's end starts a
    // pass that was scheduled meanwhile.
    void publishingStarted() override { ++inProgressEventCount; }
    void publishingEnded() override;
    void SetStopwatch(std::shared_ptr<LayoutStopwatch> sw);
    std::shared_ptr<LayoutStopwatch> Stopwatch() const { return stopwatch; }

    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    MaybeError initKind() override;
    void Dispose() override;

    std::shared_ptr<Composite> clientComposite;
    FormBase* owner = nullptr;
    std::shared_ptr<LayoutStopwatch> stopwatch;
    int inProgressEventCount = 0;
    std::unique_ptr<LayoutPerformer> performer;
    CloseEventPublisher closingPublisher;
    EventPublisher activatingPublisher, deactivatingPublisher, startingPublisher, titleChangedPublisher,
        iconChangedPublisher;
    std::shared_ptr<::Icon> icon;
    HWND prevFocusHWnd = nullptr;
    ::Size proposedSize;
    CloseReason closeReason = CloseReasonUnknown;
    bool inSizingLoop = false;
    bool startingLayoutViaSizingLoop = false;
    bool started = false;
    bool layoutScheduled = false;
    std::uint64_t lastLayoutRequest = 0;

protected:
    // Window size of a client size, with this form's frame.
    ::Size windowSizeForClient(::Size client) const;
    ::Size clientSizeForWindow(::Size window) const;
    // The layout's minimum for a client size.
    ::Size layoutMinSizeFor(::Size clientSize);
    // The window size of the layout's minimum for the client of a window size.
    ::Size minWindowSizeFor(::Size windowSize);
};

using Form = FormBase;

// The button Enter presses in the window's form (a dialog's default button), or none.
inline WidgetBase* enterButtonOf(WindowBase* window) {
    FormBase* form = window->Form();
    return form ? form->buttonForDialogKey(IDOK) : nullptr;
}

namespace Application {
// The active form of the calling thread's group, or none.
FormBase* ActiveForm();
}  // namespace Application

// The main window's hidden status bar.
class StatusBar : public WidgetBase {
public:
    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>&) override { return nullptr; }
};

struct MainWindowCfg {
    std::wstring Name;
    Rect Bounds;
};

class MainWindow : public FormBase {
public:
    ::StatusBar* StatusBar() const { return statusBar.get(); }
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetVisible(bool visible) override;
    Rect ClientBoundsPixels() const override;

    std::shared_ptr<::StatusBar> statusBar;
};

Result<std::shared_ptr<MainWindow>> NewMainWindowWithCfg(const MainWindowCfg& cfg);
inline Result<std::shared_ptr<MainWindow>> NewMainWindow() { return NewMainWindowWithCfg({}); }

class Dialog : public FormBase {
public:
    void Show() override;
    int Run() override;
    // Stores the result, then sends WM_CLOSE.
    void Close(int result);
    void Accept() { Close(1); }
    void Cancel() { Close(2); }
    int Result() const { return result; }
    // The buttons are push buttons in practice; the form floor knows them as
    // widgets that a dialog key presses.
    Widget* DefaultButton() const { return defaultButton; }
    // "not a descendant of the dialog" for a button from elsewhere.
    MaybeError SetDefaultButton(Widget* button);
    Widget* CancelButton() const { return cancelButton; }
    MaybeError SetCancelButton(Widget* button);
    WidgetBase* buttonForDialogKey(WORD id) const override {
        return id == IDOK ? defaultButton : id == IDCANCEL ? cancelButton : nullptr;
    }

    int result = 0;
    Widget* defaultButton = nullptr;
    Widget* cancelButton = nullptr;
    bool centerInOwnerWhenRun = false;
};

::Result<std::shared_ptr<Dialog>> newDialogWithStyle(FormBase* owner, DWORD style);
inline ::Result<std::shared_ptr<Dialog>> NewDialog(FormBase* owner) { return newDialogWithStyle(owner, WS_THICKFRAME); }

// Moves the rectangle into the work area of the window's monitor where it
// fits, keeping its size.
Rect fitRectToScreen(HWND window, Rect r);
