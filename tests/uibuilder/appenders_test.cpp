// The builder's appenders on real windows: each widget is made in the
// current parent with the settings of its arguments.

#include <gtest/gtest.h>

#include "support/windowsupport.h"
#include "uibuilder/kelvraui.h"

using namespace testing_support;

namespace {

// A fixed model of 12 rows whose cells read "row:column", such as "3:1", with the odd rows
// checked. SetChecked reports success but stores nothing, so the checks never change.
class Rows : public TableModelBase, public TableModel, public ItemChecker {
public:
    int RowCount() const override { return 12; }
    TableValue Value(int row, int col) const override { return std::to_wstring(row) + L":" + std::to_wstring(col); }
    bool Checked(int row) const override { return row % 2 == 1; }
    MaybeError SetChecked(int, bool) override { return std::nullopt; }
};

class Appenders : public testing::Test {
protected:
    void SetUp() override { ui = NewWin(L"빌더", 600, 400); }
    void TearDown() override {
        // A test may have failed before the form existed or may have disposed of it, so both are
        // checked first.
        if (ui->form() && !ui->form()->IsDisposed()) ui->form()->Dispose();
    }
    std::shared_ptr<KelvraUI> ui;
};

// A click as the mouse makes it, on a control given a size.
void click(WidgetBase* w) {
    // The control needs an area that contains the point (5, 5): a button counts a click only when
    // the mouse is released inside it. Both messages are sent, not posted, so the handlers have
    // run when this returns.
    SetWindowPos(w->Handle(), nullptr, 0, 0, 120, 24, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(w->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    SendMessageW(w->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(5, 5));
}

// Left alignment is SS_LEFT, whose value is 0, so a left-aligned label and one with no alignment
// both give 0 here.
LONG_PTR staticAlignment(Label* l) { return GetWindowLongPtrW(l->hwndStatic, GWL_STYLE) & (SS_CENTER | SS_RIGHT); }

}  // namespace

TEST_F(Appenders, EachWidgetLandsInTheCurrentParentInOrder) {
    // Opens a row that becomes the current parent, so the widgets made before End() land in it and
    // not in the window.
    Composite* row = ui->Composite(LayoutKind::Horizontal);
    int clicks = 0;
    PushButton* b = ui->PushButton(L"변경", [&] { ++clicks; });
    CheckBox* c = ui->CheckBox(L"하위 폴더", true, nullptr);
    RadioButton* r = ui->RadioButton(L"가로고정", std::wstring(L"width"));
    Spacer* s = ui->HSpacer();
    ui->End();
    ASSERT_EQ(row->Children().Len(), 4);
    EXPECT_EQ(row->Children().At(0), b);
    EXPECT_EQ(row->Children().At(3), s);
    EXPECT_EQ(b->Text(), L"변경");
    click(b);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(c->Checked());
    // The box starts checked and was given a null handler, so this click must clear it without
    // trying to call anything.
    click(c);
    EXPECT_FALSE(c->Checked()) << "a check box without a handler still toggles";
    EXPECT_EQ(std::get<std::wstring>(r->Value()), L"width");
    EXPECT_EQ(s->CreateLayoutItem(std::make_shared<LayoutContext>(96))->Flags(),
              ShrinkableHorz | ShrinkableVert | GrowableHorz | GreedyHorz);
}

TEST_F(Appenders, OptionalArgumentsAndTheirDefaults) {
    ComboBox* first = ui->DropDownBox({L"JPG", L"WEBP", L"PNG"});
    // The index counts from zero, so 2 selects the third entry, "80"; without it the first entry
    // is selected.
    ComboBox* third = ui->DropDownBox({L"100", L"90", L"80"}, 2);
    EXPECT_EQ(first->CurrentIndex(), 0);
    EXPECT_EQ(first->Text(), L"JPG");
    EXPECT_EQ(third->Text(), L"80");
    // The combo box type sits in the two lowest style bits, where CBS_DROPDOWNLIST is 3, so the
    // mask must cover both to rule out the simple and editable types.
    EXPECT_EQ((GetWindowLongPtrW(first->Handle(), GWL_STYLE) & 3), CBS_DROPDOWNLIST);

    EXPECT_EQ(ui->NumberEdit()->Value(), 0);
    NumberEdit* width = ui->NumberEdit(1920);
    EXPECT_EQ(width->Value(), 1920.0);
    EXPECT_EQ(width->Text(), L"1920");
    EXPECT_EQ(ui->LineEdit()->Text(), L"");
    EXPECT_EQ(ui->LineEdit(L"작업")->Text(), L"작업");
    EXPECT_EQ(ui->LineEdit(L"")->Text(), L"");

    EXPECT_EQ(staticAlignment(ui->Label(L"가운데", LabelAlign::Center)), SS_CENTER);
    EXPECT_EQ(staticAlignment(ui->Label(L"오른쪽", LabelAlign::Right)), SS_RIGHT);
    for (Label* l : {ui->Label(L"왼쪽", LabelAlign::Left), ui->Label(L"없음")}) EXPECT_EQ(staticAlignment(l), 0);
    EXPECT_EQ(ui->Label(L"없음")->Text(), L"없음");

    EXPECT_EQ(ui->ImageView(ImageViewModeFill)->Mode(), ImageViewModeFill);
}

TEST_F(Appenders, AProgressBarTakesItsPositionThenItsRange) {
    ProgressBar* p = ui->ProgressBar(1, 40, 1);
    EXPECT_EQ(p->Value(), 1);
    EXPECT_EQ(p->MinValue(), 1);
    EXPECT_EQ(p->MaxValue(), 40);
    // The arguments are minimum, maximum and position, but the position is applied first. 300 is
    // cut to 100 by the initial range, and widening the range to 500 afterwards does not bring it
    // back. In the call above, 1 fits both ranges and is kept.
    ProgressBar* q = ui->ProgressBar(0, 500, 300);
    EXPECT_EQ(q->Value(), 100) << "clamped by the first range, 0 to 100";
}

TEST_F(Appenders, ATableWithItsHeaders) {
    auto model = std::make_shared<Rows>();
    TableView* tv = ui->TableView(model,
                                  {{L"폴더", 300, L"left"}, {L"이름", 200, L"center"}, {L"접두어", 150, L"Right"}, {L"회전", 0, L""}},
                                  true, true);
    ASSERT_EQ(tv->Columns().Len(), 4);
    EXPECT_EQ(tv->Columns().At(0)->Alignment(), AlignNear);
    EXPECT_EQ(tv->Columns().At(1)->Alignment(), AlignCenter);
    EXPECT_EQ(tv->Columns().At(2)->Alignment(), AlignDefault) << "capital letter: unknown";
    EXPECT_EQ(tv->Columns().At(3)->Alignment(), AlignDefault);
    EXPECT_EQ(tv->Columns().At(0)->Title(), L"폴더");
    // Header widths are given in units of 1/96 inch while the native list reports pixels, so the
    // expected values are scaled: at 144 DPI a width of 300 would be 450.
    const int dpi = tv->DPI();
    EXPECT_EQ(SendMessageW(tv->hwndNormalLV, LVM_GETCOLUMNWIDTH, 0, 0), IntFrom96DPI(300, dpi));
    EXPECT_EQ(SendMessageW(tv->hwndNormalLV, LVM_GETCOLUMNWIDTH, 3, 0), IntFrom96DPI(100, dpi)) << "width 0 gives 100";
    EXPECT_TRUE(tv->CheckBoxes());
    EXPECT_TRUE(tv->MultiSelection());
    EXPECT_EQ(tv->Model(), model);
    // The native list must have taken its row count from the model, which reports 12 rows.
    EXPECT_EQ(SendMessageW(tv->hwndNormalLV, LVM_GETITEMCOUNT, 0, 0), 12);
    // No container was opened, so the current parent is the window itself and the table is its
    // first child.
    EXPECT_EQ(ui->Window()->Children().At(0), tv);

    TableView* single = ui->TableView(model, {}, false, false);
    EXPECT_FALSE(single->CheckBoxes());
    EXPECT_FALSE(single->MultiSelection());
}
