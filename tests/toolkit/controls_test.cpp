// Common controls driven the way a user drives them: the events they
// publish and their order.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/windowsupport.h"
#include "toolkit/widgets/checkbox.h"
#include "toolkit/widgets/combobox.h"
#include "toolkit/widgets/groupbox.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/lineedit.h"
#include "toolkit/widgets/progressbar.h"
#include "toolkit/widgets/pushbutton.h"
#include "toolkit/widgets/radiobutton.h"

using namespace testing_support;

namespace {

// A click as the mouse makes it, on a control with a size.
void click(WidgetBase* w) {
    SetWindowPos(w->Handle(), nullptr, 0, 0, 120, 24, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(w->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

class Controls : public testing::Test {
protected:
    void SetUp() override { tw = newTestWindow(Vertical, 400, 300); }
    std::unique_ptr<TestWindow> tw;
    std::vector<std::string> log;

    void record(Button* b, const std::string& name) {
        b->CheckedChanged().Attach([this, name] { log.push_back(name + " checked"); });
        b->Clicked().Attach([this, name] { log.push_back(name + " clicked"); });
    }
};

}  // namespace

TEST_F(Controls, RadioButtonsInARowFormOneGroupAndAClickMovesTheCheck) {
    auto r1 = NewRadioButton(tw->client());
    auto r2 = NewRadioButton(tw->client());
    auto r3 = NewRadioButton(tw->client());
    ASSERT_TRUE(r1 && r2 && r3);
    RadioButtonGroup* group = (*r1)->Group();
    EXPECT_EQ(group->Buttons(), (std::vector<RadioButton*>{r1->get(), r2->get(), r3->get()}));
    EXPECT_TRUE(GetWindowLongPtrW((*r1)->Handle(), GWL_STYLE) & WS_GROUP);
    EXPECT_FALSE(GetWindowLongPtrW((*r2)->Handle(), GWL_STYLE) & WS_GROUP);
    record(r1->get(), "r1");
    record(r2->get(), "r2");
    record(r3->get(), "r3");

    click(r1->get());
    EXPECT_EQ(log, (std::vector<std::string>{"r1 checked", "r1 clicked"}));
    log.clear();
    click(r2->get());
    EXPECT_EQ(log, (std::vector<std::string>{"r1 checked", "r2 checked", "r2 clicked"}));
    EXPECT_FALSE((*r1)->Checked());
    EXPECT_TRUE((*r2)->Checked());
    EXPECT_EQ(group->CheckedButton(), r2->get());
    log.clear();
    SendMessageW((*r2)->Handle(), BM_CLICK, 0, 0);  // already checked: only Clicked
    EXPECT_EQ(log, (std::vector<std::string>{"r2 clicked"}));
}

TEST_F(Controls, AnotherWidgetBetweenRadioButtonsStartsANewGroup) {
    auto r1 = NewRadioButton(tw->client());
    auto label = NewLabel(tw->client());
    auto r2 = NewRadioButton(tw->client());
    ASSERT_TRUE(r1 && label && r2);
    EXPECT_NE((*r1)->Group(), (*r2)->Group());
    EXPECT_TRUE(GetWindowLongPtrW((*r2)->Handle(), GWL_STYLE) & WS_GROUP);
}

TEST_F(Controls, SetCheckedOnARadioButtonChangesOnlyThatButton) {
    auto r1 = NewRadioButton(tw->client());
    auto r2 = NewRadioButton(tw->client());
    ASSERT_TRUE(r1 && r2);
    click(r1->get());
    record(r1->get(), "r1");
    record(r2->get(), "r2");
    (*r2)->SetChecked(true);
    // Only r2 is announced; whether the system control clears r1's mark by
    // itself is its own business (Wine's does, silently).
    EXPECT_EQ(log, (std::vector<std::string>{"r2 checked"}));
    EXPECT_TRUE((*r2)->Checked());
    EXPECT_EQ((*r1)->Group()->CheckedButton(), r1->get());
    log.clear();
    (*r2)->SetChecked(true);  // no change, nothing published
    EXPECT_TRUE(log.empty());
}

TEST_F(Controls, CheckBoxClickPublishesCheckedChangedCheckStateChangedClicked) {
    auto cb = NewCheckBox(tw->client());
    ASSERT_TRUE(cb);
    record(cb->get(), "cb");
    (*cb)->CheckStateChanged().Attach([this] { log.push_back("cb state"); });
    click(cb->get());
    EXPECT_EQ(log, (std::vector<std::string>{"cb checked", "cb state", "cb clicked"}));
    EXPECT_TRUE((*cb)->Checked());
    EXPECT_EQ((*cb)->CheckState(), CheckChecked);
    log.clear();
    (*cb)->SetChecked(false);
    EXPECT_EQ(log, (std::vector<std::string>{"cb checked", "cb state"}));
    log.clear();
    SendMessageW((*cb)->Handle(), BM_SETCHECK, BST_CHECKED, 0);  // a plain message publishes nothing
    EXPECT_TRUE(log.empty());
    EXPECT_TRUE((*cb)->Checked());
}

TEST_F(Controls, DropDownListPublishesOnlyWhenTheIndexChanges) {
    auto box = NewDropDownBox(tw->client());
    ASSERT_TRUE(box);
    std::vector<std::wstring> items;
    for (int i = 0; i < 13; ++i) items.push_back(L"항목 " + std::to_wstring(i));
    int changes = 0;
    (*box)->CurrentIndexChanged().Attach([&] { ++changes; });
    ASSERT_FALSE((*box)->SetModel(items));
    EXPECT_EQ((*box)->CurrentIndex(), -1);
    EXPECT_EQ(changes, 0);
    ASSERT_FALSE((*box)->SetCurrentIndex(0));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ((*box)->Text(), L"항목 0");
    ASSERT_FALSE((*box)->SetCurrentIndex(0));
    EXPECT_EQ(changes, 1);
    ASSERT_FALSE((*box)->SetCurrentIndex(5));
    EXPECT_EQ(changes, 2);
    MaybeError err = (*box)->SetCurrentIndex(40);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Message(), L"invalid index");
    EXPECT_EQ((*box)->CurrentIndex(), 5);
    EXPECT_EQ(changes, 2);
}

TEST_F(Controls, DropDownListWithOneItemShowsIt) {
    auto box = NewDropDownBox(tw->client());
    ASSERT_TRUE(box);
    ASSERT_FALSE((*box)->SetModel({L"하나"}));
    EXPECT_EQ((*box)->CurrentIndex(), 0);
    EXPECT_EQ((*box)->Text(), L"하나");
}

TEST_F(Controls, DropDownListKeepsItsHeightOnlyAgainstAResultOnePixelTaller) {
    auto box = NewDropDownBox(tw->client());
    ASSERT_TRUE(box);
    const Rect current{4, 8, 120, 21};
    const struct {
        Rect target;
        bool kept;
    } cases[] = {
        {{4, 8, 120, 22}, true},   {{4, 8, 120, 23}, false}, {{4, 8, 120, 20}, false},
        {{5, 8, 120, 22}, false},  {{4, 9, 120, 22}, false}, {{4, 8, 121, 22}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ((*box)->keepsBoundsAgainst(current, c.target), c.kept)
            << c.target.X << "," << c.target.Y << " " << c.target.Width << "x" << c.target.Height;
    auto label = NewLabel(tw->client());
    ASSERT_TRUE(label);
    EXPECT_FALSE((*label)->keepsBoundsAgainst(current, cases[0].target)) << "other kinds take every result";
}

TEST_F(Controls, UserSelectionInADropDownListPublishesCurrentIndexChanged) {
    auto box = NewDropDownBox(tw->client());
    ASSERT_TRUE(box);
    ASSERT_FALSE((*box)->SetModel({L"JPG", L"WEBP", L"PNG"}));
    int changes = 0;
    (*box)->CurrentIndexChanged().Attach([&] { ++changes; });
    // Keyboard selection in a closed list: the control notifies its parent.
    SetFocus((*box)->Handle());
    SendMessageW((*box)->Handle(), WM_KEYDOWN, VK_DOWN, keyDownLParam(VK_DOWN, false));
    EXPECT_EQ((*box)->CurrentIndex(), 0);
    EXPECT_GE(changes, 1);
}

TEST_F(Controls, LabelSetToTheSameTextPublishesNothing) {
    auto label = NewLabel(tw->client());
    ASSERT_TRUE(label);
    int changes = 0;
    (*label)->TextChanged().Attach([&] { ++changes; });
    ASSERT_FALSE((*label)->SetText(L"원본경로"));
    EXPECT_EQ(changes, 1);
    EXPECT_EQ((*label)->Text(), L"원본경로");
    wchar_t inner[32] = {};
    GetWindowTextW((*label)->hwndStatic, inner, 32);
    EXPECT_STREQ(inner, L"원본경로");
    ASSERT_FALSE((*label)->SetText(L"원본경로"));
    EXPECT_EQ(changes, 1);
}

TEST_F(Controls, EnterInALineEditFinishesEditingAndIsNotIDOK) {
    auto edit = NewLineEdit(tw->client());
    ASSERT_TRUE(edit);
    int finished = 0, texts = 0;
    (*edit)->EditingFinished().Attach([&] { ++finished; });
    (*edit)->TextChanged().Attach([&] { ++texts; });
    EXPECT_EQ(SendMessageW((*edit)->Handle(), WM_GETDLGCODE, VK_RETURN, 0) & DLGC_WANTALLKEYS, DLGC_WANTALLKEYS);
    SendMessageW((*edit)->Handle(), WM_KEYDOWN, VK_RETURN, keyDownLParam(VK_RETURN, false));
    EXPECT_EQ(finished, 1);
    ASSERT_FALSE((*edit)->SetText(L"abc"));
    EXPECT_EQ(texts, 1);  // from the control's EN_CHANGE
    EXPECT_EQ((*edit)->Text(), L"abc");
}

TEST_F(Controls, ProgressBarOperationsMatchThePlainMessages) {
    auto bar = NewProgressBar(tw->client());
    ASSERT_TRUE(bar);
    (*bar)->SetValue(3);
    (*bar)->SetRange(0, 10);
    EXPECT_EQ((*bar)->MinValue(), 0);
    EXPECT_EQ((*bar)->MaxValue(), 10);
    EXPECT_EQ((*bar)->Value(), 3);
    SendMessageW((*bar)->Handle(), PBM_SETPOS, 7, 0);
    EXPECT_EQ((*bar)->Value(), 7);
}

TEST_F(Controls, WidgetsCreatedOnAFormLiveInItsClientCompositeWithTheirOwnIdentifiers) {
    auto a = NewPushButton(tw->client());
    auto b = NewPushButton(tw->client());
    ASSERT_TRUE(a && b);
    HWND client = tw->window->ClientComposite()->Handle();
    EXPECT_EQ(GetParent((*a)->Handle()), client);
    EXPECT_EQ((*a)->Parent(), tw->window->ClientComposite());
    EXPECT_NE(GetDlgCtrlID((*a)->Handle()), GetDlgCtrlID((*b)->Handle()));
    EXPECT_EQ(windowFromHandle(GetDlgItem(client, GetDlgCtrlID((*b)->Handle()))), b->get());
    MaybeError again = tw->window->Children().Add(*a);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->Message(), L"cannot insert same widget multiple times");
    EXPECT_EQ(tw->window->Children().Len(), 2);
}

TEST_F(Controls, GroupBoxHoldsItsChildrenInItsInnerComposite) {
    auto gb = NewGroupBox(tw->client());
    ASSERT_TRUE(gb);
    ASSERT_FALSE((*gb)->SetTitle(L"변환설정"));
    EXPECT_EQ((*gb)->Title(), L"변환설정");
    auto inner = NewCheckBox(gb->get());
    ASSERT_TRUE(inner);
    EXPECT_EQ(GetParent((*inner)->Handle()), (*gb)->composite->Handle());
    int clicks = 0;
    (*inner)->Clicked().Attach([&] { ++clicks; });
    click(inner->get());
    EXPECT_EQ(clicks, 1);
}

TEST_F(Controls, DisablingAGroupBoxDisablesEverythingInsideIt) {
    auto gb = NewGroupBox(tw->client());
    ASSERT_TRUE(gb);
    auto check = NewCheckBox(gb->get());
    auto row = NewComposite(gb->get());
    ASSERT_TRUE(check && row);
    auto button = NewPushButton(row->get());
    auto off = NewPushButton(row->get());
    ASSERT_TRUE(button && off);
    (*off)->SetEnabled(false);
    const std::vector<std::pair<const char*, HWND>> inside = {{"frame", (*gb)->hWndGroupBox},
                                                              {"inner composite", (*gb)->composite->Handle()},
                                                              {"check box", (*check)->Handle()},
                                                              {"row", (*row)->Handle()},
                                                              {"button in the row", (*button)->Handle()}};
    (*gb)->SetEnabled(false);
    for (auto [name, h] : inside) EXPECT_FALSE(IsWindowEnabled(h)) << name;
    EXPECT_TRUE((*button)->Enabled()) << "its own flag stays";
    (*gb)->SetEnabled(true);
    for (auto [name, h] : inside) EXPECT_TRUE(IsWindowEnabled(h)) << name;
    EXPECT_FALSE(IsWindowEnabled((*off)->Handle())) << "a widget disabled itself stays disabled";
}

TEST_F(Controls, DisablingAFormReachesTheControlsOfItsClientArea) {
    auto row = NewComposite(tw->client());
    ASSERT_TRUE(row);
    auto button = NewPushButton(row->get());
    ASSERT_TRUE(button);
    tw->window->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(tw->window->ClientComposite()->Handle()));
    EXPECT_FALSE(IsWindowEnabled((*button)->Handle()));
    tw->window->SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled((*button)->Handle()));
}

TEST_F(Controls, GroupBoxContentsInheritItsFont) {
    auto gb = NewGroupBox(tw->client());
    ASSERT_TRUE(gb);
    auto before = NewCheckBox(gb->get());
    ASSERT_TRUE(before);
    auto bold = Font::NewFont(L"MS Shell Dlg 2", 8, FontBold);
    ASSERT_TRUE(bold);
    (*gb)->SetFont(*bold);
    auto after = NewCheckBox(gb->get());
    ASSERT_TRUE(after);
    const HFONT boldHandle = (*bold)->handleForDPI((*gb)->DPI());
    for (HWND h : {(*gb)->hWndGroupBox, (*before)->Handle(), (*after)->Handle()})
        EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(h, WM_GETFONT, 0, 0)), boldHandle);
    EXPECT_EQ((*before)->Font().get(), bold->get());
    EXPECT_EQ((*after)->Font().get(), bold->get());
}

TEST_F(Controls, ConstructorsRefuseAMissingParent) {
    auto b = NewPushButton(nullptr);
    ASSERT_FALSE(b);
    EXPECT_EQ(b.error().Message(), L"parent cannot be nil");
}
