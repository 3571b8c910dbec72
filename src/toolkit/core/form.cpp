/*
 * Runs top-level windows: a form holds its content in an inner composite, keeps itself large
 * enough for the layout and handles activation, sizing, closing and DPI changes; the main window
 * adds a status bar, the dialog a result and default buttons. startLayout measures, grows the
 * window if needed and gives an item tree to the performer that initKind creates. Results return
 * through the performer's callback to the window group and end in applyLayoutPass, while a mouse
 * resize waits for its pass and applies it directly. proposedSize, suspended, inSizingLoop and
 * layoutScheduled are shared by these steps and decide when a pass runs and for which size.
 */
#include "toolkit/core/form.h"

#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <utility>

#include "base/trace.h"
#include "toolkit/core/itemtree.h"
#include "toolkit/layout/layout.h"

namespace {

// The steady clock keeps the measurement unaffected by changes to the system time.
double msSince(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

::Size maxSize(::Size a, ::Size b) { return {std::max(a.Width, b.Width), std::max(a.Height, b.Height)}; }

// Fonts and layout spacing again for a new DPI, for the window and below.
void applyDPIDeep(WindowBase* w) {
    w->SetFont(w->font);
    if (Container* c = w->AsContainer()) {
        if (auto layout = c->Layout()) layout->updateMargins();
        for (auto& child : c->Children().items) applyDPIDeep(child.get());
    }
}

}  // namespace

// Builds the inner composite first, then the properties, and the performer last. Until the
// performer exists startLayout returns false, so layout requests made during the set-up do
// nothing.
MaybeError FormBase::initKind() {
    auto composite = std::make_shared<Composite>();
    composite->name = L"clientComposite";
    if (MaybeError err = initPart(this, composite.get(), compositeWindowClass, WS_VISIBLE, WS_EX_CONTROLPARENT))
        return err;
    clientComposite = composite;

    MustRegisterProperty(L"Icon", ::Property([this] { return PropertyValue(icon ? icon->filePath : std::wstring()); },
                                             [this](const PropertyValue& v) -> MaybeError {
                                                 if (!std::holds_alternative<std::wstring>(v)) return Error(L"invalid icon");
                                                 auto loaded = Icon::NewIconFromFileWithSize(std::get<std::wstring>(v), {});
                                                 if (!loaded) return loaded.error();
                                                 return SetIcon(*loaded);
                                             },
                                             &IconChanged()));
    // A value that is not a string sets an empty title, whereas the Icon property refuses it with
    // an error.
    MustRegisterProperty(L"Title", ::Property([this] { return PropertyValue(Title()); },
                                              [this](const PropertyValue& v) -> MaybeError {
                                                  const auto* s = std::get_if<std::wstring>(&v);
                                                  return SetTitle(s ? *s : std::wstring());
                                              },
                                              &TitleChanged()));
    // Windows blocks messages from less privileged processes to an elevated one; this lets the
    // taskbar's message through in that case.
    if (UINT msg = taskbarButtonCreatedMsgId()) ChangeWindowMessageFilterEx(hWnd, msg, MSGFLT_ALLOW, nullptr);

    // The callback below may run when the form is already gone. It therefore owns a reference to
    // the group and a copy of the handle, and reaches the form itself only through the weak
    // pointer.
    std::weak_ptr<WindowBase> weakSelf = weak_from_this();
    std::shared_ptr<WindowGroup> grp = group;
    HWND hwnd = hWnd;
    performer = std::make_unique<LayoutPerformer>([weakSelf, grp, hwnd, this](LayoutPass pass) {
        grp->synchronizeLayout(FormLayoutResult{this, [weakSelf, pass = std::move(pass)] {
                                                    auto self = weakSelf.lock();
                                                    if (!self || self->IsDisposed()) return;
                                                    static_cast<FormBase*>(self.get())->applyLayoutPass(pass);
                                                }});
        // Posting does not wait for the form; it gets a message loop that is idle in its wait to
        // run again.
        PostMessageW(hwnd, syncMessage(), 0, 0);
    });
    // A stopwatch set before the performer existed was only stored by SetStopwatch and is handed
    // over here.
    if (stopwatch) performer->updateStopwatch(stopwatch);
    return std::nullopt;
}

FormBase* Application::ActiveForm() { return static_cast<FormBase*>(activeFormOfThread()); }

void FormBase::publishingEnded() {
    // Requests made while events are being published collapse into one: with two nested events and
    // three requests, a single layout starts when the count falls from 1 to 0. The flag is cleared
    // first, so that a request arising from that layout is not lost.
    if (--inProgressEventCount == 0 && layoutScheduled) {
        layoutScheduled = false;
        startLayout();
    }
}

void FormBase::layoutRequested() {
    // Waiting applies only to the group's active form during an event. Other forms start at once.
    if (!group || group->ActiveForm() != this || inProgressEventCount == 0) {
        startLayout();
    } else {
        layoutScheduled = true;
    }
}

void FormBase::SetStopwatch(std::shared_ptr<LayoutStopwatch> sw) {
    stopwatch = std::move(sw);
    if (performer) performer->updateStopwatch(stopwatch);
}

void FormBase::applyLayoutPass(const LayoutPass& pass) {
    const auto t0 = std::chrono::steady_clock::now();
    // A failed batch is recorded and left to the next pass to correct.
    logFailure(applyLayoutResults(pass.results), L"applying the layout");
    if (stopwatch) {
        // The lock covers the figures alone, not the work of applying the results. A failed batch
        // is counted too.
        std::lock_guard lock(stopwatch->mutex);
        stopwatch->lastApplyMs = msSince(t0);
        stopwatch->passesApplied++;
    }
}

void FormBase::stopLayoutPerformer() {
    if (performer) performer->quit();
}

void FormBase::Dispose() {
    auto keep = shared_from_this();
    // The performer stops before the window goes, so that it does not go on computing for a window
    // being destroyed.
    stopLayoutPerformer();
    WindowBase::Dispose();
}

MaybeError FormBase::SetLayout(std::shared_ptr<LayoutBase> layout) {
    // The layout belongs to the inner composite, so there is nothing to attach it to before
    // initKind has run.
    if (!clientComposite) return Error(L"clientComposite not initialized");
    return clientComposite->SetLayout(std::move(layout));
}

::Size FormBase::windowSizeForClient(::Size client) const {
    // Takes the frame as the present difference between outer and client size. With 816x639
    // outside and 800x600 inside, a client of 400x300 needs a window of 416x339.
    const ::Size outer = SizePixels();
    const Rect inner = ClientBoundsPixels();
    return {client.Width + outer.Width - inner.Width, client.Height + outer.Height - inner.Height};
}

::Size FormBase::clientSizeForWindow(::Size window) const {
    // The reverse of windowSizeForClient: with the same frame of 16x39, a window of 416x339 leaves
    // 400x300.
    const ::Size outer = SizePixels();
    const Rect inner = ClientBoundsPixels();
    return {window.Width - (outer.Width - inner.Width), window.Height - (outer.Height - inner.Height)};
}

::Size FormBase::layoutMinSizeFor(::Size clientSize) {
    // Builds a fresh item tree on each call, so measuring costs a walk over the whole content. The
    // size is passed in because the minimum can depend on it, as with text that wraps.
    auto tree = CreateLayoutItemsForContainer(clientComposite.get());
    return tree->MinSizeForSize(clientSize);
}

::Size FormBase::minWindowSizeFor(::Size windowSize) {
    return windowSizeForClient(layoutMinSizeFor(clientSizeForWindow(windowSize)));
}

bool FormBase::startLayout() {
    if (!performer || !clientComposite || !hWnd) return false;
    // During a mouse resize only the pass started by WM_WINDOWPOSCHANGED may run. Other requests
    // are refused, as that handler waits for its own result.
    if (inSizingLoop && !startingLayoutViaSizingLoop) return false;
    // Decided now: enlarging the window below runs a nested pass that must
    // not turn this one into an ordinary request.
    const bool direct = startingLayoutViaSizingLoop;
    const auto t0 = std::chrono::steady_clock::now();
    const Rect client = ClientBoundsPixels();
    ::Size cs = clientSizeForWindow(proposedSize);
    // From the client size, as WM_GETMINMAXINFO does: the minimum for the
    // (wider) window size could exceed the client and grow the window at
    // every pass.
    const ::Size m = layoutMinSizeFor(cs);
    // Each dimension is raised separately: a client of 300x200 with a minimum of 350x150 becomes
    // 350x200.
    if (cs.Width < m.Width || cs.Height < m.Height) {
        cs = maxSize(cs, m);
        const ::Size ws = windowSizeForClient(cs);
        // WM_WINDOWPOSCHANGED arrives before this call returns. Unless the form is suspended, its
        // handler stores the grown size in proposedSize and begins the nested pass.
        if (!SetWindowPos(hWnd, nullptr, 0, 0, ws.Width, ws.Height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE))
            logLastError(L"growing the form to its minimum size: SetWindowPos");
        Invalidate();
    }
    // The composite gets the computed size, the same one that the performer is given below, so the
    // frame and its contents agree.
    SetWindowPos(clientComposite->Handle(), nullptr, 0, client.Y, cs.Width, cs.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    auto root = CreateLayoutItemsForContainer(clientComposite.get());
    root->handle = hWnd;
    root->geometry.ClientSize = cs;
    if (stopwatch) {
        std::lock_guard lock(stopwatch->mutex);
        stopwatch->passesStarted++;
        // The time runs from the top of the method, so it includes measuring the minimum and
        // enlarging the window as well as building the tree.
        stopwatch->lastBuildMs = msSince(t0);
    }
    // The sizing code in WndProc uses this value to wait for exactly this pass.
    lastLayoutRequest = performer->performLayout(root, cs, direct);
    return true;
}

MaybeError FormBase::SetBoundsPixels(Rect b) {
    if (clientComposite && clientComposite->layout) {
        // Measured twice because a wider window may need less height. If 200x100 is asked for and
        // the minimum at that width is 300x180, measuring again at 300 may give 300x120, and the
        // form becomes 300x120 instead of needlessly tall.
        const ::Size m1 = minWindowSizeFor({b.Width, b.Height});
        const ::Size m2 = minWindowSizeFor(m1);
        b.Width = std::max(b.Width, m2.Width);
        b.Height = std::max(b.Height, m2.Height);
    }
    if (!MoveWindow(hWnd, b.X, b.Y, b.Width, b.Height, TRUE)) return lastError(L"MoveWindow");
    // Reached only after a successful move, so a refused one does not replace the proposed size
    // here.
    proposedSize = {b.Width, b.Height};
    return std::nullopt;
}

void FormBase::Show() {
    // Must come before the form is made visible: showing it brings WM_WINDOWPOSCHANGED, whose
    // handler starts a layout from proposedSize.
    proposedSize = maxSize(MinSizePixels(), SizePixels());
    SetVisible(true);
}

int FormBase::Run() {
    auto keep = shared_from_this();
    std::shared_ptr<WindowGroup> grp = group;
    // Makes the form modal to its owner. The owner is enabled again in the WM_CLOSE handler.
    if (owner) EnableWindow(owner->hWnd, FALSE);
    started = true;
    startingPublisher.Publish();
    // A handler of the starting event may have closed the form; then there is no window left to
    // run a loop for.
    if (IsDisposed()) return 0;
    // Raises the size to what the layout needs; a refused move keeps the old one.
    logFailure(SetBoundsPixels(BoundsPixels()), L"fitting the form to its layout");
    // Still empty only when no size was set before and the move above failed. The present size
    // then serves as the starting point.
    if (proposedSize == ::Size{}) {
        proposedSize = maxSize(MinSizePixels(), SizePixels());
        if (!suspended) startLayout();
    }
    SetSuspended(false);
    // Shown without activation, a dialog can stay below its owner; the form
    // whose loop runs now is the one the user works with.
    if (IsWindowVisible(hWnd)) {
        SetWindowPos(hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        SetForegroundWindow(hWnd);
    }
    return mainLoop(hWnd, *grp);
}

MaybeError FormBase::Close() {
    // SendMessageW returns after WM_CLOSE has been handled, so by then the form is either disposed
    // of or its closing was canceled. Success is reported in both cases.
    SendMessageW(hWnd, WM_CLOSE, 0, 0);
    return std::nullopt;
}

MaybeError FormBase::SetIcon(std::shared_ptr<::Icon> image) {
    HICON smallIcon = nullptr;
    HICON bigIcon = nullptr;
    if (image) {
        const int dpi = DPI();
        const double h = image->Size().Height;
        // Turns the wanted pixel height into the DPI at which the image has that height. For an
        // image 32 high at 96 DPI, a small icon of 16 pixels gives 16 / 32 * 96 = 48 and a big one
        // of 32 gives 96. As h is a double, the division keeps its fraction.
        const int smallDPI = static_cast<int>(std::lround(GetSystemMetricsForDpi(SM_CYSMICON, dpi) / h * 96));
        const int bigDPI = static_cast<int>(std::lround(GetSystemMetricsForDpi(SM_CYICON, dpi) / h * 96));
        // Both handles are fetched before the window is touched, so a failure leaves the current
        // icons in place. A null image skips this and clears both.
        auto s = image->handleForDPIWithError(smallDPI);
        if (!s) return s.error();
        auto b = image->handleForDPIWithError(bigDPI);
        if (!b) return b.error();
        smallIcon = *s;
        bigIcon = *b;
    }
    SendMessageW(hWnd, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(smallIcon));
    SendMessageW(hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(bigIcon));
    icon = std::move(image);
    iconChangedPublisher.Publish();
    return std::nullopt;
}

MaybeError FormBase::SetOwner(FormBase* form) {
    owner = form;
    // SetWindowLongPtrW returns the previous owner, and zero is a normal answer for a form that
    // had none. Clearing the last error first lets the test below tell that from a failure.
    SetLastError(0);
    if (SetWindowLongPtrW(hWnd, GWLP_HWNDPARENT, reinterpret_cast<LONG_PTR>(form ? form->hWnd : nullptr)) == 0 &&
        GetLastError() != 0)
        return lastError(L"SetWindowLong");
    return std::nullopt;
}

MaybeError FormBase::Activate() {
    // Like SetFocus: no previous active window is no failure.
    SetLastError(0);
    if (!SetActiveWindow(hWnd) && GetLastError() != 0) return lastError(L"SetActiveWindow");
    return std::nullopt;
}

LRESULT FormBase::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_ACTIVATE:
        if (LOWORD(wParam) == WA_INACTIVE) {
            // The focused control is remembered here and gets the focus back on the next
            // activation, provided that its window still exists.
            prevFocusHWnd = GetFocus();
            // Another form of the group may already have become active, and its entry must not be
            // wiped.
            if (group && group->ActiveForm() == this) group->SetActiveForm(nullptr);
            deactivatingPublisher.Publish();
        } else {
            if (prevFocusHWnd && IsWindow(prevFocusHWnd)) ::SetFocus(prevFocusHWnd);
            if (group) group->SetActiveForm(this);
            activatingPublisher.Publish();
        }
        // The default handling is skipped because it would move the focus to the form's own
        // window.
        return 0;
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam internally, so they are masked off before the
        // comparison. The reason is picked up by the WM_CLOSE that follows.
        if ((wParam & 0xFFF0) == SC_CLOSE) closeReason = CloseReasonUser;
        break;
    case WM_CLOSE: {
        auto keep = shared_from_this();
        bool canceled = false;
        closingPublisher.Publish(canceled, closeReason);
        // Reset even when the closing is canceled, so that a later attempt from code is not
        // reported as the user's.
        closeReason = CloseReasonUnknown;
        if (canceled) return 0;
        if (owner && owner->hWnd) {
            // The owner has to be enabled before this window goes. Windows cannot activate a
            // disabled window and would bring another one to the front instead.
            EnableWindow(owner->hWnd, TRUE);
            SetWindowPos(owner->hWnd, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_SHOWWINDOW);
        }
        if (group && group->ActiveForm() == this) group->SetActiveForm(nullptr);
        Dispose();
        return 0;
    }
    case WM_GETMINMAXINFO: {
        // Before a size has been proposed there is nothing to measure against, so the system's
        // limits stay.
        if (suspended || proposedSize == ::Size{} || !clientComposite) break;
        ::Size min;
        if (clientComposite->layout) {
            // The second measurement is needed only when the layout forces a greater width. With
            // 200 proposed and 300 needed, the height is measured again at 300; with 400 proposed,
            // the first answer stands.
            const ::Size m1 = minWindowSizeFor(proposedSize);
            min = proposedSize.Width < m1.Width ? minWindowSizeFor(m1) : m1;
        }
        const ::Size own = MinSizePixels();
        auto* mmi = reinterpret_cast<MINMAXINFO*>(lParam);
        mmi->ptMinTrackSize = {std::max(own.Width, min.Width), std::max(own.Height, min.Height)};
        return 0;
    }
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (wp->flags & SWP_SHOWWINDOW) startLayout();
        if (!(wp->flags & SWP_NOSIZE) && clientComposite && clientComposite->layout && !suspended) {
            // cx and cy describe the outer window, frame included, which is how proposedSize is
            // meant throughout.
            proposedSize = {wp->cx, wp->cy};
            if (inSizingLoop) {
                // Restored, not cleared: this may run nested inside a pass
                // that enlarges the window, and that pass is direct too.
                const bool outer = std::exchange(startingLayoutViaSizingLoop, true);
                const bool begun = startLayout();
                startingLayoutViaSizingLoop = outer;
                // If no pass was begun, lastLayoutRequest still names an earlier one, and waiting
                // for that would be pointless.
                if (begun) {
                    // The contents follow the mouse: wait for this pass and apply it now.
                    if (auto pass = performer->waitLayoutResults(lastLayoutRequest)) applyLayoutPass(*pass);
                }
            } else {
                startLayout();
            }
        }
        break;
    }
    case WM_ENTERSIZEMOVE:
        inSizingLoop = true;
        break;
    case WM_EXITSIZEMOVE:
        inSizingLoop = false;
        break;
    case WM_SETTEXT:
        titleChangedPublisher.Publish();
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    case WM_SYSCOLORCHANGE:
        Invalidate();
        break;
    case WM_COMMAND:
    case WM_NOTIFY: {
        if (!clientComposite) break;
        LRESULT result = 0;
        // Commands and notifications that reach the form are treated as if sent to the composite,
        // with its handle, so that control ids are looked up among its children.
        if (routeContainerMessage(clientComposite.get(), clientComposite->Handle(), msg, wParam, lParam, result))
            return result;
        break;
    }
    case WM_DPICHANGED: {
        const bool wasSuspended = suspended;
        // Holds back layouts while fonts and margins change one by one. The earlier state is
        // restored afterwards, since the form may have been suspended already.
        SetSuspended(true);
        if (clientComposite) applyDPIDeep(clientComposite.get());
        SetFont(font);
        SetSuspended(wasSuspended);
        const RECT* r = reinterpret_cast<const RECT*>(lParam);
        // Set ahead of the move because WM_GETMINMAXINFO, which the move can trigger, measures
        // against proposedSize and would otherwise use the size from the old DPI.
        proposedSize = {r->right - r->left, r->bottom - r->top};
        logFailure(SetBoundsPixels({r->left, r->top, r->right - r->left, r->bottom - r->top}),
                   L"moving the form to its bounds at the new DPI");
        // An icon that fails at the new DPI keeps the handles of the old one.
        if (icon) logFailure(SetIcon(icon), L"setting the icon at the new DPI");
        break;
    }
    default:
        break;
    }
    return WindowBase::WndProc(hwnd, msg, wParam, lParam);
}

