// The window base: creation, the shared procedure's common handling, fonts,
// properties and disposal, on real windows.

#include <gtest/gtest.h>

#include <vector>

#include "support/windowsupport.h"
#include "toolkit/core/container.h"
#include "toolkit/widgets/groupbox.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/lineedit.h"
#include "toolkit/widgets/pushbutton.h"
#include "win32/text.h"

using namespace testing_support;

// A key message sent with the repeat flag still counts as a press, but KeyDown is published just
// for the first one. One press, two repeats and a release therefore give one "down", three "press"
// and one "up".
TEST(WindowBase, HeldKeyPublishesKeyDownOnceAndKeyPressForEveryRepeat) {
    auto tw = newTestWindow(Horizontal, 300, 100);
    auto edit = NewLineEdit(tw->client());
    ASSERT_TRUE(edit);
    // One list shared by the three handlers records their relative order as well as their counts,
    // so a KeyPress published ahead of its KeyDown would fail the comparison.
    std::vector<std::string> seen;
    (*edit)->KeyDown().Attach([&](Key k) { seen.push_back("down " + std::to_string(k)); });
    (*edit)->KeyPress().Attach([&](Key k) { seen.push_back("press " + std::to_string(k)); });
    (*edit)->KeyUp().Attach([&](Key k) { seen.push_back("up " + std::to_string(k)); });
    HWND h = (*edit)->Handle();
    SendMessageW(h, WM_KEYDOWN, 'B', keyDownLParam('B', false));
    SendMessageW(h, WM_KEYDOWN, 'B', keyDownLParam('B', true));
    SendMessageW(h, WM_KEYDOWN, 'B', keyDownLParam('B', true));
    // Bit 31 of a key message's lParam is the transition state, which is set when a key is
    // released. The 64-bit constant keeps the shift clear of the sign bit of a 32-bit int.
    SendMessageW(h, WM_KEYUP, 'B', keyDownLParam('B', true) | (1LL << 31));
    EXPECT_EQ(seen, (std::vector<std::string>{"down 66", "press 66", "press 66", "press 66", "up 66"}));
}

TEST(WindowBase, ModifierAlonePublishesKeyDownButNoKeyPress) {
    auto tw = newTestWindow(Horizontal, 300, 100);
    auto edit = NewLineEdit(tw->client());
    ASSERT_TRUE(edit);
    int downs = 0, presses = 0;
    (*edit)->KeyDown().Attach([&](Key) { ++downs; });
    (*edit)->KeyPress().Attach([&](Key) { ++presses; });
    // Each modifier is sent once as a first press, so three messages must give three KeyDown
    // events, with KeyPress silent for all of them.
    for (UINT vk : {VK_SHIFT, VK_CONTROL, VK_MENU}) SendMessageW((*edit)->Handle(), WM_KEYDOWN, vk, keyDownLParam(vk, false));
    EXPECT_EQ(downs, 3);
    EXPECT_EQ(presses, 0);
}

