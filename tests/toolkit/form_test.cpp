// Forms: running, closing with its cancel flag and reason, modal dialogs and
// their owners, minimum sizes and icons, on real windows.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "base/trace.h"
#include "support/testsupport.h"
#include "support/windowsupport.h"
#include "toolkit/widgets/label.h"
#include "toolkit/layout/layout.h"
#include "toolkit/widgets/progressbar.h"
#include "toolkit/widgets/pushbutton.h"
#include "win32/text.h"

using namespace testing_support;

namespace {

std::shared_ptr<Dialog> newTestDialog(FormBase* owner) {
    auto dlg = newDialogWithStyle(owner, WS_THICKFRAME);
    if (!dlg) return nullptr;
    if ((*dlg)->SetLayout(NewVBoxLayout())) return nullptr;
    auto label = NewLabel(dlg->get());
    auto bar = NewProgressBar(dlg->get());
    if (!label || !bar || (*label)->SetText(L"잠시 기다려 주세요")) return nullptr;
    return *dlg;
}

}  // namespace

TEST(Form, ClosingHandlerThatCancelsKeepsTheFormAndItsLoop) {
    Watchdog watchdog(20);
    auto tw = newTestWindow(Vertical, 300, 200);
    MainWindow* mw = tw->window.get();
    HWND hwnd = mw->Handle();
    std::vector<CloseReason> reasons;
    bool cancel = true;
    bool openAfterCancel = false;
    mw->Closing().Attach([&](bool& canceled, CloseReason reason) {
        reasons.push_back(reason);
        canceled = cancel;
        if (cancel) {
            // Runs after the close request has been handled and refused.
            mw->Synchronize([&] {
                openAfterCancel = IsWindow(hwnd) && !mw->IsDisposed();
                cancel = false;
                EXPECT_FALSE(mw->Close());
            });
        }
    });
    mw->Starting().Attach([&] { PostMessageW(hwnd, WM_SYSCOMMAND, SC_CLOSE, 0); });
    mw->Show();
    EXPECT_EQ(mw->Run(), 0);
    EXPECT_TRUE(openAfterCancel);
    EXPECT_EQ(reasons, (std::vector<CloseReason>{CloseReasonUser, CloseReasonUnknown}));
    EXPECT_FALSE(IsWindow(hwnd));
}

TEST(Form, ClosingADialogReenablesItsOwnerBeforeTheDialogIsDestroyed) {
    Watchdog watchdog(20);
    auto owner = newTestWindow(Vertical, 400, 300);
    owner->window->Show();
    HWND ownerHandle = owner->window->Handle();
    auto dlg = newTestDialog(owner->window.get());
    ASSERT_TRUE(dlg);
    HWND dlgHandle = dlg->Handle();
    bool ownerDisabledWhileRunning = false;
    bool ownerEnabledAtDisposal = false;
    bool dialogAliveAtDisposal = false;
    std::jthread worker;
    dlg->Starting().Attach([&] {
        ownerDisabledWhileRunning = !IsWindowEnabled(ownerHandle);
        worker = std::jthread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            dlg->Synchronize([&] {
                dlg->Hide();
                dlg->Close(7);
            });
        });
    });
    dlg->Disposing().Attach([&] {
        ownerEnabledAtDisposal = IsWindowEnabled(ownerHandle) != 0;
        dialogAliveAtDisposal = IsWindow(dlgHandle) != 0;
    });
    EXPECT_EQ(dlg->Run(), 7);
    EXPECT_TRUE(ownerDisabledWhileRunning);
    EXPECT_TRUE(ownerEnabledAtDisposal);
    EXPECT_TRUE(dialogAliveAtDisposal);
    EXPECT_FALSE(IsWindow(dlgHandle));
    EXPECT_TRUE(IsWindowEnabled(ownerHandle));
}

TEST(Form, CancelledDialogCloseKeepsTheOwnerDisabled) {
    Watchdog watchdog(20);
    auto owner = newTestWindow(Vertical, 400, 300);
    owner->window->Show();
    auto dlg = newTestDialog(owner->window.get());
    ASSERT_TRUE(dlg);
    int refused = 0;
    bool ownerStillDisabled = false;
    dlg->Closing().Attach([&](bool& canceled, CloseReason) {
        if (refused == 0) {
            canceled = true;
            ++refused;
            dlg->Synchronize([&] {
                ownerStillDisabled = !IsWindowEnabled(owner->window->Handle());
                dlg->Close(3);
            });
        }
    });
    dlg->Starting().Attach([&] { PostMessageW(dlg->Handle(), WM_CLOSE, 0, 0); });
    EXPECT_EQ(dlg->Run(), 3);
    EXPECT_TRUE(ownerStillDisabled);
    EXPECT_TRUE(IsWindowEnabled(owner->window->Handle()));
}

