// The number edit typed into as a user types: characters, keys, paste, cut
// and the wheel, sent to its inner edit.

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/windowsupport.h"
#include "toolkit/widgets/numberedit.h"

using namespace testing_support;

namespace {

// Each test gets a window of its own holding one number edit, already shown and laid out. The
// helpers drive it with SendMessageW, which returns only once the message has been handled, so the
// very next line can check text, value and selection. The vector of values collects what the edit
// reports at each change event, which lets a test check both the order of changes and that a
// refused or unchanged input published nothing. Tests that set a value first clear the vector
// where only later events matter.
class Number : public testing::Test {
protected:
    void SetUp() override {
        tw = newTestWindow(Horizontal, 300, 60);
        // A fatal assertion in SetUp keeps the test body from running, so no test dereferences an
        // edit that was not made.
        auto made = NewNumberEdit(tw->client());
        ASSERT_TRUE(made);
        ne = *made;
        tw->window->Show();
        ASSERT_TRUE(waitForLayout(tw->window.get()));
        // Attached last, so the list holds only changes made by the test itself.
        ne->ValueChanged().Attach([this] { values.push_back(ne->Value()); });
    }

    HWND edit() const { return ne->edit->Handle(); }
    // Sends WM_CHAR alone, one character at a time, each replacing the selection or going in at
    // the caret. No key-down message comes with it.
    void type(const std::wstring& chars) {
        for (wchar_t c : chars) SendMessageW(edit(), WM_CHAR, c, 1);
    }
    // Sent past the message loop, so nothing translates the key into a WM_CHAR; only the edit's
    // handling of the key itself is tested.
    void keyDown(UINT vk) { SendMessageW(edit(), WM_KEYDOWN, vk, keyDownLParam(vk, false)); }
    void selectAll() { SendMessageW(edit(), EM_SETSEL, 0, -1); }
    // The second number is the position after the last selected character, so two equal numbers
    // mean a bare caret.
    std::pair<int, int> selection() const {
        DWORD s = 0, e = 0;
        SendMessageW(edit(), EM_GETSEL, reinterpret_cast<WPARAM>(&s), reinterpret_cast<LPARAM>(&e));
        return {static_cast<int>(s), static_cast<int>(e)};
    }
    std::wstring sep(double v, int decimals) const {
        return numbertext::fromValue(v, decimals, {decimalSepB(), groupSepB()});
    }

    // Declared first and so destroyed last: the time limit also covers creating the window and
    // taking it down.
    Watchdog watchdog{60};
    std::unique_ptr<TestWindow> tw;
    std::shared_ptr<NumberEdit> ne;
    std::vector<double> values;
};

bool putOnClipboard(HWND owner, const std::wstring& text) {
    if (!OpenClipboard(owner)) return false;
    EmptyClipboard();
    // Clipboard memory must be movable, and CF_UNICODETEXT ends at a null character, hence one
    // more than the text's length.
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(mem), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(mem);
    // Once this succeeds the system owns the memory, so it must not be freed here.
    const bool ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
    CloseClipboard();
    return ok;
}

}  // namespace

TEST_F(Number, ANewFieldShowsZeroAndValuesShowWithTheirDecimals) {
    EXPECT_EQ(ne->Text(), L"0");
    EXPECT_EQ(ne->Value(), 0);
    EXPECT_EQ(GetWindowLongPtrW(edit(), GWL_STYLE) & ES_RIGHT, ES_RIGHT);
    struct Case {
        double value;
        const wchar_t* text;
        double held;  // what is shown, not what was given
    };
    for (const Case& c : {Case{1920, L"1920", 1920}, Case{2.5, L"2", 2}, Case{3.5, L"4", 4}}) {
        // The setters return an error or nothing, so false means the call was accepted.
        ASSERT_FALSE(ne->SetValue(c.value));
        EXPECT_EQ(ne->Text(), c.text);
        EXPECT_EQ(ne->Value(), c.held);
    }
    ASSERT_FALSE(ne->SetDecimals(2));
    ASSERT_FALSE(ne->SetValue(1234567.891));
    EXPECT_EQ(ne->Text(), std::wstring(L"1") + groupSepB() + L"234" + groupSepB() + L"567" + decimalSepB() + L"89");
    EXPECT_EQ(values, (std::vector<double>{1920, 2, 4, 1234567.89}));
    values.clear();
    // The comparison is made after rounding: 1234567.891 becomes 1234567.89 again, which is
    // already held.
    ASSERT_FALSE(ne->SetValue(1234567.891));
    EXPECT_TRUE(values.empty()) << "an unchanged value publishes nothing";
}

