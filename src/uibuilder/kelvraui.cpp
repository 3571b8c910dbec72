/*
 * Builds main windows and dialogs around a KelvraUI object, which owns the form and tracks the
 * container that new widgets go into. Composite(), GroupBox() and Split() push a container on
 * parentList and End() pops it, so calls nest like blocks; with the list empty, widgets go into
 * the form itself. One object has either a window or a dialog, and a method meant for the other
 * kind stops with a message. Closing runs through closeCheck(), which CloseDLG() gets past by
 * hiding the dialog first.
 */
#include "uibuilder/kelvraui.h"

#include <utility>

#include "base/paths.h"
#include "toolkit/layout/layout.h"

// A setter the toolkit refuses is recorded in the trace and the window goes on
// as the system made it: the builder's values are valid, so a refusal is the
// system's, and the caller could do nothing better about it.

namespace {

// Shared by all builder windows and read while a form is being made, so an icon loaded later does
// not reach forms that already exist.
std::shared_ptr<Icon> theBuilderIcon;

enum class LayoutOp { Form, Composite, GroupBox };

std::shared_ptr<LayoutBase> newLayout(LayoutKind kind) {
    switch (kind) {
    case LayoutKind::Vertical: return NewVBoxLayout();
    case LayoutKind::Horizontal: return NewHBoxLayout();
    case LayoutKind::Flow: return NewFlowLayout();
    }
    std::unreachable();
}

std::shared_ptr<LayoutBase> layoutFor(LayoutOp op, LayoutKind kind) {
    // A group box does not get a flow layout; the request is turned into a vertical one.
    if (op == LayoutOp::GroupBox && kind == LayoutKind::Flow) kind = LayoutKind::Vertical;
    std::shared_ptr<LayoutBase> layout = newLayout(kind);
    // A composite only groups widgets inside a parent that has margins of its own, so it adds
    // none; forms and group boxes get 9 on each side.
    logFailure(layout->SetMargins(op == LayoutOp::Composite ? Margins{} : Margins{9, 9, 9, 9}),
               L"setting the layout's margins");
    logFailure(layout->SetSpacing(6), L"setting the layout's spacing");
    return layout;
}

void installFormParts(const std::shared_ptr<KelvraUI>& ui, FormBase* form, std::optional<Margins> margins,
                      LayoutKind kind) {
    auto layout = layoutFor(LayoutOp::Form, kind);
    // Replaces the 9s from layoutFor(); without a value they stay.
    if (margins) logFailure(layout->SetMargins(*margins), L"setting the form layout's margins");
    logFailure(form->SetLayout(layout), L"giving the form its layout");
    if (theBuilderIcon) logFailure(form->SetIcon(theBuilderIcon), L"giving the form its icon");
    // The object owns the form and the form keeps this handler, so a strong pointer would be a
    // cycle that keeps both alive. Once the object is gone, the handler leaves the close alone.
    std::weak_ptr<KelvraUI> weak = ui;
    form->Closing().Attach([weak](bool& canceled, CloseReason) {
        if (auto self = weak.lock()) self->closeCheck(canceled);
    });
}

}  // namespace

std::shared_ptr<KelvraUI> NewMainWindowAt(const std::wstring& title, int x, int y, int width, int height,
                                          std::optional<Margins> margins, LayoutKind kind) {
    auto ui = std::make_shared<KelvraUI>();
    auto mw = NewMainWindowWithCfg({title, {x, y, width, height}});
    if (!mw) stop(L"create window failed: " + mw.error().Message());
    ui->window = *mw;
    MainWindow* w = ui->window.get();
    logFailure(w->SetTitle(title), L"setting the window's title");
    logFailure(w->SetWidth(width), L"setting the window's width");
    logFailure(w->SetHeight(height), L"setting the window's height");
    installFormParts(ui, w, margins, kind);
    std::weak_ptr<KelvraUI> weak = ui;
    w->Starting().Attach([weak] {
        auto self = weak.lock();
        if (!self) return;
        // Runs when the window starts, so the position given at creation gives way to the centre.
        // It comes before the caller's function, which can therefore still move the window.
        self->MoveCenter();
        if (self->startingFunc) self->startingFunc();
    });
    return ui;
}

