// The UI builder on real windows: the container stack, the layouts it gives,
// dialogs that refuse closing until a background task ends them, and Sync.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "support/testsupport.h"
#include "support/windowsupport.h"
#include "toolkit/widgets/label.h"
#include "toolkit/layout/layout.h"
#include "toolkit/widgets/progressbar.h"
#include "uibuilder/kelvraui.h"

using namespace testing_support;

namespace {

// Disposes the test's window when the scope ends, also when a failed ASSERT returns early. It
// skips a null form or one already disposed. Locals are destroyed in reverse order, so where a
// test has two of these, the dialog goes before the main window that owns it.
struct Disposer {
    std::shared_ptr<KelvraUI> ui;
    ~Disposer() {
        if (ui && ui->form() && !ui->form()->IsDisposed()) ui->form()->Dispose();
    }
};

}  // namespace

TEST(KelvraUI, ContainerStackAndTheLayoutsItGives) {
    auto ui = NewWin(L"빌더", 500, 400);
    Disposer d{ui};
    ui->End();  // empty stack: nothing happens
    EXPECT_TRUE(ui->parentList.empty());
    EXPECT_EQ(ui->CurrentParent(), ui->Window());
    EXPECT_EQ(ui->Window()->Layout()->Margins(), (Margins{9, 9, 9, 9}));

    // Composite makes the new container the current parent, so widgets built from here until the
    // matching End land inside it.
    Composite* row = ui->Composite(LayoutKind::Horizontal);
    EXPECT_EQ(ui->CurrentParent(), row);
    auto* rowLayout = dynamic_cast<BoxLayout*>(row->Layout().get());
    ASSERT_NE(rowLayout, nullptr);
    EXPECT_EQ(rowLayout->Orientation(), Horizontal);
    EXPECT_EQ(rowLayout->Margins(), (Margins{}));
    EXPECT_EQ(rowLayout->Spacing(), 6);
    auto label = NewLabel(ui->CurrentParent());
    ASSERT_TRUE(label);
    EXPECT_EQ((*label)->Parent(), row);
    ui->End();
    // The window has the row as its one child. The label was created after the push, so it belongs
    // to the row and does not count here.
    EXPECT_EQ(ui->Window()->Children().Len(), 1) << "End does not add the composite twice";

    GroupBox* group = ui->GroupBox(L"옵션", LayoutKind::Flow);
    auto* groupLayout = dynamic_cast<BoxLayout*>(group->Layout().get());
    ASSERT_NE(groupLayout, nullptr) << "kind 2 gives a vertical box, not a flow";
    EXPECT_EQ(groupLayout->Orientation(), Vertical);
    EXPECT_EQ(groupLayout->Margins(), (Margins{9, 9, 9, 9}));
    EXPECT_EQ(group->Title(), L"옵션");
    ui->End();

    EXPECT_EQ(ui->Split()->Orientation(), Horizontal);
    ui->End();
    EXPECT_EQ(ui->Split(Vertical)->Orientation(), Vertical);
    ui->End();
    // The same kind gives a real FlowLayout here, while the group box above turned it into a
    // vertical BoxLayout. The two calls map kinds differently.
    EXPECT_EQ(ui->Composite(LayoutKind::Flow)->Layout() != nullptr, true);
    EXPECT_NE(dynamic_cast<FlowLayout*>(ui->CurrentParent()->Layout().get()), nullptr);
    ui->End();
}