TEST_F(Number, TypingDigitsIntoAnEmptiedFieldFollowsEachKey) {
    // The new field's "0" is selected, so the first digit replaces it instead of following it.
    selectAll();
    type(L"1200");
    EXPECT_EQ(values, (std::vector<double>{1, 12, 120, 1200}));
    EXPECT_EQ(ne->Text(), L"1200");
    type(std::wstring(1, decimalSepB()));
    EXPECT_EQ(ne->Text(), L"1200") << "no decimals: the separator is refused";
    type(L"x ");
    EXPECT_EQ(ne->Text(), L"1200");
    SendMessageW(edit(), WM_CHAR, 8, 1);  // Backspace
    EXPECT_EQ(ne->Text(), L"120");
    EXPECT_EQ(ne->Value(), 120);
    SendMessageW(edit(), EM_SETSEL, 0, 0);
    keyDown(VK_DELETE);
    EXPECT_EQ(ne->Text(), L"20");
    EXPECT_EQ(ne->Value(), 20);
}

TEST_F(Number, AMinusAloneKeepsTheValueUntilADigitFollows) {
    ASSERT_FALSE(ne->SetValue(7));
    selectAll();
    values.clear();
    type(L"-");
    EXPECT_EQ(ne->Text(), L"-");
    EXPECT_EQ(ne->Value(), 7);
    EXPECT_TRUE(values.empty());
    type(L"5");
    EXPECT_EQ(ne->Value(), -5);
    // The caret stands after "-5" here, so this minus would land at the end.
    type(L"-");
    EXPECT_EQ(ne->Text(), L"-5") << "only at the start";
    SendMessageW(edit(), WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(ne->Text(), L"-5");
}

TEST_F(Number, PastingTextThatIsNoNumberRestoresTheValue) {
    ASSERT_FALSE(ne->SetValue(640));
    ASSERT_TRUE(putOnClipboard(edit(), L"abc"));
    selectAll();
    SendMessageW(edit(), WM_PASTE, 0, 0);
    EXPECT_EQ(ne->Text(), L"640");
    EXPECT_EQ(ne->Value(), 640);
    EXPECT_EQ(selection(), (std::pair{0, 3})) << "the number is selected";
    ASSERT_TRUE(putOnClipboard(edit(), L"1280"));
    selectAll();
    SendMessageW(edit(), WM_PASTE, 0, 0);
    EXPECT_EQ(ne->Value(), 1280);
    EXPECT_EQ(ne->Text(), L"1280");
}

TEST_F(Number, CuttingEverythingKeepsTheValueAndLeavingShowsItAgain) {
    ASSERT_FALSE(ne->SetValue(480));
    selectAll();
    SendMessageW(edit(), WM_CUT, 0, 0);
    EXPECT_EQ(ne->Text(), L"");
    EXPECT_EQ(ne->Value(), 480);
    // The message is sent directly, so no other control has to take the focus.
    SendMessageW(edit(), WM_KILLFOCUS, 0, 0);
    EXPECT_EQ(ne->Text(), L"480");
}

TEST_F(Number, ArrowKeysAndTheWheelStepInsideTheRange) {
    ASSERT_FALSE(ne->SetValue(4));
    keyDown(VK_UP);
    EXPECT_EQ(ne->Value(), 5);
    EXPECT_EQ(selection(), (std::pair{0, 1}));
    ASSERT_FALSE(ne->SetRange(0, 5));
    keyDown(VK_UP);
    EXPECT_EQ(ne->Value(), 5) << "Up at the end of the range stays";
    keyDown(VK_DOWN);
    EXPECT_EQ(ne->Value(), 4);
    // The high word of wParam carries the signed wheel movement, 120 for a notch. The cast to WORD
    // below keeps the bits of -60, which are read back as a negative number.
    SendMessageW(edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), MAKELPARAM(5, 5));
    EXPECT_EQ(ne->Value(), 5);
    SendMessageW(edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA / 2)), MAKELPARAM(5, 5));
    EXPECT_EQ(ne->Value(), 5) << "half a notch waits for the other half: no decimals are shown";
    SendMessageW(edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA / 2)), MAKELPARAM(5, 5));
    EXPECT_EQ(ne->Value(), 4);
    // The Up refused at 5, the SetRange that already contained 5 and the first half notch leave no
    // entry.
    EXPECT_EQ(values, (std::vector<double>{4, 5, 4, 5, 4}));
}