std::shared_ptr<KelvraUI> NewWin(const std::wstring& title, int width, int height, LayoutKind kind) {
    const POINT p = CenterPos(width, height);
    return NewMainWindowAt(title, p.x, p.y, width, height, std::nullopt, kind);
}

std::shared_ptr<KelvraUI> NewDialog(MainWindow* owner, const std::wstring& title, int width, int height,
                                    std::optional<Margins> margins, LayoutKind kind) {
    auto ui = std::make_shared<KelvraUI>();
    auto dlg = newDialogWithStyle(owner, WS_THICKFRAME);
    if (!dlg) stop(dlg.error().Message());
    ui->dialog = *dlg;
    Dialog* d = ui->dialog.get();
    logFailure(d->SetTitle(title), L"setting the dialog's title");
    logFailure(d->SetWidth(width), L"setting the dialog's width");
    logFailure(d->SetHeight(height), L"setting the dialog's height");
    // Equal minimum and maximum sizes leave no room to resize, and NoResize() below also removes
    // the sizing border.
    logFailure(d->SetMinMaxSize({width, height}, {width, height}), L"fixing the dialog's size");
    ui->NoResize();
    installFormParts(ui, d, margins, kind);
    std::weak_ptr<KelvraUI> weak = ui;
    d->Starting().Attach([weak] {
        if (auto self = weak.lock(); self && self->startingFunc) self->startingFunc();
    });
    return ui;
}

void KelvraUI::closeCheck(bool& canceled) {
    FormBase* f = dialog ? static_cast<FormBase*>(Dlg()) : Window();
    // Only a visible form ignores the close. A hidden one goes on to closingFunc, which may still
    // cancel by returning false.
    if (IsIgnoreClose && IsWindowVisible(f->Handle())) {
        canceled = true;
        return;
    }
    if (closingFunc && !closingFunc()) canceled = true;
}

MainWindow* KelvraUI::Window() const {
    if (!window) stop(L"Window() method is not support dialog window. Use Dlg() method");
    return window.get();
}

Dialog* KelvraUI::Dlg() const {
    if (!dialog) stop(L"Dlg() method is not support non dialog window. Use Window() method.");
    return dialog.get();
}

Container* KelvraUI::CurrentParent() const {
    // The innermost container still open.
    if (!parentList.empty()) return parentList.back();
    return form();
}

::Composite* KelvraUI::Composite(LayoutKind kind) {
    auto c = NewCompositeWithStyle(CurrentParent(), 0);
    if (!c) stop(c.error().Message());
    logFailure((*c)->SetLayout(layoutFor(LayoutOp::Composite, kind)), L"giving the composite its layout");
    // Widgets made from here on go into this container until End() is called. The list holds raw
    // pointers, so the container must outlive its place in it.
    parentList.push_back(c->get());
    return c->get();
}

::GroupBox* KelvraUI::GroupBox(const std::wstring& title, LayoutKind kind) {
    auto g = NewGroupBox(CurrentParent());
    if (!g) stop(g.error().Message());
    if (!title.empty()) logFailure((*g)->SetTitle(title), L"setting the group box's title");
    logFailure((*g)->SetLayout(layoutFor(LayoutOp::GroupBox, kind)), L"giving the group box its layout");
    parentList.push_back(g->get());
    return g->get();
}

Splitter* KelvraUI::Split(Orientation orientation) {
    auto s = newSplitter(CurrentParent(), orientation);
    if (!s) stop(s.error().Message());
    // Unlike the composite and the group box, a splitter is given no layout here.
    parentList.push_back(s->get());
    return s->get();
}

// The container is already among its parent's children: the toolkit put it
// there when it made it.
void KelvraUI::End() {
    // A surplus End() does nothing, and widgets keep going into the form.
    if (!parentList.empty()) parentList.pop_back();
}

