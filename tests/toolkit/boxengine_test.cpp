// The box engine from item records to exact rectangles, with no window: each
// case is a frame, the room and the records, and the rectangles they give.

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "toolkit/layout/boxengine.h"

namespace {

// The policies of a row by the names they are known by.
constexpr LayoutFlags kFixed = 0;
constexpr LayoutFlags kGrowing = GrowableHorz;     // its hint is the least it takes
constexpr LayoutFlags kShrinking = ShrinkableHorz;  // its hint is the most it takes
constexpr LayoutFlags kExpanding = ShrinkableHorz | GrowableHorz | GreedyHorz;
constexpr LayoutFlags kSpacer = ShrinkableHorz | ShrinkableVert | GrowableHorz | GreedyHorz;

BoxItem item(Size hint, Size minimum, LayoutFlags policy, int stretch = 1) {
    BoxItem r;
    r.hint = hint;
    r.minimum = minimum;
    r.policy = policy;
    r.stretch = stretch;
    return r;
}
BoxItem fixed(Size s) { return item(s, s, kFixed); }
BoxItem growing(Size s) { return item(s, s, kGrowing); }
BoxItem shrinking(Size hint, Size minimum) { return item(hint, minimum, kShrinking); }
BoxItem expanding(int stretch = 1) { return item({100, 20}, {10, 20}, kExpanding, stretch); }
BoxItem bounded(BoxItem r, Size maximum) {
    r.maximum = maximum;
    return r;
}
BoxItem aligned(BoxItem r, Alignment2D alignment) {
    r.alignment = alignment;
    return r;
}
BoxItem spacer() {
    BoxItem r = item({}, {}, kSpacer);
    r.spacer = true;
    return r;
}
// Its height is 2400 ÷ its width, as a wrapping text's would fall.
BoxItem wrapping(LayoutFlags policy) {
    BoxItem r = item({}, {40, 0}, policy);
    r.heightForWidth = [](int w) { return 2400 / w; };
    return r;
}

BoxFrame frame(Orientation orientation, Margins margins = {}, int spacing = 0, Alignment2D alignment = AlignHVDefault) {
    BoxFrame f;
    f.orientation = orientation;
    f.margins = margins;
    f.spacing = spacing;
    f.alignment = alignment;
    return f;
}
BoxFrame row(Alignment2D alignment = AlignHVDefault) { return frame(Horizontal, {}, 0, alignment); }
BoxFrame column(int spacing = 0) { return frame(Vertical, {}, spacing); }

struct BoxCase {
    std::string name;
    BoxFrame box;
    Rect bounds;
    std::vector<BoxItem> items;
    std::vector<Rect> expected;
};

std::ostream& operator<<(std::ostream& os, const BoxCase& c) { return os << c.name; }

// Rectangles as text, so that a failure shows them.
std::string described(const std::vector<Rect>& rects) {
    std::string out;
    for (const Rect& r : rects)
        out += "{" + std::to_string(r.X) + ", " + std::to_string(r.Y) + ", " + std::to_string(r.Width) + ", " +
               std::to_string(r.Height) + "} ";
    return out;
}

const BoxCase boxCases[] = {
    // 100 spare pixels make shares of 50; each item sits in the middle of its
    // share and of the height.
    {"FixedItemsAreCentredInEqualShares", row(), {0, 0, 200, 40}, {fixed({50, 20}), fixed({50, 20})},
     {{25, 10, 50, 20}, {125, 10, 50, 20}}},
    {"NearAlignmentPutsEachItemAtTheStartOfItsShare", row(AlignHNearVNear), {0, 0, 200, 40},
     {fixed({50, 20}), fixed({50, 20})}, {{0, 0, 50, 20}, {100, 0, 50, 20}}},
    {"FarAlignmentPutsEachItemAtTheEndOfItsShare", row(AlignHFarVFar), {0, 0, 200, 40},
     {fixed({50, 20}), fixed({50, 20})}, {{50, 20, 50, 20}, {150, 20, 50, 20}}},
    {"AnItemsAlignmentOverridesTheBoxs", row(AlignHNearVNear), {0, 0, 200, 40},
     {fixed({50, 20}), aligned(fixed({50, 20}), AlignHFarVFar)},
     {{0, 0, 50, 20}, {150, 20, 50, 20}}},
    {"TheBoundsOriginMovesEveryRectangle", row(), {30, 50, 200, 40}, {fixed({50, 20}), fixed({50, 20})},
     {{55, 60, 50, 20}, {155, 60, 50, 20}}},
    {"NoItemsGiveNoRectangles", row(), {0, 0, 200, 40}, {}, {}},

    // Minimums and maximums.
    {"GrowableItemsShareTheSpareRoomEqually", row(), {0, 0, 200, 40}, {growing({50, 20}), growing({50, 20})},
     {{0, 10, 100, 20}, {100, 10, 100, 20}}},
    // The larger minimum is served first: 80 + round(−10 ÷ 2) is raised back
    // to 80, then 30 + (20 − 30) to 30; the overflow of 10 makes shares of −5.
    {"MinimumsHoldWhenTheRoomIsShort", row(), {0, 0, 100, 40}, {growing({30, 20}), growing({80, 20})},
     {{-2, 10, 30, 20}, {24, 10, 80, 20}}},
    // Sorted by maximum ÷ factor, the bounded item comes first: its half of
    // 580 is cut to 100 and the other takes the remaining 500.
    {"AMaximumStopsAGreedyItemAndTheNextTakesTheRest", row(), {0, 0, 600, 40},
     {bounded(expanding(), {100, 0}), expanding()},
     {{0, 10, 100, 20}, {100, 10, 500, 20}}},

    // Stretch factors and rounding.
    // The factor-2 item comes first (32768 ÷ 2 < 32768 ÷ 1): 10 + round(580 × 2 ÷ 3) = 397.
    {"StretchFactorsOneAndTwoShareTheSpareRoomOneToTwo", row(), {0, 0, 600, 40}, {expanding(1), expanding(2)},
     {{0, 10, 203, 20}, {203, 10, 397, 20}}},
    // round(100 ÷ 3) = 33, round(67 ÷ 2) = 34 (halves away from zero), 33.
    {"RoundingRestsPassToTheNextItem", row(), {0, 0, 100, 40},
     {item({}, {}, GrowableHorz | GrowableVert), item({}, {}, GrowableHorz | GrowableVert),
      item({}, {}, GrowableHorz | GrowableVert)},
     {{0, 0, 33, 40}, {33, 0, 34, 40}, {67, 0, 33, 40}}},

    // Policies.
    {"GreedyItemsTakeTheRoomBeforeGrowableOnes", row(), {0, 0, 300, 40}, {growing({60, 20}), expanding()},
     {{0, 10, 60, 20}, {60, 10, 240, 20}}},
    {"AGreedySpacerTakesWhatTheOthersLeave", row(), {0, 0, 300, 40}, {growing({60, 20}), spacer()},
     {{0, 10, 60, 20}, {60, 0, 240, 40}}},
    {"ASpacerBesideAGreedyItemGetsNothing", row(), {0, 0, 300, 40}, {expanding(), spacer()},
     {{0, 10, 300, 20}, {300, 0, 0, 40}}},
    // The overflow of 200 is taken from the two labels in proportion to
    // 150 and 250; the button keeps its minimum.
    {"OnlyItemsThatMayOnlyShrinkGiveUpTheOverflow", row(), {0, 0, 260, 40},
     {shrinking({150, 20}, {0, 20}), shrinking({250, 20}, {0, 20}), growing({60, 20})},
     {{0, 10, 75, 20}, {75, 10, 125, 20}, {200, 10, 60, 20}}},

    // Too little room.
    // Each would give up round(140 × 60 ÷ 120) = 70 but stops at its
    // minimum; the overflow of 20 makes shares of −10.
    {"ShrinkingStopsAtTheMinimums", row(), {0, 0, 60, 40},
     {shrinking({100, 20}, {40, 20}), shrinking({100, 20}, {40, 20})},
     {{-5, 10, 40, 20}, {25, 10, 40, 20}}},
    {"ItemsThatMayNotShrinkOverflowTheBox", row(), {0, 0, 200, 40}, {fixed({150, 20}), fixed({150, 20})},
     {{-25, 10, 150, 20}, {75, 10, 150, 20}}},

    // Spacing and margins: 200 − 10 − 20 = 170 along, 50 − 5 − 5 = 40
    // across; (170 − 80 − 6) ÷ 2 = 42 more for each.
    {"MarginsAndSpacingFrameTheItems", frame(Horizontal, {10, 5, 20, 5}, 6),
     {0, 0, 200, 50}, {growing({40, 20}), growing({40, 20})}, {{10, 15, 82, 20}, {98, 15, 82, 20}}},

    // Columns.
    {"AColumnGivesItemsGrowableAcrossItsWidth", column(), {0, 0, 100, 100},
     {item({80, 20}, {30, 20}, ShrinkableHorz | GrowableHorz), item({80, 20}, {30, 20}, ShrinkableHorz | GrowableHorz)},
     {{0, 15, 100, 20}, {0, 65, 100, 20}}},
    {"AColumnGivesTheSpareHeightToTheItemThatGrowsDown", column(10), {0, 0, 100, 100},
     {fixed({60, 20}), item({60, 20}, {60, 20}, GrowableVert)},
     {{20, 0, 60, 20}, {20, 30, 60, 70}}},

    // Heights that follow widths.
    {"InARowTheHeightFollowsTheWidthGiven", row(), {0, 0, 120, 50}, {wrapping(GrowableHorz)}, {{0, 15, 120, 20}}},
    {"InAColumnTheHeightForItsWidthIsAllItTakes", column(), {0, 0, 120, 100}, {wrapping(GrowableHorz)},
     {{0, 40, 120, 20}}},
    {"InAColumnTheHeightForItsWidthIsTheLeastItTakes", column(), {0, 0, 120, 100},
     {wrapping(GrowableHorz | GrowableVert)}, {{0, 0, 120, 100}}},
};

class BoxEngine : public testing::TestWithParam<BoxCase> {};

struct MinimumCase {
    std::string name;
    BoxFrame box;
    Size size;
    std::vector<BoxItem> items;
    Size expected;
};

std::ostream& operator<<(std::ostream& os, const MinimumCase& c) { return os << c.name; }

const MinimumCase minimumCases[] = {
    {"ARowAddsMinimumWidthsAndTakesTheTallest", frame(Horizontal, {9, 9, 9, 9}, 6),
     {300, 100}, {fixed({50, 20}), fixed({30, 25})}, {9 + 50 + 6 + 30 + 9, 9 + 25 + 9}},
    {"AColumnAddsMinimumHeightsAndTakesTheWidest", frame(Vertical, {9, 9, 9, 9}, 6),
     {300, 100}, {fixed({50, 20}), fixed({30, 25})}, {9 + 50 + 9, 9 + 20 + 6 + 25 + 9}},
    // The wrapping item gets the column's 120 and so needs 2400 ÷ 120.
    {"AColumnCountsAWrappingItemAtTheWidthItGets", column(), {120, 300}, {wrapping(GrowableHorz), fixed({50, 20})},
     {50, 20 + 20}},
    {"ARowCountsAWrappingItemAtTheWidthItGets", row(), {120, 50}, {wrapping(GrowableHorz)}, {40, 20}},
    {"AnEmptyBoxNeedsItsMargins", frame(Horizontal, {9, 8, 7, 6}, 6), {300, 100}, {},
     {9 + 7, 8 + 6}},
};

class BoxMinimumSize : public testing::TestWithParam<MinimumCase> {};

}  // namespace

TEST_P(BoxEngine, GivesTheExactRectangles) {
    const BoxCase& c = GetParam();
    EXPECT_EQ(described(layoutBox(c.items, c.box, c.bounds)), described(c.expected));
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxEngine, testing::ValuesIn(boxCases),
                         [](const testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST_P(BoxMinimumSize, IsTheMarginsItemsAndSpacing) {
    const MinimumCase& c = GetParam();
    const Size s = boxMinimumSize(c.items, c.box, c.size);
    EXPECT_EQ(s.Width, c.expected.Width);
    EXPECT_EQ(s.Height, c.expected.Height);
}

INSTANTIATE_TEST_SUITE_P(Cases, BoxMinimumSize, testing::ValuesIn(minimumCases),
                         [](const testing::TestParamInfo<MinimumCase>& info) { return info.param.name; });