TEST_F(Number, TheValueHeldIsTheValueShown) {
    // Whatever way a number comes in, the edit holds what its text says.
    auto shownValue = [&] { return numbertext::parse(ne->Text(), {decimalSepB(), groupSepB()}); };
    ASSERT_FALSE(ne->SetValue(2.5));
    EXPECT_EQ(ne->Text(), L"2");
    EXPECT_EQ(ne->Value(), 2) << "an exact half goes to the even neighbour, as shown";
    ASSERT_FALSE(ne->SetValue(3.5));
    EXPECT_EQ(ne->Value(), 4);

    ASSERT_TRUE(putOnClipboard(edit(), L"1279.9"));
    selectAll();
    SendMessageW(edit(), WM_PASTE, 0, 0);
    EXPECT_EQ(ne->Text(), L"1280");
    EXPECT_EQ(ne->Value(), 1280);

    // Unlike a paste, typing passes each character through the filter by itself, so only the
    // agreement of text and value is stated, not the number.
    selectAll();
    type(L"1279.9");
    EXPECT_EQ(shownValue(), ne->Value()) << ::testing::PrintToString(ne->Text());

    // A high-resolution wheel: thirds of a notch add up to one step.
    ASSERT_FALSE(ne->SetValue(10));
    for (int i = 0; i < 2; ++i) SendMessageW(edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 3), MAKELPARAM(5, 5));
    EXPECT_EQ(ne->Value(), 10);
    EXPECT_EQ(ne->Text(), L"10");
    // 40 + 40 + 41 = 121 passes the 120 of a notch; the one left over shows in neither value nor
    // text.
    SendMessageW(edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 3 + 1), MAKELPARAM(5, 5));
    EXPECT_EQ(ne->Value(), 11);
    EXPECT_EQ(ne->Text(), L"11");

    // With one decimal shown, half a notch is a step of its own.
    ASSERT_FALSE(ne->SetDecimals(1));
    // 7.25 is exact in binary, so this is a true half and not a number slightly to one side of it.
    ASSERT_FALSE(ne->SetValue(7.25));
    EXPECT_EQ(ne->Value(), 7.2) << "an exact half goes to the even neighbour";
    SendMessageW(edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA / 2), MAKELPARAM(5, 5));
    // 60 of 120 is half a step: 7.2 + 0.5.
    EXPECT_EQ(ne->Value(), 7.7);
    EXPECT_EQ(shownValue(), ne->Value());
}