TEST(Form, EnterAndEscapeInADialogWithoutButtonsLeaveItOpen) {
    auto dlg = newTestDialog(nullptr);
    ASSERT_TRUE(dlg);
    int closings = 0;
    dlg->Closing().Attach([&](bool&, CloseReason) { ++closings; });
    SendMessageW(dlg->Handle(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    SendMessageW(dlg->Handle(), WM_COMMAND, MAKEWPARAM(IDCANCEL, 0), 0);
    EXPECT_EQ(closings, 0);
    EXPECT_TRUE(IsWindow(dlg->Handle()));
    dlg->Dispose();
}

TEST(Form, DialogDefaultButtonMustBeItsOwnDescendant) {
    auto dlg = newTestDialog(nullptr);
    auto other = newTestWindow(Vertical, 200, 100);
    ASSERT_TRUE(dlg);
    auto foreign = NewPushButton(other->client());
    auto own = NewPushButton(dlg.get());
    ASSERT_TRUE(foreign && own);
    MaybeError err = dlg->SetDefaultButton(foreign->get());
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Message(), L"not a descendant of the dialog");
    EXPECT_EQ(dlg->DefaultButton(), nullptr);
    int clicks = 0;
    (*own)->Clicked().Attach([&] { ++clicks; });
    ASSERT_FALSE(dlg->SetDefaultButton(own->get()));
    (*own)->SetVisible(true);
    SendMessageW(dlg->Handle(), WM_COMMAND, MAKEWPARAM(IDOK, 0), 0);
    EXPECT_EQ(clicks, 1);
    dlg->Dispose();
}

TEST(Form, MinimumTrackingSizeFollowsTheLayout) {
    auto tw = newTestWindow(Horizontal, 600, 100);
    auto button = NewPushButton(tw->client());
    ASSERT_TRUE(button);
    ASSERT_FALSE((*button)->FixWidth(300));
    tw->window->Show();
    ASSERT_TRUE(waitForLayout(tw->window.get()));
    MINMAXINFO mmi{};
    SendMessageW(tw->window->Handle(), WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    const int frame = tw->window->WidthPixels() - tw->window->ClientBoundsPixels().Width;
    EXPECT_EQ(mmi.ptMinTrackSize.x, 300 + frame);

    // Asked for less, the form takes what its layout needs.
    ASSERT_FALSE(tw->window->SetBoundsPixels({50, 50, 100, 100}));
    EXPECT_EQ(tw->window->WidthPixels(), 300 + frame);
}

TEST(Form, FitRectToScreenMovesARectangleIntoTheWorkArea) {
    auto tw = newTestWindow(Horizontal, 200, 100);
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    ASSERT_TRUE(GetMonitorInfoW(MonitorFromWindow(tw->window->Handle(), MONITOR_DEFAULTTOPRIMARY), &mi));
    const RECT wa = mi.rcWork;
    EXPECT_EQ(fitRectToScreen(tw->window->Handle(), {wa.left - 50, wa.top - 30, 200, 100}),
              (Rect{wa.left, wa.top, 200, 100}));
    const Rect right = fitRectToScreen(tw->window->Handle(), {wa.right - 20, wa.top + 10, 200, 100});
    EXPECT_EQ(right, (Rect{wa.right - 200, wa.top + 10, 200, 100}));
    // Too wide to fit: left as it is.
    const Rect wide{wa.left - 5, wa.top, wa.right - wa.left + 100, 100};
    EXPECT_EQ(fitRectToScreen(tw->window->Handle(), wide).X, wide.X);
}

TEST(Form, IconIsLoadedPerDPIFromAnIcoFile) {
    auto icon = Icon::NewIconFromFileWithSize(fixture(L"tirvo.ico"), {});
    ASSERT_TRUE(icon) << win32::Narrow(icon.error().Message());
    EXPECT_EQ((*icon)->Size(), (Size{16, 16}));
    auto tw = newTestWindow(Horizontal, 200, 100);
    ASSERT_FALSE(tw->window->SetIcon(*icon));
    EXPECT_NE(SendMessageW(tw->window->Handle(), WM_GETICON, ICON_SMALL, 0), 0);
    EXPECT_NE(SendMessageW(tw->window->Handle(), WM_GETICON, ICON_BIG, 0), 0);
    EXPECT_TRUE((*icon)->dpi2hIcon.contains(96));
    EXPECT_TRUE((*icon)->dpi2hIcon.contains(192));
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo((*icon)->dpi2hIcon[192], &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm);
    EXPECT_EQ(bm.bmWidth, 32);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);

    auto missing = Icon::NewIconFromFileWithSize(fixture(L"no-such.ico"), {});
    ASSERT_FALSE(missing);
    EXPECT_NE(missing.error().Message().find(L"LoadIconWithScaleDown"), std::wstring::npos);
}

TEST(Form, StatusBarCanBeInvalidated) {
    auto tw = newTestWindow(Horizontal, 200, 100);
    ASSERT_NE(tw->window->StatusBar(), nullptr);
    // A refused repaint is recorded in the trace, so an empty trace is a repaint taken.
    TempDir dir;
    setTraceFile(dir / L"tirvo.log");
    tw->window->StatusBar()->Invalidate();
    setTraceFile(L"");
    EXPECT_EQ(readFile(dir / L"tirvo.log").find("InvalidateRect"), std::string::npos);
}

TEST(Form, FocusAndActivationSucceedWhenNothingHadThem) {
    auto tw = newTestWindow(Horizontal, 300, 100);
    auto button = NewPushButton(tw->client());
    ASSERT_TRUE(button);
    tw->window->Show();
    // The system answers "no window" for the previous holder here: that is no failure.
    SetActiveWindow(nullptr);
    ASSERT_EQ(GetActiveWindow(), nullptr);
    EXPECT_FALSE(tw->window->Activate());
    EXPECT_EQ(GetActiveWindow(), tw->window->Handle());
    ::SetFocus(nullptr);
    ASSERT_EQ(GetFocus(), nullptr);
    EXPECT_FALSE((*button)->SetFocus());
    EXPECT_TRUE((*button)->Focused());
}

TEST(Form, FocusOnADestroyedWindowFailsWithTheSystemError) {
    auto tw = newTestWindow(Horizontal, 300, 100);
    auto button = NewPushButton(tw->client());
    ASSERT_TRUE(button);
    HWND h = (*button)->Handle();
    DestroyWindow(h);
    (*button)->hWnd = h;  // as if the object had not heard of it
    MaybeError err = (*button)->SetFocus();
    (*button)->hWnd = nullptr;
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Message().rfind(L"SetFocus: Error ", 0), 0u) << win32::Narrow(err->Message());
}

