// Number text, cell text and the number field's typing rules, without windows.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "toolkit/widgets/celltext.h"
#include "toolkit/widgets/numberedit.h"

namespace {

// The decimal separator comes first, then the grouping one. Fixing both here keeps the expected
// texts independent of the machine's regional settings.
constexpr NumberSeparators en{L'.', L','};
constexpr NumberSeparators de{L',', L'.'};

}  // namespace

// Runs each value through the grouped and the plain formatter, since the two may round differently
// when no decimals are wanted.
TEST(NumberText, GroupedAndPlainFormsRoundCorrectly) {
    struct Case {
        double value;
        int precision;
        NumberSeparators seps;
        const wchar_t* grouped;
        const wchar_t* plain;
    };
    // At precision 0 the grouped form is made with one decimal, which is then cut off without
    // rounding: 3.5 becomes "3.5" and then "3", while the plain form rounds to "4". Rounding comes
    // before grouping, so 999.999 carries into a new group as "1,000.00". A negative value that
    // rounds to zero keeps its sign.
    const Case cases[] = {
        {1234567.891, 2, en, L"1,234,567.89", L"1234567.89"},
        {1234567.891, 2, de, L"1.234.567,89", L"1234567,89"},
        {1234.5, 2, en, L"1,234.50", L"1234.50"},
        {-1234.5, 1, en, L"-1,234.5", L"-1234.5"},
        {999.999, 2, en, L"1,000.00", L"1000.00"},
        {123.0, 3, en, L"123.000", L"123.000"},
        {2.5, 0, en, L"2", L"2"},    // one decimal "2.5", then dropped; plain: half to even
        {3.5, 0, en, L"3", L"4"},
        {2.96, 0, en, L"3", L"3"},   // "3.0" then dropped
        {1920, 0, en, L"1,920", L"1920"},
        {0.125, 2, en, L"0.12", L"0.12"},  // exactly half: to even
        {-0.5, 0, en, L"-0", L"-0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FormatFloatGrouped(c.value, c.precision, c.seps), c.grouped) << c.value << " " << c.precision;
        EXPECT_EQ(FormatFloat(c.value, c.precision, c.seps), c.plain) << c.value << " " << c.precision;
    }
    const double inf = std::numeric_limits<double>::infinity();
    // Values that are not finite give fixed words whatever the precision and separators, and
    // positive infinity carries an explicit plus sign.
    for (auto f : {FormatFloat, FormatFloatGrouped}) {
        EXPECT_EQ(f(std::nan(""), 2, en), L"NaN");
        EXPECT_EQ(f(inf, 2, en), L"+Inf");
        EXPECT_EQ(f(-inf, 2, en), L"-Inf");
    }
    // The largest double has 309 digits before the point, so 102 group separators, then the point
    // and two decimals: 414 characters. A formatter with a short fixed buffer would fail here.
    EXPECT_EQ(FormatFloatGrouped(1.7976931348623157e308, 2, en).size(), 309u + 102u + 3u);
}

TEST(CellText, EachKindOfValue) {
    struct Case {
        TableValue value;
        std::wstring format;
        int precision;
        std::wstring text;
    };
    // For a double, precision 0 still shows two decimals, so 1234.5 reads "1,234.50". Integers go
    // through the format and are not grouped; 5000000000 checks that they are not cut to 32 bits.
    // False and an absent value both leave the cell empty.
    const Case cases[] = {
        {std::wstring(L"C:\\사진\\"), L"%v", 0, L"C:\\사진\\"},
        {std::wstring(L"%d"), L"%v", 0, L"%d"},  // text is never formatted
        {1234.5, L"%v", 0, L"1,234.50"},
        {1234.5, L"%v", 1, L"1,234.5"},
        {true, L"%v", 0, L"\u2714"},
        {false, L"%v", 0, L""},
        {std::int64_t{90}, L"%v", 0, L"90"},
        {std::int64_t{-270}, L"%v°", 0, L"-270°"},
        {std::int64_t{7}, L"%03d", 0, L"007"},
        {std::int64_t{255}, L"0x%x (%%)", 0, L"0xff (%)"},
        {std::int64_t{5000000000}, L"%d", 0, L"5000000000"},
        {std::monostate{}, L"%v", 0, L""},
    };
    for (const Case& c : cases) EXPECT_EQ(CellText(c.value, c.format, c.precision, en), c.text) << c.format;
}

TEST(CellText, CopyIntoAListViewBufferCutsAndAlwaysTerminates) {
    const std::wstring long300(300, L'가');
    struct Case {
        std::wstring text;
        int capacity;
        size_t shown;
    };
    // The capacity includes the terminator: 260 leaves room for 259 characters, and 1 for the
    // terminator alone.
    const Case cases[] = {{long300, 260, 259}, {L"abc", 260, 3}, {L"abc", 3, 2}, {L"abc", 1, 0}, {L"", 260, 0}};
    for (const Case& c : cases) {
        // One element longer than the capacity passed on, so the last '#' shows whether the copy
        // ran over.
        std::vector<wchar_t> buf(static_cast<size_t>(c.capacity) + 1, L'#');
        copyCellText(c.text, buf.data(), c.capacity);
        EXPECT_EQ(std::wstring(buf.data()), c.text.substr(0, c.shown)) << c.capacity;
        EXPECT_EQ(buf[static_cast<size_t>(c.capacity)], L'#') << "nothing written past the capacity";
    }
    // With a capacity of 0 not even a terminator may be written.
    wchar_t untouched = L'#';
    copyCellText(L"abc", &untouched, 0);
    EXPECT_EQ(untouched, L'#');
    copyCellText(L"abc", nullptr, 10);  // no buffer: nothing happens
}

TEST(NumberTyping, ParseTakesPlainNumbersOnly) {
    struct Case {
        std::wstring text;
        NumberSeparators seps;
        std::optional<double> value;
    };
    // Empty text and a lone decimal separator count as 0, but a lone minus is no number. Grouping
    // separators are refused rather than skipped, and so is a full-width digit.
    const Case cases[] = {
        {L"1200", en, 1200.0}, {L"-5", en, -5.0},   {L"", en, 0.0},          {L".", en, 0.0},
        {L"-", en, std::nullopt}, {L"abc", en, std::nullopt}, {L"1,200", en, std::nullopt},  // grouping not removed
        {L"2,5", de, 2.5},     {L"1.200,5", de, std::nullopt},   {L"１", en, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(numbertext::parse(c.text, c.seps), c.value) << std::string(c.text.begin(), c.text.end());
}

// Here s and e bound the selection in the text n, and are equal when there is only a caret. A
// character is judged against the text left once the selection is taken out.
TEST(NumberTyping, WhichCharactersAreTaken) {
    // The widest finite range, so that the bounds decide nothing except in the rows that give
    // their own.
    const double lo = -1.7976931348623157e308, hi = 1.7976931348623157e308;
    struct Case {
        wchar_t ch;
        std::wstring n;
        int s, e, decimals;
        double min, max;
        bool taken;
    };
    // A separator is refused when more digits would follow it than the decimals allow: after the 1
    // of "1234" it would leave three where two fit. A minus needs a range reaching below 0, unless
    // the bounds are equal.
    const Case cases[] = {
        {L'-', L"5", 0, 0, 0, lo, hi, true},
        {L'-', L"5", 1, 1, 0, lo, hi, false},     // not at the start
        {L'-', L"-5", 0, 0, 0, lo, hi, false},    // already there
        {L'-', L"-5", 0, 2, 0, lo, hi, true},     // replaces a selection
        {L'-', L"5", 0, 0, 0, 0, 10, false},      // range starts at 0
        {L'-', L"5", 0, 0, 0, 3, 3, true},        // equal bounds: no range
        {L'7', L"1.25", 4, 4, 2, lo, hi, false},  // fraction full
        {L'7', L"1.25", 1, 1, 2, lo, hi, true},   // before the separator
        {L'7', L"1.2", 3, 3, 2, lo, hi, true},
        {L'7', L"1.25", 3, 4, 2, lo, hi, true},   // a selection is replaced
        {L'.', L"12", 2, 2, 0, lo, hi, false},    // no decimals
        {L'.', L"12", 2, 2, 2, lo, hi, true},
        {L'.', L"1234", 1, 1, 2, lo, hi, false},  // three digits would follow
        {L'.', L"-5", 0, 0, 2, lo, hi, false},
        {L'.', L"1.5", 2, 2, 2, lo, hi, false},   // a second separator
        {L'.', L"1.5", 0, 2, 2, lo, hi, true},    // selection covers the old one
        {L'a', L"1", 1, 1, 2, lo, hi, false},
        {L' ', L"1", 1, 1, 2, lo, hi, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(numbertext::accepts(c.ch, c.n, c.s, c.e, c.decimals, c.min, c.max, en), c.taken)
            << char(c.ch) << " in " << std::string(c.n.begin(), c.n.end()) << " at " << c.s << ".." << c.e;
}

TEST(NumberTyping, FirstTypedChangeDropsGroupingThenTextFollowsTheKeys) {
    bool edit = false;
    // "1,234,567.89" with the caret after "1,234": two separators before it go.
    auto t = numbertext::apply(L"1,234,567.89", 5, 5, numbertext::Op::Insert, L'0', edit, 2, en);
    // Without its commas the text is "1234567.89" and the caret moves from 5 to 4, one comma
    // having stood before it; the typed 0 brings it back to 5. The flag is now set, so the calls
    // below take their text as already ungrouped.
    EXPECT_TRUE(edit);
    EXPECT_EQ(t.number, L"12340567.89");
    EXPECT_EQ(t.caret, 5);
    // Removes the 0 just typed, at index 4, and the caret steps back with it.
    t = numbertext::apply(t.number, 5, 5, numbertext::Op::DeleteBackward, 0, edit, 2, en);
    EXPECT_EQ(t.number, L"1234567.89");
    EXPECT_EQ(t.caret, 4);
    t = numbertext::apply(t.number, 0, 0, numbertext::Op::DeleteForward, 0, edit, 2, en);
    EXPECT_EQ(t.number, L"234567.89");
    t = numbertext::apply(t.number, 0, 6, numbertext::Op::DeleteForward, 0, edit, 2, en);
    EXPECT_EQ(t.number, L".89") << "a selection is the whole deletion";
    // Deleting in an empty text changes nothing, and the caret must not fall below 0.
    t = numbertext::apply(L"", 0, 0, numbertext::Op::DeleteBackward, 0, edit, 2, en);
    EXPECT_EQ(t.number, L"");
    EXPECT_EQ(t.caret, 0);
    // A separate flag, still false, makes this a first change again; the selection covers the
    // whole text, so only the typed digit remains.
    bool fresh = false;
    t = numbertext::apply(L"1,920", 0, 5, numbertext::Op::Insert, L'7', fresh, 0, en);
    EXPECT_EQ(t.number, L"7") << "without decimals the text has no grouping to drop";
}

// The arguments are the value, the step and the two bounds. A step past a bound stops on it, so 5
// + 1 within 0 to 5 stays 5, while bounds of 5 and 5 let it reach 6.
TEST(NumberTyping, SteppingStaysInsideARange) {
    EXPECT_EQ(numbertext::stepped(4, 1, 0, 5), 5);
    EXPECT_EQ(numbertext::stepped(5, 1, 0, 5), 5);
    EXPECT_EQ(numbertext::stepped(0, -1, 0, 5), 0);
    EXPECT_EQ(numbertext::stepped(5, 1, 5, 5), 6) << "equal bounds: no range";
    EXPECT_EQ(numbertext::stepped(1, 0.5, 0, 5), 1.5);
}