TEST_F(Number, RangesClampTheValueAndEqualBoundsRemoveThem) {
    ASSERT_FALSE(ne->SetValue(20));
    values.clear();
    ASSERT_FALSE(ne->SetRange(0, 10));
    EXPECT_EQ(ne->Value(), 10);
    EXPECT_EQ(ne->Text(), L"10");
    EXPECT_EQ(values, (std::vector<double>{10}));
    // SetRange pulls a held value into the range, but SetValue refuses one outside it and returns
    // an error; the text is still "10" below.
    EXPECT_EQ(ne->SetValue(11)->Message(), L"value out of range");
    EXPECT_EQ(ne->SetRange(3, 1)->Message(), L"invalid range - min: 3.000000, max: 1.000000");
    EXPECT_EQ(ne->SetDecimals(9)->Message(), L"decimals must >= 0 && <= 8");
    selectAll();
    // The refused minus must not delete the selected number either.
    type(L"-");
    EXPECT_EQ(ne->Text(), L"10") << "no minus when the range starts at 0";
    ASSERT_FALSE(ne->SetRange(5, 5));
    // -300 lies outside both the earlier 0 to 10 and the 5 to 5 just given, so it passes only if
    // no range is left.
    ASSERT_FALSE(ne->SetValue(-300));
    EXPECT_EQ(ne->Value(), -300);
}

TEST_F(Number, DecimalsAndGroupingWhileTyping) {
    ASSERT_FALSE(ne->SetDecimals(2));
    ASSERT_FALSE(ne->SetValue(1234.5));
    const std::wstring shown = ne->Text();
    EXPECT_EQ(shown, sep(1234.5, 2));
    SendMessageW(edit(), EM_SETSEL, shown.size(), shown.size());
    type(L"7");
    EXPECT_EQ(ne->Text(), shown) << "the fraction is full";
    // Puts the caret right after the leading 1, so the 9 makes 1234.50 into 19234.50.
    SendMessageW(edit(), EM_SETSEL, 1, 1);
    type(L"9");
    EXPECT_EQ(ne->Text(), std::wstring(L"19234") + decimalSepB() + L"50") << "grouping separators go first";
    EXPECT_EQ(ne->Value(), 19234.5);
    keyDown(VK_RETURN);
    EXPECT_EQ(ne->Text(), sep(19234.5, 2)) << "Enter shows the value again";
}

TEST_F(Number, PrefixAndSuffixFrameTheNumber) {
    ASSERT_FALSE(ne->SetPrefix(L"W "));
    ASSERT_FALSE(ne->SetSuffix(L" px"));
    ASSERT_FALSE(ne->SetValue(800));
    EXPECT_EQ(ne->Text(), L"W 800 px");
    selectAll();
    // The prefix takes positions 0 and 1 and "800" runs from 2 to 5, so selecting the whole text
    // is narrowed to that. With "9" the number ends at 3, where End goes below.
    EXPECT_EQ(selection(), (std::pair{2, 5})) << "a selection stays inside the number";
    type(L"9");
    EXPECT_EQ(ne->Text(), L"W 9 px");
    EXPECT_EQ(ne->Value(), 9);
    keyDown(VK_HOME);
    EXPECT_EQ(selection(), (std::pair{2, 2}));
    keyDown(VK_END);
    EXPECT_EQ(selection(), (std::pair{3, 3}));
}

TEST_F(Number, ADisabledFieldTakesNoInputAndStillTellsItsValue) {
    ASSERT_FALSE(ne->SetValue(1080));
    ne->SetEnabled(false);
    EXPECT_FALSE(IsWindowEnabled(edit()));
    // Disabling a window stops the user's mouse and keyboard input, but not messages sent to it,
    // so these do arrive and whatever handles them must leave the value alone.
    selectAll();
    type(L"5");
    keyDown(VK_UP);
    SendMessageW(edit(), WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), 0);
    EXPECT_EQ(ne->Text(), L"1080");
    EXPECT_EQ(ne->Value(), 1080);
    ne->SetEnabled(true);
    EXPECT_TRUE(IsWindowEnabled(edit()));
    selectAll();
    type(L"5");
    EXPECT_EQ(ne->Value(), 5);
}