TEST(KelvraUI, DialogHasExactlyItsSizeAndCannotBeResized) {
    auto main = NewWin(L"주 창", 500, 400);
    Disposer dm{main};
    auto dlg = NewDialog(main->Window(), L"대화상자", 300, 120, std::nullopt);
    Disposer dd{dlg};
    Dialog* d = dlg->Dlg();
    EXPECT_EQ(d->Size(), (Size{300, 120}));
    // Equal minimum and maximum sizes pin the dialog at 300 by 120, whatever asks for another
    // size.
    EXPECT_EQ(d->MinSize(), (Size{300, 120}));
    EXPECT_EQ(d->MaxSize(), (Size{300, 120}));
    // Without WS_THICKFRAME there is no border to drag, while WS_SYSMENU keeps the system menu and
    // its close command.
    const LONG_PTR style = GetWindowLongPtrW(d->Handle(), GWL_STYLE);
    EXPECT_FALSE(style & WS_THICKFRAME);
    EXPECT_TRUE(style & WS_SYSMENU);
    EXPECT_EQ(d->Layout()->Margins(), (Margins{9, 9, 9, 9}));
}

TEST(KelvraUI, IgnoreCloseRefusesTheUserButCloseDLGFromABackgroundTaskEndsTheDialog) {
    Watchdog watchdog(20);
    auto main = NewWin(L"주 창", 500, 400);
    Disposer dm{main};
    main->Window()->Show();
    auto dlg = NewDialog(main->Window(), L"기다려 주세요", 300, 120, std::nullopt);
    dlg->IsIgnoreClose = true;
    ASSERT_FALSE(NewLabel(dlg->CurrentParent()).value()->SetText(L"작업 중"));
    ASSERT_TRUE(NewProgressBar(dlg->CurrentParent()));
    bool stillOpen = false;
    // Declared outside the lambda because a jthread joins when destroyed: as a local of
    // startingFunc it would hold that function up until the task had finished. Being declared
    // after dlg, it is also joined before the dialog pointer it uses goes away.
    std::jthread worker;
    dlg->startingFunc = [&] {
        HWND h = dlg->Dlg()->Handle();
        // SendMessageW returns only after the window has handled the message, so the check two
        // lines below sees the outcome of both close requests. WM_SYSCOMMAND with SC_CLOSE is what
        // the close box and Alt+F4 send.
        SendMessageW(h, WM_CLOSE, 0, 0);
        SendMessageW(h, WM_SYSCOMMAND, SC_CLOSE, 0);
        stillOpen = IsWindow(h) && IsWindowVisible(h);
        worker = std::jthread([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            // The number given to CloseDLG becomes the return value of StartForegroundDLG, here 7.
            // IsIgnoreClose is still true, so it blocks the user's close but not this one.
            dlg->CloseDLG(7);
        });
    };
    EXPECT_EQ(dlg->StartForegroundDLG(), 7);
    EXPECT_TRUE(stillOpen);
    // The owner must accept input again once the modal call has returned.
    EXPECT_TRUE(IsWindowEnabled(main->Window()->Handle()));
}

TEST(KelvraUI, SyncFromAnotherThreadRunsInOrderWhileAModalDialogRuns) {
    Watchdog watchdog(20);
    auto main = NewWin(L"주 창", 500, 400);
    Disposer dm{main};
    main->Window()->Show();
    auto dlg = NewDialog(main->Window(), L"순서", 300, 120, std::nullopt);
    std::vector<int> order;
    std::jthread worker;
    dlg->startingFunc = [&] {
        worker = std::jthread([&] {
            // The calls go through the main window's object although the dialog's modal loop is
            // running. The counter is captured by value, since each callback needs the number of
            // its own round. The vector has no lock and relies on Sync running the callbacks one
            // at a time.
            for (int i = 0; i < 20; ++i) main->Sync([&order, i] { order.push_back(i); });
            dlg->CloseDLG(1);
        });
    };
    EXPECT_EQ(dlg->StartForegroundDLG(), 1);
    std::vector<int> expected(20);
    for (int i = 0; i < 20; ++i) expected[static_cast<size_t>(i)] = i;
    // Compared after the modal call returns, so all twenty callbacks must have run, 0 to 19 in
    // order, before the close requested after them takes effect.
    EXPECT_EQ(order, expected);
}

