// The table view on real list views, driven by the messages a user's clicks
// and keys produce: the events it publishes and their order, the cells it
// asks of its model, and its columns.

#include <gtest/gtest.h>
#include <windowsx.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/windowsupport.h"
#include "toolkit/widgets/tableview.h"

using namespace testing_support;

namespace {

// File-like rows; records what the table asks of it.
class RowsModel : public TableModelBase, public TableModel, public ItemChecker {
public:
    explicit RowsModel(int n) { resize(n); }
    // Changes the rows and clears the checks but publishes nothing. Tests call the matching
    // Publish method afterwards, or hold it back to see how the table copes with a model it has
    // not heard from.
    void resize(int n) {
        names.clear();
        checked.assign(static_cast<size_t>(n), false);
        for (int i = 0; i < n; ++i) names.push_back(L"사진" + std::to_wstring(i) + L".jpg");
    }
    int RowCount() const override { return static_cast<int>(names.size()); }
    TableValue Value(int row, int col) const override {
        ++valueCalls;
        // Counted before the guard below returns an empty value, so a request past the end is
        // recorded without reading outside the names.
        if (row < 0 || row >= RowCount()) ++askedPastEnd;
        if (row < 0 || row >= RowCount()) return std::monostate{};
        if (col == 0) return L"C:\\폴더\\";
        if (col == 1) return names[static_cast<size_t>(row)];
        // Columns 2 and up cycle through 0, 90, 180 and 270: row 3 gives 270 and row 4 starts
        // again at 0.
        return std::int64_t{row * 90 % 360};
    }
    bool Checked(int row) const override { return row >= 0 && row < RowCount() && checked[static_cast<size_t>(row)]; }
    MaybeError SetChecked(int row, bool on) override {
        // Records the row even when its value stays the same, and publishes nothing, so an event
        // seen after a toggle would have to come from the table. The row must be in range, as it
        // is not checked here.
        setCheckedCalls.push_back(row);
        checked[static_cast<size_t>(row)] = on;
        return std::nullopt;
    }

    std::vector<std::wstring> names;
    std::vector<bool> checked;
    std::vector<int> setCheckedCalls;
    mutable int valueCalls = 0;
    mutable int askedPastEnd = 0;
};

// Writes rows without spaces, so {3, 5} becomes "[3,5]" and an empty list "[]". The expected log
// entries are spelled the same way.
std::string join(const std::vector<int>& rows) {
    std::string s = "[";
    for (size_t i = 0; i < rows.size(); ++i) {
        if (i) s += ',';
        s += std::to_string(rows[i]);
    }
    s += ']';
    return s;
}

class Table : public testing::Test {
protected:
    void SetUp() override { build(20); }

    // Runs before each test with 20 rows, and a test may call it again for a different table. The
    // second call replaces the window, model and table, so handlers attached to the earlier table
    // do not carry over.
    void build(int rows, bool checkBoxes = true, bool multi = true) {
        tw = newTestWindow(Vertical, 600, 400);
        model = std::make_shared<RowsModel>(rows);
        auto made = NewTableView(tw->client());
        ASSERT_TRUE(made) << "table created";
        tv = *made;
        tv->SetCheckBoxes(checkBoxes);
        ASSERT_FALSE(tv->SetMultiSelection(multi));
        ASSERT_FALSE(tv->SetModel(model));
        for (auto [title, width] : {std::pair{L"폴더", 200}, {L"이름", 150}, {L"접두어", 80}, {L"회전", 60}}) {
            auto c = NewTableViewColumn();
            ASSERT_FALSE(c->SetTitle(title));
            ASSERT_FALSE(c->SetWidth(width));
            ASSERT_FALSE(tv->Columns().Add(c));
        }
        tw->window->Show();
        ASSERT_TRUE(waitForLayout(tw->window.get()));
        // Paints at once instead of waiting for the message loop, so the model has already been
        // asked for cells when a test begins.
        UpdateWindow(lv());
        // The handlers are attached last, so events raised while the table is being set up stay
        // out of the log.
        tv->CurrentIndexChanged().Attach([this] { log.push_back("current " + std::to_string(tv->CurrentIndex())); });
        tv->SelectedIndexesChanged().Attach([this] { log.push_back("selection " + join(tv->SelectedIndexes())); });
        // The count comes from the list view, not the model, so the entry also shows that the
        // control had its new item count when the event was published.
        tv->ItemCountChanged().Attach([this] { log.push_back("count " + std::to_string(itemCount())); });
        tv->ItemActivated().Attach([this] { log.push_back("activated"); });
        tv->CurrentItemChanged().Attach([this] { log.push_back("current item"); });
    }