// Shifts the rectangle into the work area of the window's monitor without resizing it. With a work
// area from 0 to 1920, a width of 400 at X 1700 would end at 2100, so X becomes 1520. An axis on
// which the rectangle does not fit keeps its position, and without monitor information nothing
// changes.
Rect fitRectToScreen(HWND window, Rect r) {
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &mi)) return r;
    const RECT& wa = mi.rcWork;
    const UINT dpi = GetDpiForWindow(window);
    // GetDpiForWindow returns 0 for an invalid handle; 96 then stands in.
    const int usableHeight = (wa.bottom - wa.top) - GetSystemMetricsForDpi(SM_CYCAPTION, dpi ? dpi : 96);
    if (r.Width <= wa.right - wa.left) {
        if (r.X < wa.left) r.X = wa.left;
        else if (r.X + r.Width > wa.right) r.X = wa.right - r.Width;
    }
    if (r.Height <= usableHeight) {
        if (r.Y < wa.top) r.Y = wa.top;
        else if (r.Y + r.Height > wa.top + usableHeight) r.Y = wa.top + usableHeight - r.Height;
    }
    return r;
}

Result<std::shared_ptr<MainWindow>> NewMainWindowWithCfg(const MainWindowCfg& cfg) {
    auto mw = std::make_shared<MainWindow>();
    mw->name = cfg.Name;
    if (MaybeError err = initWindowWithCfg({mw.get(), nullptr, mainWindowWindowClass, WS_OVERLAPPEDWINDOW,
                                            WS_EX_CONTROLPARENT, cfg.Bounds}))
        return std::unexpected(*err);
    mw->clientComposite->persistent = true;
    auto sb = std::make_shared<::StatusBar>();
    if (MaybeError err = initPart(mw.get(), sb.get(), STATUSCLASSNAMEW, SBARS_SIZEGRIP | SBARS_TOOLTIPS, 0)) {
        // The window and its performer already exist here, so they are shut down before the error
        // is returned.
        mw->stopLayoutPerformer();
        mw->Dispose();
        return std::unexpected(*err);
    }
    mw->statusBar = sb;
    // A plain pointer, because the window owns the status bar: a shared pointer held by the bar's
    // handler would form a cycle and keep both alive.
    MainWindow* raw = mw.get();
    sb->SizeChanged().Attach([raw] {
        logFailure(raw->SetBoundsPixels(raw->BoundsPixels()), L"fitting the main window to its status bar");
    });
    return mw;
}