TEST(KelvraUI, MisuseStopsWithItsMessage) {
    auto main = NewWin(L"주 창", 500, 400);
    Disposer dm{main};
    auto dlg = NewDialog(main->Window(), L"대화상자", 300, 120, std::nullopt);
    Disposer dd{dlg};
    // Runs a call and returns the text of the Stop it throws. A call that throws nothing gives "no
    // stop", which then shows up as a plain mismatch.
    auto message = [](auto f) {
        try {
            f();
        } catch (const Stop& s) {
            return s.Message();
        }
        return std::wstring(L"no stop");
    };
    EXPECT_EQ(message([&] { dlg->Window(); }), L"Window() method is not support dialog window. Use Dlg() method");
    EXPECT_EQ(message([&] { main->Dlg(); }), L"Dlg() method is not support non dialog window. Use Window() method.");
    EXPECT_EQ(message([&] { dlg->StartForeground(); }),
              L"StartForeground() method is not support dialog window. Use StartForegroundDLG() method");
    EXPECT_EQ(message([&] { main->StartForegroundDLG(); }),
              L"StartForegroundDLG method is not support non dialog window. Use StartForeground() method");
    EXPECT_EQ(message([&] { main->CloseDLG(1); }), L"CloseDLG method is not support non dialog window. Use Close() method");
}

TEST(KelvraUI, MsgBoxWithoutOwnerLeavesTheMainWindowEnabled) {
    auto main = NewWin(L"주 창", 500, 400);
    Disposer dm{main};
    main->Window()->Show();
    HWND mainHandle = main->Window()->Handle();
    bool enabledWhileOpen = false;
    bool sawBox = false;
    // MsgBox blocks this thread until the box is closed, so a second thread has to find it and
    // press OK. It tries up to 200 times, 20 ms apart, or about four seconds.
    std::jthread closer([&] {
        for (int i = 0; i < 200 && !sawBox; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (HWND box = findOwnWindow(L"#32770", L"알림")) {
                sawBox = true;
                // Read before OK is posted, because only the state while the box is open tells
                // whether the main window was disabled. The class #32770 is the system's own for
                // dialog boxes.
                enabledWhileOpen = IsWindowEnabled(mainHandle) != 0;
                PostMessageW(box, WM_COMMAND, IDOK, 0);
            }
        }
    });
    MsgBox(L"변환할 이미지가 없습니다.");
    // Joined explicitly so that the plain bools written by the thread can be read below; the
    // destructor would join only after the checks.
    closer.join();
    EXPECT_TRUE(sawBox);
    EXPECT_TRUE(enabledWhileOpen);
}

TEST(KelvraUI, LoadIconWritesOnceAndKeepsAnExistingFile) {
    const std::string icoBytes = readFile(fixture(L"tirvo.ico"));
    // The process id keeps test processes running at the same time from sharing one icon file.
    const std::wstring name = L"tirvo_test_" + std::to_wstring(GetCurrentProcessId()) + L".ico";
    wchar_t temp[MAX_PATH + 1];
    // GetTempPathW returns the length without the terminator and its path ends with a backslash,
    // so the name can follow directly.
    const std::wstring path = std::wstring(temp, GetTempPathW(MAX_PATH + 1, temp)) + name;
    LoadBuilderIcon(icoBytes, name);
    ASSERT_TRUE(fileExists(path));
    ASSERT_NE(builderIcon(), nullptr);
    EXPECT_EQ(builderIcon()->Size(), (Size{16, 16}));
    // An existing file is used as it is, not rewritten.
    LoadBuilderIcon("not an icon", name);
    EXPECT_EQ(readFile(path), icoBytes);
    EXPECT_NE(builderIcon(), nullptr);
    // Removed because an existing file is kept: a later run with the same process id would
    // otherwise load this one.
    DeleteFileW(path.c_str());
    EXPECT_EQ(LoadImageFile(fixture(L"notimage.png")), nullptr);
    EXPECT_NE(LoadImageFile(fixture(L"photo.jpg")), nullptr);
}