    // The table also has a frozen list view; the tests send their input to this one and read its
    // state.
    HWND lv() const { return tv->hwndNormalLV; }
    int itemCount() const { return static_cast<int>(SendMessageW(lv(), LVM_GETITEMCOUNT, 0, 0)); }

    // A point in the middle of the row's name cell.
    LPARAM rowPoint(int row) const {
        // The message takes its arguments in the rectangle it later fills: top holds the column,
        // here 1 for the name, and left says which part is wanted.
        RECT r{};
        r.top = 1;
        r.left = LVIR_LABEL;
        SendMessageW(lv(), LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        return MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    }

    // A point on the row's check box, found by the list view's own hit test.
    LPARAM checkBoxPoint(int row) const {
        RECT r{};
        r.left = LVIR_BOUNDS;
        SendMessageW(lv(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
        const int y = (r.top + r.bottom) / 2;
        int first = -1, last = -1;
        // Probes 60 pixels along the row's middle line and remembers the first and last that hit
        // the box, so no box size or margin has to be assumed.
        for (int x = r.left; x < r.left + 60; ++x) {
            LVHITTESTINFO hti{};
            hti.pt = {x, y};
            SendMessageW(lv(), LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti));
            // LVHT_ONITEM covers the icon, the label and the state icon together. Comparing the
            // masked flags for equality lets only the state icon through, which is where the check
            // box is drawn.
            if (hti.iItem == row && (hti.flags & LVHT_ONITEM) == LVHT_ONITEMSTATEICON) {
                if (first < 0) first = x;
                last = x;
            }
        }
        // ADD_FAILURE marks the test as failed but does not leave the function, which still has to
        // return a point.
        if (first < 0) ADD_FAILURE() << "no check box found on row " << row;
        return MAKELPARAM((first + last) / 2, y);
    }

    // The modifier in keys only goes into the message. Tests with Control or Shift also hold the
    // key through HeldKey, so that the message and the keyboard state agree.
    void click(int row, WPARAM keys = 0) {
        const LPARAM p = rowPoint(row);
        // Sent rather than posted, so the handlers have run and the log can be read when the call
        // returns.
        SendMessageW(lv(), WM_LBUTTONDOWN, MK_LBUTTON | keys, p);
        SendMessageW(lv(), WM_LBUTTONUP, keys, p);
    }

    void key(UINT vk, bool repeat = false) {
        SendMessageW(lv(), WM_KEYDOWN, vk, keyDownLParam(vk, repeat));
    }

    // Declared first, so it is destroyed last and still stands while the window, model and table
    // are torn down.
    Watchdog watchdog{60};
    std::unique_ptr<TestWindow> tw;
    std::shared_ptr<RowsModel> model;
    std::shared_ptr<TableView> tv;
    std::vector<std::string> log;
};

using Log = std::vector<std::string>;

}  // namespace

TEST_F(Table, ModelRowsBecomeItemsAndCellsAreAskedWhenPainted) {
    EXPECT_EQ(itemCount(), 20);
    EXPECT_GT(model->valueCalls, 0) << "painting asked for cells";
    EXPECT_EQ(tv->CurrentIndex(), -1);
    EXPECT_TRUE(tv->SelectedIndexes().empty());
    // The mask includes LVS_SINGLESEL but the expected value does not, so this also checks that
    // the single-selection style is off.
    EXPECT_EQ(GetWindowLongPtrW(lv(), GWL_STYLE) & (LVS_OWNERDATA | LVS_REPORT | LVS_SINGLESEL), LVS_OWNERDATA | LVS_REPORT);
    EXPECT_TRUE(SendMessageW(lv(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_DOUBLEBUFFER);
    EXPECT_TRUE(tv->CheckBoxes());
    EXPECT_TRUE(tv->MultiSelection());
    EXPECT_EQ(listViewText(lv(), 7, 1), L"사진7.jpg");
    EXPECT_EQ(listViewText(lv(), 3, 3), L"270") << "an integer through \"%v\"";
    // The model is changed directly and nothing is published, so the right answer below shows that
    // the list view takes the check state from the model when asked.
    model->checked[4] = true;
    // The state image index sits in bits 12 to 15: 0x2000 is image 2, the checked box, and 0x1000
    // is image 1, the unchecked one.
    EXPECT_EQ(SendMessageW(lv(), LVM_GETITEMSTATE, 4, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK, 0x2000);
    EXPECT_EQ(SendMessageW(lv(), LVM_GETITEMSTATE, 5, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK, 0x1000);
}

TEST_F(Table, RowsResetWithASelectionPublishesCurrentThenSelectionThenCount) {
    // The current row is set first because doing so selects that row alone; the other way round,
    // the three-row selection would be lost.
    ASSERT_FALSE(tv->SetCurrentIndex(2));
    ASSERT_FALSE(tv->SetSelectedIndexes({2, 3, 4}));
    log.clear();
    // The model already has its new size when the reset is published, and the event order below is
    // checked against that sequence.
    model->resize(5);
    model->PublishRowsReset();
    EXPECT_EQ(log, (Log{"current -1", "selection []", "current item", "count 5"}));
    EXPECT_EQ(tv->CurrentIndex(), -1);
    EXPECT_EQ(SendMessageW(lv(), LVM_GETSELECTEDCOUNT, 0, 0), 0);
}

TEST_F(Table, APlainClickMakesTheRowCurrentAndOnlySelected) {
    click(3);
    EXPECT_EQ(std::count(log.begin(), log.end(), "current 3"), 1) << testing::PrintToString(log);
    EXPECT_EQ(std::count(log.begin(), log.end(), "selection [3]"), 1) << testing::PrintToString(log);
    // The counts above leave the order of the two events open, while the size rules out any third
    // one.
    EXPECT_EQ(log.size(), 2u) << testing::PrintToString(log);
    log.clear();
    click(6);
    // Moving from row 3 to row 6 also gives just two events, so no empty selection is published in
    // between.
    EXPECT_EQ(log.size(), 2u) << testing::PrintToString(log);
    EXPECT_EQ(tv->CurrentIndex(), 6);
    EXPECT_EQ(tv->SelectedIndexes(), (std::vector<int>{6}));
}

TEST_F(Table, ControlAndShiftClicksAddRowsWithoutMovingTheCurrentRow) {
    click(3);
    log.clear();
    {
        // The braces release the key before the checks and before the next modifier is pressed.
        HeldKey control(VK_CONTROL);
        click(5, MK_CONTROL);
    }
    EXPECT_EQ(log, (Log{"selection [3,5]"}));
    log.clear();
    {
        HeldKey shift(VK_SHIFT);
        click(8, MK_SHIFT);
    }
    ASSERT_EQ(log.size(), 1u) << testing::PrintToString(log);
    // Only the start of the entry is checked, so the test does not settle which rows the Shift
    // click selects.
    EXPECT_EQ(log[0].rfind("selection [", 0), 0u);
    EXPECT_EQ(tv->CurrentIndex(), 3);
}

TEST_F(Table, ShiftDownExtendsTheSelectionAndPublishesOnlyThat) {
    click(3);
    log.clear();
    {
        HeldKey shift(VK_SHIFT);
        key(VK_DOWN);
    }
    // Row 4 joins the selection, but unlike a plain click the key leaves row 3 current.
    EXPECT_EQ(log, (Log{"selection [3,4]"}));
    EXPECT_EQ(tv->CurrentIndex(), 3);
}

TEST_F(Table, AClickOnEmptySpaceEmptiesTheSelectionAndKeepsTheCurrentRow) {
    click(2);
    log.clear();
    RECT client;
    GetClientRect(lv(), &client);
    // Five pixels above the bottom edge. The point must lie below the last row, so the 20 rows
    // have to end before it.
    const LPARAM below = MAKELPARAM(100, client.bottom - 5);
    SendMessageW(lv(), WM_LBUTTONDOWN, MK_LBUTTON, below);
    SendMessageW(lv(), WM_LBUTTONUP, 0, below);
    EXPECT_EQ(log, (Log{"selection []"}));
    EXPECT_EQ(tv->CurrentIndex(), 2);
}

TEST_F(Table, DoubleClicksActivateAndMoveTheCurrentRowWhenItIsAnother) {
    click(2);
    log.clear();
    // The double-click message comes without another single click, so activation is the only event
    // when the row is already current.
    SendMessageW(lv(), WM_LBUTTONDBLCLK, MK_LBUTTON, rowPoint(2));
    SendMessageW(lv(), WM_LBUTTONUP, 0, rowPoint(2));
    EXPECT_EQ(log, (Log{"activated"}));
    log.clear();
    SendMessageW(lv(), WM_LBUTTONDBLCLK, MK_LBUTTON, rowPoint(5));
    SendMessageW(lv(), WM_LBUTTONUP, 0, rowPoint(5));
    // On another row the current index is published twice but the current item once. Their order
    // is left open, except that the activation must come last.
    EXPECT_EQ(std::count(log.begin(), log.end(), "current 5"), 2) << testing::PrintToString(log);
    EXPECT_EQ(std::count(log.begin(), log.end(), "current item"), 1) << testing::PrintToString(log);
    EXPECT_EQ(log.back(), "activated");
    EXPECT_EQ(tv->CurrentIndex(), 5);
}

TEST_F(Table, SpaceAndBothMouseButtonsOnTheCheckBoxToggleThroughTheModel) {
    int toggles = 0;
    model->RowChanged().Attach([&](std::int64_t) { ++toggles; });
    key(VK_SPACE);
    EXPECT_TRUE(model->setCheckedCalls.empty()) << "no current row: no toggle";
    click(4);
    key(VK_SPACE);
    EXPECT_EQ(model->setCheckedCalls, (std::vector<int>{4}));
    EXPECT_TRUE(model->checked[4]);
    // The toggle made by the key shows in the list view as the checked image, although no change
    // was published.
    EXPECT_EQ(SendMessageW(lv(), LVM_GETITEMSTATE, 4, LVIS_STATEIMAGEMASK) & LVIS_STATEIMAGEMASK, 0x2000);

    const LPARAM box = checkBoxPoint(7);
    SendMessageW(lv(), WM_LBUTTONDOWN, MK_LBUTTON, box);
    SendMessageW(lv(), WM_LBUTTONUP, 0, box);
    EXPECT_EQ(model->setCheckedCalls, (std::vector<int>{4, 7}));
    // The list view follows a right press until the button is up again.
    PostMessageW(lv(), WM_RBUTTONUP, 0, box);
    SendMessageW(lv(), WM_RBUTTONDOWN, MK_RBUTTON, box);
    pumpFor(50);
    // Row 7 was checked by the left button, so the right button's toggle clears it again.
    EXPECT_EQ(model->setCheckedCalls, (std::vector<int>{4, 7, 7}));
    EXPECT_FALSE(model->checked[7]);
    EXPECT_EQ(toggles, 0) << "the table itself publishes nothing on a toggle";
}

TEST_F(Table, WithoutCheckBoxesSpaceOnlyReachesKeyDown) {
    // Replaces the table from the fixture with a five-row one without check boxes; the key handler
    // must be attached after this.
    build(5, false);
    std::vector<Key> keys;
    tv->KeyDown().Attach([&](Key k) { keys.push_back(k); });
    click(1);
    key(VK_SPACE);
    EXPECT_TRUE(model->setCheckedCalls.empty());
    EXPECT_EQ(keys, (std::vector<Key>{VK_SPACE}));
}

TEST_F(Table, AHeldKeyGivesOneKeyDownAndAKeyPressPerRepeat) {
    std::vector<Key> down, press, up;
    tv->KeyDown().Attach([&](Key k) { down.push_back(k); });
    tv->KeyPress().Attach([&](Key k) { press.push_back(k); });
    tv->KeyUp().Attach([&](Key k) { up.push_back(k); });
    key(VK_DELETE);
    key(VK_DELETE, true);
    key(VK_DELETE, true);
    // Bit 31 marks the key as being released, and the repeat form of the value says that it was
    // down before.
    SendMessageW(lv(), WM_KEYUP, VK_DELETE, keyDownLParam(VK_DELETE, true) | (1LL << 31));
    key(VK_SHIFT);
    // Three messages for the Delete key give one KeyDown but three KeyPress events. Shift gives a
    // KeyDown and no KeyPress.
    EXPECT_EQ(down, (std::vector<Key>{VK_DELETE, VK_SHIFT}));
    EXPECT_EQ(press, (std::vector<Key>{VK_DELETE, VK_DELETE, VK_DELETE}));
    EXPECT_EQ(up, (std::vector<Key>{VK_DELETE}));
}

TEST_F(Table, SetCurrentIndexReselectsAloneAndRefusesReentry) {
    ASSERT_FALSE(tv->SetSelectedIndexes({1, 2, 3}));
    log.clear();
    ASSERT_FALSE(tv->SetCurrentIndex(2));
    // Here the selection is published before the current row; clearing with -1 further down
    // publishes them the other way round.
    EXPECT_EQ(log, (Log{"selection [2]", "current 2"}));
    log.clear();
    ASSERT_FALSE(tv->SetCurrentIndex(2));
    EXPECT_EQ(log, (Log{"current 2"})) << "no shortcut for the same row";
    log.clear();
    int inner = 0;
    const int h = tv->CurrentIndexChanged().Attach([&] {
        ++inner;
        // The nested call reports no error, so being ignored shows only in the index, which stays
        // at -1 instead of 9.
        EXPECT_FALSE(tv->SetCurrentIndex(9));
    });
    ASSERT_FALSE(tv->SetCurrentIndex(-1));
    EXPECT_EQ(inner, 1);
    EXPECT_EQ(tv->CurrentIndex(), -1) << "the nested call had no effect";
    EXPECT_EQ(log, (Log{"current -1", "selection []", "current item"}));
    // Detached so that the last call is judged without a nested one.
    tv->CurrentIndexChanged().Detach(h);
    log.clear();
    ASSERT_FALSE(tv->SetCurrentIndex(-1));
    EXPECT_EQ(log, (Log{"current -1", "current item"})) << "published even though nothing was current";
}

TEST_F(Table, SelectingEveryRowAtOnce) {
    // A lone -1 stands for every row, and the whole change arrives as a single event rather than
    // one per row.
    ASSERT_FALSE(tv->SetSelectedIndexes({-1}));
    EXPECT_EQ(tv->SelectedIndexes().size(), 20u);
    EXPECT_EQ(SendMessageW(lv(), LVM_GETSELECTEDCOUNT, 0, 0), 20);
    EXPECT_EQ(log, (Log{"selection [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19]"}));
}

TEST_F(Table, ControlASelectsEveryRowOnce) {
    std::vector<Key> keys;
    tv->KeyDown().Attach([&](Key k) { keys.push_back(k); });
    {
        HeldKey control(VK_CONTROL);
        key('A');
    }
    EXPECT_EQ(log, (Log{"selection [0,1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19]"}));
    EXPECT_EQ(SendMessageW(lv(), LVM_GETSELECTEDCOUNT, 0, 0), 20);
    // The shortcut does not swallow the key: KeyDown handlers still see the A.
    EXPECT_EQ(keys, (std::vector<Key>{'A'}));
}

TEST_F(Table, InsertedAndRemovedRowsMoveTheCurrentRow) {
    ASSERT_FALSE(tv->SetCurrentIndex(10));
    log.clear();
    model->resize(23);
    // Both ends of the range are included, so 2 to 4 is three rows. They went in before row 10,
    // which becomes 13.
    model->PublishRowsInserted(2, 4);
    EXPECT_EQ(tv->CurrentIndex(), 13);
    EXPECT_EQ(log.back(), "count 23");
    model->resize(21);
    // Rows 0 and 1 go away in front of the current row, so 13 becomes 11.
    model->PublishRowsRemoved(0, 1);
    EXPECT_EQ(tv->CurrentIndex(), 11);
    model->resize(20);
    // This time the removed row is the current one, so no row is current afterwards.
    model->PublishRowsRemoved(11, 11);
    EXPECT_EQ(tv->CurrentIndex(), -1);
    log.clear();
    model->resize(19);
    model->PublishRowsRemoved(15, 15);
    EXPECT_EQ(log, (Log{"count 19"})) << "a row after the removed ones is not current: nothing moves";
}

TEST_F(Table, EnterReachesTheTableInsideADialog) {
    EXPECT_EQ(SendMessageW(lv(), WM_GETDLGCODE, VK_RETURN, 0), DLGC_WANTALLKEYS);
    std::vector<Key> keys;
    tv->KeyDown().Attach([&](Key k) { keys.push_back(k); });
    std::ignore = tv->SetFocus();  // judged by where the focus ends
    ASSERT_EQ(GetFocus(), lv()) << "focus ends on the normal list view";
    // The message is built by hand and given straight to the dialog manager, so the test needs
    // neither a real key press nor a message loop.
    MSG msg{lv(), WM_KEYDOWN, VK_RETURN, keyDownLParam(VK_RETURN, false), 0, {}};
    // The dialog manager asks the focused control before it would press a default button.
    EXPECT_TRUE(IsDialogMessageW(tw->window->Handle(), &msg));
    EXPECT_EQ(keys, (std::vector<Key>{VK_RETURN}));
}

TEST_F(Table, FocusMirroringPublishesOnlyWhenFocusEntersOrLeaves) {
    // Starts with no window focused, so that the table's gaining the focus counts as a change.
    SetFocus(nullptr);
    int changes = 0;
    tv->FocusedChanged().Attach([&] { ++changes; });
    std::ignore = tv->SetFocus();  // judged by where the focus ends
    EXPECT_EQ(GetFocus(), lv());
    EXPECT_EQ(changes, 1);
    // Moving the focus between the table's two list views must not count as leaving it, so the
    // number of changes stays at 1.
    click(2);  // focus passes through the frozen list view and back
    EXPECT_EQ(GetFocus(), lv());
    EXPECT_EQ(changes, 1);
    SetFocus(nullptr);
    EXPECT_EQ(changes, 2);
}

TEST_F(Table, ALongCellIsCutToTheBufferAndTerminated) {
    model->names[3] = std::wstring(300, L'가');
    // One character longer than the size announced below. The last '#' lies just past the limit
    // and shows whether anything was written there.
    std::vector<wchar_t> buf(261, L'#');
    LVITEMW item{};
    item.iSubItem = 1;
    item.pszText = buf.data();
    item.cchTextMax = 260;
    SendMessageW(lv(), LVM_GETITEMTEXTW, 3, reinterpret_cast<LPARAM>(&item));
    // A limit of 260 leaves room for 259 characters and the terminator, so the 300-character name
    // is cut.
    EXPECT_EQ(std::wstring(item.pszText), std::wstring(259, L'가'));
    EXPECT_EQ(buf[260], L'#');
}

TEST_F(Table, AnEmptyModelIsNeverAsked) {
    build(0);
    // Set to zero after the build, so that only the forced repaint is counted.
    model->valueCalls = 0;
    InvalidateRect(lv(), nullptr, TRUE);
    UpdateWindow(lv());
    EXPECT_EQ(model->valueCalls, 0);
    EXPECT_EQ(tv->CurrentIndex(), -1);
    EXPECT_TRUE(tv->SelectedIndexes().empty());
}

TEST_F(Table, AModelThatShrinksBeforeTellingIsNeverAskedPastItsEnd) {
    model->resize(3);  // not yet published
    InvalidateRect(lv(), nullptr, TRUE);
    UpdateWindow(lv());
    // The list view still believes it has 20 rows while the model has 3, so the table has to check
    // the model's own count before asking for a cell.
    EXPECT_EQ(model->askedPastEnd, 0);
    model->PublishRowsReset();
    EXPECT_EQ(itemCount(), 3);
}

TEST_F(Table, AResetWhileAClickIsHandled) {
    tv->CurrentIndexChanged().Attach([this] {
        // The reset publishes the current index again, now -1, from inside this handler. Without
        // the condition the handler would go on resetting without end.
        if (tv->CurrentIndex() >= 0) {
            model->resize(0);
            model->PublishRowsReset();
        }
    });
    click(5);
    // The click goes on after its handler has removed every row, so the table must not return to
    // row 5 when it finishes.
    EXPECT_EQ(itemCount(), 0);
    EXPECT_EQ(tv->CurrentIndex(), -1);
    InvalidateRect(lv(), nullptr, TRUE);
    UpdateWindow(lv());
    EXPECT_EQ(model->askedPastEnd, 0);
}

TEST_F(Table, ColumnsTakeTheirWidthsTitlesAndAlignment) {
    auto width = [this](int pos) { return static_cast<int>(SendMessageW(lv(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(pos), 0)); };
    const int dpi = tv->DPI();
    // Columns keep their widths in 96-dpi units and the list view gets them in pixels, so expected
    // values are scaled while Width() gives back the plain number.
    EXPECT_EQ(width(0), IntFrom96DPI(200, dpi));
    EXPECT_EQ(width(3), IntFrom96DPI(60, dpi));
    EXPECT_EQ(tv->Columns().At(1)->Width(), 150);

    auto zero = NewTableViewColumn();
    ASSERT_FALSE(zero->SetWidth(0));
    ASSERT_FALSE(tv->Columns().Add(zero));
    EXPECT_EQ(width(4), IntFrom96DPI(100, dpi)) << "0 means 100 at creation";
    // The width first has to become something other than 0, so that setting it back to 0 is a real
    // change.
    ASSERT_FALSE(zero->SetWidth(7));
    ASSERT_FALSE(zero->SetWidth(0));
    EXPECT_EQ(width(4), 0) << "later, 0 is 0";
    EXPECT_EQ(tv->Columns().Add(zero)->Message(), L"duplicate insert");
    EXPECT_EQ(tv->Columns().Len(), 5);

    ASSERT_FALSE(tv->Columns().At(3)->SetAlignment(AlignFar));
    LVCOLUMNW col{};
    col.mask = LVCF_FMT;
    SendMessageW(lv(), LVM_GETCOLUMNW, 3, reinterpret_cast<LPARAM>(&col));
    EXPECT_EQ(col.fmt & LVCFMT_JUSTIFYMASK, LVCFMT_RIGHT);
    ASSERT_FALSE(tv->Columns().At(3)->SetAlignment(AlignDefault));
    // The default alignment is stored as the near one, so reading it back does not give
    // AlignDefault.
    EXPECT_EQ(tv->Columns().At(3)->Alignment(), AlignNear);

    // Hiding a column takes it out of the list view; later positions move up.
    ASSERT_FALSE(tv->Columns().At(0)->SetVisible(false));
    // Five columns exist by now, the four from the fixture and the added one, so hiding one leaves
    // four in the header.
    EXPECT_EQ(SendMessageW(tv->hwndNormalHdr, HDM_GETITEMCOUNT, 0, 0), 4);
    EXPECT_EQ(tv->Columns().modelIndexOfListViewColumn(false, 0), 1);
    EXPECT_EQ(listViewText(lv(), 2, 0), L"사진2.jpg") << "the first list-view column now shows model column 1";
    ASSERT_FALSE(tv->Columns().At(0)->SetVisible(true));
    EXPECT_EQ(width(0), IntFrom96DPI(200, dpi)) << "its width was kept";
    ASSERT_FALSE(tv->Columns().RemoveAt(4));
    // Removing a column clears its link to the table, though the test still holds the column
    // object.
    EXPECT_EQ(zero->tv, nullptr);
    EXPECT_EQ(SendMessageW(tv->hwndNormalHdr, HDM_GETITEMCOUNT, 0, 0), 4);
}

TEST_F(Table, SettingTheSameTitleSendsNothing) {
    // Static because the hook is a plain function pointer: its lambda can't capture locals.
    static int setColumnCalls;
    static HWND watched;
    setColumnCalls = 0;
    watched = lv();
    // This kind of hook sees messages sent to windows of this thread before their window
    // procedures do, so it counts what the table sends without changing it.
    HHOOK hook = SetWindowsHookExW(
        WH_CALLWNDPROC,
        [](int code, WPARAM w, LPARAM l) -> LRESULT {
            const auto* m = reinterpret_cast<CWPSTRUCT*>(l);
            // A negative code means the hook must pass the call on without acting on it.
            if (code >= 0 && m->hwnd == watched && m->message == LVM_SETCOLUMNW) ++setColumnCalls;
            return CallNextHookEx(nullptr, code, w, l);
        },
        nullptr, GetCurrentThreadId());
    ASSERT_NE(hook, nullptr);
    ASSERT_FALSE(tv->Columns().At(1)->SetTitle(L"이름"));
    EXPECT_EQ(setColumnCalls, 0);
    ASSERT_FALSE(tv->Columns().At(1)->SetTitle(L"파일 이름"));
    EXPECT_EQ(setColumnCalls, 1);
    UnhookWindowsHookEx(hook);
}

TEST_F(Table, ANarrowHeaderShowsItsTitleAsAToolTipUntilItFits) {
    TableViewColumn* c = tv->Columns().At(2);
    ASSERT_FALSE(c->SetTitle(L"아주 긴 접두어 제목입니다"));
    ASSERT_FALSE(c->SetWidth(30));
    RECT r{};
    SendMessageW(tv->hwndNormalHdr, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    // A tool is identified by its owner window and id, here the header's parent and the header
    // itself. The buffer starts zeroed, so a tool without text reads as an empty string.
    auto tipText = [this] {
        wchar_t buf[128] = {};
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof(ti);
        ti.hwnd = GetParent(tv->hwndNormalHdr);
        ti.uId = reinterpret_cast<UINT_PTR>(tv->hwndNormalHdr);
        ti.lpszText = buf;
        SendMessageW(sharedToolTip(), TTM_GETTEXTW, 128, reinterpret_cast<LPARAM>(&ti));
        return std::wstring(buf);
    };
    const LPARAM on = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(tv->hwndNormalHdr, WM_MOUSEMOVE, 0, on);
    EXPECT_EQ(tipText(), L"아주 긴 접두어 제목입니다");
    ASSERT_FALSE(c->SetWidth(400));
    // Widening the column moves its middle, so the rectangle is read again before the second mouse
    // move.
    SendMessageW(tv->hwndNormalHdr, HDM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    SendMessageW(tv->hwndNormalHdr, WM_MOUSEMOVE, 0, MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    EXPECT_EQ(tipText(), L"");
}

TEST_F(Table, CheckedRowsShowACheckMarkOnScreen) {
    model->checked[1] = true;
    InvalidateRect(lv(), nullptr, TRUE);
    UpdateWindow(lv());
    auto boxInk = [this](int row) {
        const LPARAM p = checkBoxPoint(row);
        HDC dc = GetDC(lv());
        int dark = 0;
        // Counts the dark pixels in a 13 by 13 square around the middle of the box. A pixel is
        // dark when its three components add up to less than 200.
        for (int dx = -6; dx <= 6; ++dx)
            for (int dy = -6; dy <= 6; ++dy) {
                const COLORREF c = GetPixel(dc, GET_X_LPARAM(p) + dx, GET_Y_LPARAM(p) + dy);
                if (GetRValue(c) + GetGValue(c) + GetBValue(c) < 200) ++dark;
            }
        ReleaseDC(lv(), dc);
        return dark;
    };
    // Both boxes are measured the same way, so their outlines count alike and the margin of 5 has
    // to come from the mark.
    EXPECT_GT(boxInk(1), boxInk(2) + 5) << "the checked box carries a mark the unchecked one lacks";
}