// Takes the height of the status bar off only while the bar is visible, so hiding it gives the
// room back to the content.
Rect MainWindow::ClientBoundsPixels() const {
    Rect r = WindowBase::ClientBoundsPixels();
    if (statusBar && statusBar->Handle() && IsWindowVisible(statusBar->Handle())) r.Height -= statusBar->HeightPixels();
    return r;
}

void MainWindow::SetVisible(bool value) {
    if (value && clientComposite) clientComposite->RequestLayout();
    FormBase::SetVisible(value);
}

LRESULT MainWindow::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // With the focus on the window itself, its keys are its own: the message
    // loop's dialog handling would otherwise turn Enter into a command and the
    // arrows into focus moves. Tab still leads into the controls.
    if (msg == WM_GETDLGCODE && hwnd == hWnd) return wParam == VK_TAB ? 0 : DLGC_WANTALLKEYS;
    // The bar is placed before FormBase sees the message and possibly starts a layout. With a
    // client area of 800x600 and a visible bar 22 high, the inner area ends at 578 and the bar
    // goes there.
    const bool placeBars =
        msg == WM_SIZE || (msg == WM_WINDOWPOSCHANGED && !(reinterpret_cast<WINDOWPOS*>(lParam)->flags & SWP_NOSIZE));
    if (placeBars && statusBar && statusBar->Handle()) {
        const Rect client = WindowBase::ClientBoundsPixels();
        const Rect inner = ClientBoundsPixels();
        const Rect want{0, inner.Y + inner.Height, client.Width, statusBar->HeightPixels()};
        // Moving the bar only when needed keeps this from going round in circles with its
        // SizeChanged handler, which sets the window's bounds again.
        if (statusBar->BoundsPixels() != want)
            SetWindowPos(statusBar->Handle(), nullptr, want.X, want.Y, want.Width, want.Height, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return FormBase::WndProc(hwnd, msg, wParam, lParam);
}

::Result<std::shared_ptr<Dialog>> newDialogWithStyle(FormBase* owner, DWORD style) {
    auto dlg = std::make_shared<Dialog>();
    dlg->owner = owner;
    if (MaybeError err = initWindowWithCfg({dlg.get(), owner, dialogWindowClass, style | WS_CAPTION | WS_SYSMENU, 0, {}}))
        return std::unexpected(*err);
    dlg->centerInOwnerWhenRun = owner != nullptr;
    // Run returns this value when the dialog is closed without a call to Close(int).
    dlg->result = 0;
    return dlg;
}

void Dialog::Show() {
    ::Size size = SizePixels();
    // With a layout, the dialog opens at the size its content needs, whatever size the window had
    // before.
    if (clientComposite && clientComposite->layout) size = maxSize(clientComposite->MinSizeHint(), MinSizePixels());
    // When there is an owner but centring is off, neither branch applies and the dialog keeps its
    // bounds.
    if (owner && centerInOwnerWhenRun) {
        const Rect o = owner->BoundsPixels();
        // An owner at 100,100 of 800x600 and a dialog of 300x200 give 350,300. Near a screen edge
        // fitRectToScreen then shifts the result.
        Rect r{o.X + (o.Width - size.Width) / 2, o.Y + (o.Height - size.Height) / 2, size.Width, size.Height};
        logFailure(SetBoundsPixels(fitRectToScreen(hWnd, r)), L"centring the dialog on its owner");
    } else if (!owner) {
        logFailure(SetBoundsPixels({XPixels(), YPixels(), size.Width, size.Height}), L"fitting the form to its layout");
    }
    FormBase::Show();
    startLayout();
}

int Dialog::Run() {
    // The closing disposes of the dialog while the loop runs, yet result is read afterwards, so
    // the object has to live until the return.
    auto keep = shared_from_this();
    // The owner takes no input from the moment the dialog can be seen.
    if (owner) EnableWindow(owner->hWnd, FALSE);
    Show();
    FormBase::Run();
    return result;
}

void Dialog::Close(int r) {
    // Stored before the message is sent, because the closing is carried out inside SendMessageW
    // and the value must be ready when Run returns.
    result = r;
    SendMessageW(hWnd, WM_CLOSE, 0, 0);
}

MaybeError Dialog::SetDefaultButton(Widget* button) {
    if (button && !IsChild(hWnd, button->Handle())) return Error(L"not a descendant of the dialog");
    // The old button loses its default frame before the new one gets it, so that two buttons are
    // not marked at once. Passing null just removes the mark.
    if (defaultButton && defaultButton->Handle()) {
        LONG_PTR style = GetWindowLongPtrW(defaultButton->Handle(), GWL_STYLE);
        SendMessageW(defaultButton->Handle(), BM_SETSTYLE, style & ~BS_DEFPUSHBUTTON, TRUE);
    }
    defaultButton = button;
    if (button) {
        LONG_PTR style = GetWindowLongPtrW(button->Handle(), GWL_STYLE);
        SendMessageW(button->Handle(), BM_SETSTYLE, style | BS_DEFPUSHBUTTON, TRUE);
    }
    return std::nullopt;
}

MaybeError Dialog::SetCancelButton(Widget* button) {
    if (button && !IsChild(hWnd, button->Handle())) return Error(L"not a descendant of the dialog");
    // Only the pointer is kept; unlike the default button, a cancel button has no look of its own
    // to switch on.
    cancelButton = button;
    return std::nullopt;
}