TEST(WindowBase, MovingWithoutResizingPublishesBoundsChangedOnly) {
    auto tw = newTestWindow(Horizontal, 300, 100);
    auto button = NewPushButton(tw->client());
    ASSERT_TRUE(button);
    PushButton* b = button->get();
    // The starting place and size are fixed before the handlers are attached, so this call adds
    // nothing to the counters and the next one is a pure move.
    SetWindowPos(b->Handle(), nullptr, 0, 0, 80, 30, SWP_NOZORDER | SWP_NOACTIVATE);
    int sizes = 0, bounds = 0;
    b->SizeChanged().Attach([&] { ++sizes; });
    b->BoundsChanged().Attach([&] { ++bounds; });
    // SWP_NOSIZE makes the system ignore the zero width and height, so the button stays 80 by 30
    // and just its position changes.
    SetWindowPos(b->Handle(), nullptr, 10, 12, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(sizes, 0);
    EXPECT_EQ(bounds, 1);
    // The size goes from 80x30 to 90x31. A resize is also a change of bounds, so both events are
    // published: sizes becomes 1 and bounds, already 1 from the move, becomes 2.
    SetWindowPos(b->Handle(), nullptr, 0, 0, 90, 31, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(sizes, 1);
    EXPECT_EQ(bounds, 2);
    // The size kept in the object's geometry must follow a change made directly through the
    // Windows API, not just one made by the toolkit's own layout.
    EXPECT_EQ(b->geometry.Size, (Size{90, 31}));
}

TEST(WindowBase, SubclassedControlIsRoutedAndRestoredOnDestroy) {
    auto tw = newTestWindow(Horizontal, 300, 100);
    auto button = NewPushButton(tw->client());
    ASSERT_TRUE(button);
    HWND h = (*button)->Handle();
    EXPECT_EQ(windowFromHandle(h), button->get());
    // The saved original procedure shows that this control was subclassed: a system button whose
    // messages pass through the toolkit first.
    ASSERT_NE((*button)->origWndProcPtr, nullptr);
    // Holding the group here keeps its counter readable after the button has given up its
    // reference.
    std::shared_ptr<WindowGroup> group = (*button)->group;
    const int refs = group->Refs();
    int disposing = 0;
    (*button)->Disposing().Attach([&] { ++disposing; });
    // The native window is destroyed directly, not through Dispose(), so the object has to notice
    // its end from the messages Windows sends during destruction.
    DestroyWindow(h);
    EXPECT_EQ(windowFromHandle(h), nullptr);
    EXPECT_TRUE((*button)->IsDisposed());
    EXPECT_EQ(disposing, 1);
    EXPECT_EQ(group->Refs(), refs - 1);
    // The test's own pointer keeps the button object alive, but the form's child list must no
    // longer name it.
    EXPECT_FALSE(tw->window->Children().Contains(button->get()));
    (*button)->Dispose();  // a second time changes nothing
    EXPECT_EQ(disposing, 1);
    EXPECT_EQ(group->Refs(), refs - 1);
}

TEST(WindowBase, DisposingAFormReleasesEveryWindowItHeld) {
    auto tw = newTestWindow(Horizontal, 300, 100);
    auto a = NewPushButton(tw->client());
    auto b = NewLineEdit(tw->client());
    ASSERT_TRUE(a && b);
    // The handles are copied first because they are needed after Dispose(), when they serve purely
    // as keys for IsWindow and the handle lookup.
    HWND ha = (*a)->Handle(), hb = (*b)->Handle(), hf = tw->window->Handle();
    tw->window->Dispose();
    for (HWND h : {ha, hb, hf}) {
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(windowFromHandle(h), nullptr);
    }
    EXPECT_TRUE((*a)->IsDisposed());
}

TEST(WindowBase, PropertiesRefuseDoubleRegistrationAndReadOnlySets) {
    auto tw = newTestWindow(Horizontal, 300, 100);
    auto button = NewPushButton(tw->client());
    ASSERT_TRUE(button);
    for (const wchar_t* name : {L"Enabled", L"Visible", L"Focused", L"ToolTipText", L"Checked", L"Text"})
        EXPECT_NE((*button)->Property(name), nullptr) << win32::Narrow(name);
    // Stop arrives here as an ordinary C++ exception, because no window procedure lies between the
    // call and this handler. FAIL() catches the case where registration goes through.
    try {
        (*button)->MustRegisterProperty(L"Enabled", newReadOnlyBoolProperty([] { return true; }, nullptr));
        FAIL() << "no stop";
    } catch (const Stop& s) {
        EXPECT_EQ(s.Message(), L"property already registered");
    }
    // A refused set is reported in the returned MaybeError, unlike the double registration above,
    // which throws. The ASSERT keeps the dereference from touching an empty result.
    MaybeError err = (*button)->Property(L"Focused")->Set(true);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Message(), L"read-only property");

    int changed = 0;
    (*button)->EnabledChanged().Attach([&] { ++changed; });
    EXPECT_FALSE((*button)->Property(L"Enabled")->Set(true));  // equal value: nothing happens
    EXPECT_EQ(changed, 0);
    // An empty MaybeError means success, hence EXPECT_FALSE. This is the first real change of
    // value, so the event fires once and the native window is disabled with it.
    EXPECT_FALSE((*button)->Property(L"Enabled")->Set(false));
    EXPECT_EQ(changed, 1);
    EXPECT_FALSE(IsWindowEnabled((*button)->Handle()));
    EXPECT_TRUE((*button)->Property(L"Enabled")->Set(std::wstring(L"no")));  // bool only
}

TEST(WindowBase, WindowClassRegisteredTwiceStops) {
    // The toolkit's own classes must be registered before this test can try one a second time; the
    // lookup of the main window class confirms that startup has done so.
    ensureToolkitStarted();
    EXPECT_TRUE(isToolkitWindowClass(L"\\o/ Kelvra_MainWindow_Class \\o/"));
    try {
        MustRegisterWindowClassWithWndProcPtrAndStyle(L"\\o/ Kelvra_Composite_Class \\o/", defaultWndProc, 0);
        FAIL() << "no stop";
    } catch (const Stop& s) {
        EXPECT_EQ(s.Message(), L"window class already registered");
    }
}

TEST(WindowBase, StopInsideAMessageHandlerEndsTheProcessWithItsMessage) {
    // The statement runs in a child process, so the windows it needs are created inside it.
    // SendMessageW delivers the click synchronously, which places the Stop inside a message
    // handler; the expected result is exit code 3 with the message on stderr instead of an
    // exception reaching this test.
    EXPECT_EXIT(
        {
            auto tw = newTestWindow(Horizontal, 300, 100);
            auto button = NewPushButton(tw->client());
            (*button)->Clicked().Attach([] { stop(L"property already registered"); });
            SetWindowPos((*button)->Handle(), nullptr, 0, 0, 80, 25, SWP_NOZORDER | SWP_NOACTIVATE);
            SendMessageW((*button)->Handle(), BM_CLICK, 0, 0);
        },
        testing::ExitedWithCode(3), "property already registered");
}

TEST(Font, SharedPerTripleWithOneHandlePerDPI) {
    auto a = Font::NewFont(L"MS Shell Dlg 2", 8, 0);
    auto b = Font::NewFont(L"MS Shell Dlg 2", 8, 0);
    auto bold = Font::NewFont(L"MS Shell Dlg 2", 8, FontBold);
    ASSERT_TRUE(a && b && bold);
    // Equal name, size and style give the same Font object, so pointer comparison is enough to
    // tell fonts apart; a different style alone gives another object.
    EXPECT_EQ(a->get(), b->get());
    EXPECT_NE(a->get(), bold->get());
    EXPECT_FALSE(Font::NewFont(L"X", 8, 16));
    // The height in pixels is points * dpi / 72, negated because a negative lfHeight asks for
    // character height rather than cell height: 8 * 96 / 72 = 10.67 gives -11, and 8 * 144 / 72 =
    // 16 gives -16.
    for (auto [dpi, height] : {std::pair{96, -11}, std::pair{144, -16}}) {
        HFONT h = (*a)->handleForDPI(dpi);
        ASSERT_NE(h, nullptr);
        // A second request for the same DPI must return the handle already made, not a new GDI
        // object.
        EXPECT_EQ((*a)->handleForDPI(dpi), h);
        LOGFONTW lf{};
        GetObjectW(h, sizeof(lf), &lf);
        EXPECT_EQ(lf.lfHeight, height) << dpi;
        EXPECT_STREQ(lf.lfFaceName, L"MS Shell Dlg 2");
    }
    LOGFONTW lf{};
    GetObjectW((*bold)->handleForDPI(96), sizeof(lf), &lf);
    EXPECT_EQ(lf.lfWeight, 700);
}

// The factor is dpi / 96, so 80 at 144 DPI is 80 * 1.5 = 120. The case of -1 tells this rounding
// from plain rounding up, which would turn -1.5 into -1.
TEST(WindowBase, UnitConversionRoundsHalvesAwayFromZero) {
    EXPECT_EQ(IntFrom96DPI(80, 144), 120);
    EXPECT_EQ(IntFrom96DPI(1, 144), 2);   // 1.5
    EXPECT_EQ(IntFrom96DPI(-1, 144), -2);
    EXPECT_EQ(IntTo96DPI(3, 144), 2);     // 2.0
    EXPECT_EQ(IntTo96DPI(5, 192), 3);     // 2.5
}

TEST(WindowBase, ChildrenOfADestroyedContainerForgetIt) {
    auto tw = newTestWindow(Horizontal, 300, 100);
    // Declared outside the block so that the button object outlives the local pointer to its
    // parent and can still be asked for that parent after the form is gone.
    std::shared_ptr<PushButton> button;
    {
        auto row = NewComposite(tw->client());
        ASSERT_TRUE(row);
        auto b = NewPushButton(row->get());
        ASSERT_TRUE(b);
        button = *b;
        EXPECT_EQ(button->Parent(), row->get());
    }
    // Only the window tree holds the composite: it goes with the form, and the
    // button, destroyed after it, must not reach back into it.
    tw->window->Dispose();
    EXPECT_TRUE(button->IsDisposed());
    EXPECT_EQ(button->Parent(), nullptr);
}

TEST(WindowBase, InnerNativeWindowsArePartsOfTheirOwner) {
    auto tw = newTestWindow(Vertical, 300, 200);
    auto label = NewLabel(tw->client());
    auto gb = NewGroupBox(tw->client());
    ASSERT_TRUE(label && gb);
    MainWindow* form = tw->window.get();
    struct PartCase {
        const char* name;
        HWND handle;
        WindowBase* owner;
        // True where the native window is a system control, whose procedure must have been
        // replaced by defaultWndProc and which must itself have been given the font.
        bool systemControl;
    };
    const PartCase parts[] = {{"label's static", (*label)->hwndStatic, label->get(), true},
                              {"group box's frame", (*gb)->hWndGroupBox, gb->get(), true},
                              {"group box's composite", (*gb)->composite->Handle(), gb->get(), false},
                              {"client composite", form->ClientComposite()->Handle(), form, false},
                              {"status bar", form->StatusBar()->Handle(), form, true}};
    auto bold = Font::NewFont(L"MS Shell Dlg 2", 8, FontBold);
    ASSERT_TRUE(bold);
    // The font is set on the form alone, so each part has to obtain it through its owner. The
    // expected handle is the one for the form's DPI.
    form->SetFont(*bold);
    const HFONT boldHandle = (*bold)->handleForDPI(form->DPI());
    for (const PartCase& p : parts) {
        WindowBase* w = windowFromHandle(p.handle);
        ASSERT_NE(w, nullptr) << p.name;
        EXPECT_EQ(w->partOf, p.owner) << p.name;
        EXPECT_EQ(w->Form(), form) << p.name;
        EXPECT_EQ(w->Font().get(), bold->get()) << p.name;
        if (p.systemControl) {
            EXPECT_EQ(reinterpret_cast<WNDPROC>(GetWindowLongPtrW(p.handle, GWLP_WNDPROC)), defaultWndProc) << p.name;
            EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(p.handle, WM_GETFONT, 0, 0)), boldHandle) << p.name;
        }
        // Disabling goes through the owner, and the part's native window must follow. It is
        // enabled again before the next round because several parts share the form as their owner.
        p.owner->SetEnabled(false);
        EXPECT_FALSE(IsWindowEnabled(p.handle)) << p.name;
        p.owner->SetEnabled(true);
        EXPECT_TRUE(IsWindowEnabled(p.handle)) << p.name;
    }
    // The owner sees its part's messages first: the static takes the mouse for the label.
    EXPECT_EQ(SendMessageW((*label)->hwndStatic, WM_NCHITTEST, 0, 0), HTCLIENT);

    // The table holds copied handles, so they can still be looked up once the form has destroyed
    // the windows.
    form->Dispose();
    for (const PartCase& p : parts) EXPECT_EQ(windowFromHandle(p.handle), nullptr) << p.name;
}