TEST(Form, WorkHandedThroughAFormWhileItIsDisposedStillRunsOnItsThread) {
    // Another window keeps the thread's window group alive.
    auto other = newTestWindow(Horizontal, 200, 100);
    auto tw = newTestWindow(Horizontal, 200, 100);
    ASSERT_TRUE(other && tw);
    std::shared_ptr<MainWindow> form = tw->window;
    std::atomic<bool> disposing{false}, disposed{false};
    std::atomic<int> handed{0};
    int ran = 0;
    std::jthread background([form, &disposing, &disposed, &handed, &ran](std::stop_token stop) {
        // Hands work over before, while and well after the form goes. Before,
        // it stops at 100 and waits: handing work over without end while the
        // window thread drains its queue would keep that drain from ever ending.
        for (int after = 0; after < 200 && !stop.stop_requested();) {
            if (handed == 100 && !disposing) {
                std::this_thread::yield();
                continue;
            }
            form->Synchronize([&ran] { ++ran; });
            ++handed;
            if (disposed) ++after;
            std::this_thread::yield();
        }
    });
    ASSERT_TRUE(pumpUntil([&] { return handed == 100 && ran == 100; }));
    disposing = true;
    form->Dispose();
    disposed = true;
    background.join();
    EXPECT_TRUE(pumpUntil([&] { return ran == handed; })) << ran << " of " << handed;
}

namespace {

// A layout whose computation fails on the layout thread.
class FailingLayout : public LayoutBase {
public:
    std::shared_ptr<ContainerLayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override {
        struct Item : ContainerLayoutItem {
            LayoutFlags Flags() const override { return 0; }
            Size MinSizeForSize(Size) override { return {}; }
            std::vector<LayoutResultItem> PerformLayout() override { stop(L"layout failed"); }
        };
        auto item = std::make_shared<Item>();
        item->ctx = ctx;
        return item;
    }
};

}  // namespace

TEST(Form, ExceptionOnTheLayoutThreadEndsTheProgramWithItsMessage) {
    EXPECT_EXIT(
        {
            auto tw = newTestWindow(Horizontal, 200, 100);
            // A statement that returns fails the death test as well.
            if (tw->window->SetLayout(std::make_shared<FailingLayout>())) return;
            auto button = NewPushButton(tw->client());
            tw->window->Show();
            pumpFor(5000);
        },
        testing::ExitedWithCode(3), "TiRVO stopped: layout failed");
}