void KelvraUI::StartForeground() {
    if (dialog) stop(L"StartForeground() method is not support dialog window. Use StartForegroundDLG() method");
    SetForeground();
    window->Show();
    window->Run();
}

int KelvraUI::StartForegroundDLG() {
    if (!dialog) stop(L"StartForegroundDLG method is not support non dialog window. Use StartForeground() method");
    SetForeground();
    return dialog->Run();
}

void KelvraUI::CloseDLG(int result) {
    if (!dialog) stop(L"CloseDLG method is not support non dialog window. Use Close() method");
    // The function holds its own reference, so the dialog object stays alive until it has run,
    // even if the builder object goes first.
    std::shared_ptr<::Dialog> d = dialog;
    Sync([d, result] {
        // The dialog may have been closed between the request and this call.
        if (d->IsDisposed()) return;
        // Hidden before WM_CLOSE is sent, since closeCheck() would refuse the close of a visible
        // dialog when IsIgnoreClose is set. The result is stored before the message too, so it is
        // in place when the close is handled.
        d->Hide();
        d->result = result;
        SendMessageW(d->Handle(), WM_CLOSE, 0, 0);
    });
}

void KelvraUI::Sync(std::function<void()> f) { form()->Synchronize(std::move(f)); }

void KelvraUI::SetForeground() { SetForegroundWindow(form()->Handle()); }

KelvraUI& KelvraUI::NoResize() {
    HWND h = form()->Handle();
    SetWindowLongPtrW(h, GWL_STYLE, GetWindowLongPtrW(h, GWL_STYLE) & ~static_cast<LONG_PTR>(WS_THICKFRAME));
    // Windows keeps the old frame after a style change until SWP_FRAMECHANGED makes it
    // recalculate; the other flags leave position, size, stacking order and activation alone.
    SetWindowPos(h, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    return *this;
}

void KelvraUI::MoveCenter() {
    RECT r;
    GetWindowRect(form()->Handle(), &r);
    // Measured from the window as it stands, so a size changed since creation is kept.
    const int w = r.right - r.left, h = r.bottom - r.top;
    const POINT p = CenterPos(w, h);
    MoveWindow(form()->Handle(), p.x, p.y, w, h, TRUE);
}

POINT CenterPos(int width, int height) {
    RECT r;
    GetWindowRect(GetDesktopWindow(), &r);
    // The desktop window starts at 0,0, so right and bottom are its width and height. For 800 by
    // 600 on 1920 by 1080 this gives 560, 240; a form larger than the screen gets negative
    // coordinates.
    return {(r.right - width) / 2, (r.bottom - height) / 2};
}

void LoadBuilderIcon(const std::string& contents, const std::wstring& name) {
    wchar_t temp[MAX_PATH + 1];
    const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
    const std::wstring path = JoinPath({std::wstring(temp, n), name});
    if (!isExistFile(path)) {
        HANDLE f = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (f == INVALID_HANDLE_VALUE) return;
        DWORD written = 0;
        const BOOL ok = WriteFile(f, contents.data(), static_cast<DWORD>(contents.size()), &written, nullptr);
        CloseHandle(f);
        // A short write counts as a failure too. The partial file is deleted, or the next call
        // would find it and take it for the icon.
        if (!ok || written != contents.size()) {
            DeleteFileW(path.c_str());
            return;
        }
    }
    auto icon = Icon::NewIconFromFileWithSize(path, {});
    // An icon that cannot be loaded also clears the one set before, and later forms are made
    // without one.
    theBuilderIcon = icon ? *icon : nullptr;
}

std::shared_ptr<Icon> builderIcon() { return theBuilderIcon; }

std::shared_ptr<Image> LoadImageFile(const std::wstring& path) {
    auto image = NewImageFromFileForDPI(path, 96);
    // A failed load gives null with no message, so the caller has to check.
    return image ? *image : nullptr;
}
