// Layout results in pixels for the rules of the box and flow layouts, from
// item trees built out of real widgets.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>

#include "support/windowsupport.h"
#include "toolkit/widgets/checkbox.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/lineedit.h"
#include "toolkit/widgets/radiobutton.h"
#include "toolkit/core/itemtree.h"
#include "toolkit/layout/layout.h"
#include "toolkit/widgets/progressbar.h"
#include "toolkit/widgets/pushbutton.h"
#include "toolkit/widgets/spacer.h"

using namespace testing_support;

namespace {

using Widgets = std::vector<std::shared_ptr<WidgetBase>>;
using Placed = std::map<WidgetBase*, Rect>;

// Computes the client composite's tree at the DPI, as a layout pass does.
Placed computeLayout(TestWindow& tw, Size client, int dpi) {
    // The items are built from the widgets as they stand now, so build steps must be finished
    // first. The DPI is a parameter, which lets a case compute at 144 whatever the screen uses.
    auto root = CreateLayoutItemsForContainer(tw.window->ClientComposite(), dpi);
    Placed placed;
    // The results are flattened into one map keyed by widget. A widget without a result has no
    // entry, and reading it with [] would insert an empty rectangle, so absence has to be tested
    // with count.
    for (const LayoutResult& r : layoutTree(root, client, [] { return false; }))
        for (const LayoutResultItem& item : r.items)
            if (WindowBase* w = windowFromHandle(item.Item->handle)) placed[w->AsWidgetBase()] = item.Bounds;
    return placed;
}

// Widgets are stored in the order they are made, so w[0], w[1] and so on in the cases follow the
// order of the calls. The base pointer is returned for callers that cast it back to the type they
// asked for.
template <typename T>
std::shared_ptr<WidgetBase> add(Widgets& widgets, Result<std::shared_ptr<T>> made) {
    // ADD_FAILURE is used because the ASSERT macros work only in functions that return void.
    if (!made) ADD_FAILURE() << "widget not made";
    widgets.push_back(*made);
    return *made;
}

// The cast is unchecked: it holds only while the window has a box layout, so it must not be used
// after a case has set a flow layout or none.
BoxLayout* boxOf(TestWindow& tw) { return static_cast<BoxLayout*>(tw.window->Layout().get()); }

// Three buttons 100 wide and a spacer, the middle button hidden.
void threeButtonsTheMiddleHidden(TestWindow& tw, Widgets& w) {
    // Fixed widths make the expected positions plain multiples of 100, and the spacer takes the
    // remaining width so that the buttons stay at the left.
    for (int i = 0; i < 3; ++i) {
        add(w, NewPushButton(tw.client()));
        ASSERT_FALSE(w.back()->FixWidth(100));
    }
    add(w, NewHSpacer(tw.client()));
    w[1]->SetVisible(false);
}

// One rule as data: build fills the window and the widget list, then check compares the computed
// bounds. Both return void so that they can use ASSERT macros.
struct LayoutCase {
    std::string name;
    // In pixels at the case's DPI, not in 96-DPI units; it sizes the window and is also the area
    // given to the layout.
    Size client;
    int dpi;
    std::function<void(TestWindow&, Widgets&)> build;
    std::function<void(TestWindow&, Widgets&, Placed&)> check;
};

std::ostream& operator<<(std::ostream& os, const LayoutCase& c) { return os << c.name; }

const LayoutCase layoutCases[] = {
    {"StretchFactorsOneAndTwoShareTheSpareWidth", {600, 40}, 96,
     [](TestWindow& tw, Widgets& w) {
         add(w, NewProgressBar(tw.client()));
         add(w, NewProgressBar(tw.client()));
         // The other bar keeps the default factor of 1, so the spare width splits 1 to 2.
         ASSERT_FALSE(boxOf(tw)->SetStretchFactor(w[1].get(), 2));
     },
     [](TestWindow&, Widgets& w, Placed& p) {
         const int m = w[0]->MinSizeHint().Width;
         const int h = w[0]->SizeHint().Height;
         // Sorted by maximum ÷ factor, the factor-2 bar comes first and takes
         // two thirds of the spare width, rounded; the other takes the rest.
         const int second = m + static_cast<int>(std::lround((600 - 2 * m) * 2 / 3.0));
         const int y = (40 - h) / 2;
         // With a minimum of 10, for example, the spare width is 580, the second bar gets 10 + 387
         // = 397 and the first gets 203. Taking the first as the remainder keeps the sum at 600
         // despite rounding.
         EXPECT_EQ(p[w[0].get()], (Rect{0, y, 600 - second, h}));
         EXPECT_EQ(p[w[1].get()], (Rect{600 - second, y, second, h}));
     }},
    {"GreedyWidgetStopsAtItsMaximumAndTheRestGoesOn", {600, 40}, 96,
     [](TestWindow& tw, Widgets& w) {
         add(w, NewProgressBar(tw.client()));
         add(w, NewProgressBar(tw.client()));
         ASSERT_FALSE(w[0]->SetMinMaxSize({0, 0}, {100, 0}));
     },
     [](TestWindow&, Widgets& w, Placed& p) {
         // Equal shares would be 300 each. The first bar is capped at 100, and the 200 it cannot
         // use goes to the second.
         EXPECT_EQ(p[w[0].get()].Width, 100);
         EXPECT_EQ(p[w[1].get()].Width, 500);
     }},
    {"OnlyShrinkableItemsShrinkInProportion", {260, 40}, 96,
     [](TestWindow& tw, Widgets& w) {
         for (const wchar_t* text : {L"변환할 이미지 파일이 들어 있는 폴더의 경로", L"짧은 설명 하나"}) {
             auto label = add(w, NewLabel(tw.client()));
             auto* l = static_cast<Label*>(label.get());
             ASSERT_FALSE(l->SetText(text));
             l->SetEllipsisMode(EllipsisEnd);
         }
         // The button has no ellipsis, so it keeps its minimum width while the labels take the
         // whole shortage.
         auto button = add(w, NewPushButton(tw.client()));
         ASSERT_FALSE(static_cast<PushButton*>(button.get())->SetText(L"변경"));
     },
     [](TestWindow&, Widgets& w, Placed& p) {
         const int pref0 = w[0]->SizeHint().Width, pref1 = w[1]->SizeHint().Width;
         const int button = w[2]->MinSizeHint().Width;
         // Text widths depend on the font. If everything fitted, the excess would not be negative
         // and the formula below would not apply.
         ASSERT_GT(pref0 + pref1 + button, 260) << "the case needs overflowing ideals";
         EXPECT_EQ(p[w[2].get()].Width, button);
         // The labels may shrink to nothing: each gives up its share of the
         // overflow in proportion to pref − min, rounded.
         const int excess = 260 - (pref0 + pref1 + button);
         // The excess is negative here. With ideals of 200 and 100 and a button of 40 it is -80:
         // the labels give up 53 and 27, leaving 147 + 73 + 40 = 260. The min keeps a width from
         // falling below zero.
         auto shrunk = [&](int pref) {
             return pref - std::min(pref, static_cast<int>(std::lround(-excess * static_cast<double>(pref) / (pref0 + pref1))));
         };
         const int l0 = shrunk(pref0), l1 = shrunk(pref1);
         // A rounding rest under three pixels leaves no share to move anyone.
         ASSERT_LT(std::abs(260 - l0 - l1 - button), 3);
         EXPECT_EQ(p[w[0].get()].X, 0);
         EXPECT_EQ(p[w[0].get()].Width, l0);
         // Each item starts where the one before it ends, since the window was made without
         // margins or spacing.
         EXPECT_EQ(p[w[1].get()].X, l0);
         EXPECT_EQ(p[w[1].get()].Width, l1);
         EXPECT_EQ(p[w[2].get()].X, l0 + l1);
     }},
    {"FixWidthIsExactAt96Dpi", {500, 40}, 96,
     [](TestWindow& tw, Widgets& w) {
         add(w, NewPushButton(tw.client()));
         add(w, NewProgressBar(tw.client()));
         // The progress bar beside it is greedy and takes the rest, so nothing pushes the button
         // away from its fixed width.
         ASSERT_FALSE(w[0]->FixWidth(80));
     },
     [](TestWindow&, Widgets& w, Placed& p) { EXPECT_EQ(p[w[0].get()].Width, 80); }},
    {"FixWidthIsExactAt144Dpi", {800, 60}, 144,
     [](TestWindow& tw, Widgets& w) {
         add(w, NewPushButton(tw.client()));
         add(w, NewProgressBar(tw.client()));
         // Widths are set in 96-DPI units and scaled for the layout: 80 * 144 / 96 = 120 pixels.
         ASSERT_FALSE(w[0]->FixWidth(80));
     },
     [](TestWindow&, Widgets& w, Placed& p) { EXPECT_EQ(p[w[0].get()].Width, 120); }},
    {"SpacerPushesNonGreedyControlsToTheLeft", {500, 40}, 96,
     [](TestWindow& tw, Widgets& w) {
         add(w, NewPushButton(tw.client()));
         add(w, NewCheckBox(tw.client()));
         // The button and check box are not greedy and keep their ideal widths, so the spacer gets
         // all the remaining width.
         add(w, NewHSpacer(tw.client()));
     },
     [](TestWindow&, Widgets& w, Placed& p) {
         const int bw = w[0]->SizeHint().Width, cw = w[1]->SizeHint().Width;
         const int bh = w[0]->SizeHint().Height;  // no vertical flags: ideal height, centred
         EXPECT_EQ(p[w[0].get()], (Rect{0, (40 - bh) / 2, bw, bh}));
         EXPECT_EQ(p[w[1].get()].X, bw);
         EXPECT_EQ(p[w[1].get()].Width, cw);
         EXPECT_EQ(p[w[2].get()].Width, 500 - bw - cw);
     }},
    {"SpacerBesideAGreedyWidgetGetsNothing", {500, 40}, 96,
     [](TestWindow& tw, Widgets& w) {
         add(w, NewProgressBar(tw.client()));
         add(w, NewHSpacer(tw.client()));
     },
     [](TestWindow&, Widgets& w, Placed& p) {
         // A spacer takes spare width only when no greedy widget wants it; here the bar takes all
         // 500 pixels and the spacer is still placed, with width 0.
         EXPECT_EQ(p[w[0].get()].Width, 500);
         EXPECT_EQ(p[w[1].get()].Width, 0);
     }},
    {"InvisibleWidgetTakesNoSpace", {500, 40}, 96, threeButtonsTheMiddleHidden,
     [](TestWindow&, Widgets& w, Placed& p) {
         // The hidden button must have no entry at all, which count can tell without inserting
         // one.
         EXPECT_EQ(p.count(w[1].get()), 0u);
         EXPECT_EQ(p[w[0].get()].X, 0);
         // The third button follows the first directly, at 100 and not at 200.
         EXPECT_EQ(p[w[2].get()].X, 100);
     }},
    {"InvisibleWidgetThatAlwaysConsumesSpaceKeepsItsPlace", {500, 40}, 96,
     [](TestWindow& tw, Widgets& w) {
         threeButtonsTheMiddleHidden(tw, w);
         // The hidden button now keeps its 100 pixels, so the third one starts at 100 + 100 = 200.
         w[1]->SetAlwaysConsumeSpace(true);
     },
     [](TestWindow&, Widgets& w, Placed& p) { EXPECT_EQ(p[w[2].get()].X, 200); }},
    {"WithoutGreedyOrGrowableItemsEachIsCentredInAnEqualShare", {400, 40}, 96,
     [](TestWindow& tw, Widgets& w) {
         add(w, NewCheckBox(tw.client()));
         add(w, NewCheckBox(tw.client()));
     },
     [](TestWindow&, Widgets& w, Placed& p) {
         const int c = w[0]->SizeHint().Width;
         const int slack = 400 - 2 * c;
         // With check boxes 100 wide the slack is 200 and each share is 200: the first box sits at
         // 200 / 4 = 50, the second at 100 + 100 + 50 = 250, which is 50 into its own share.
         EXPECT_EQ(p[w[0].get()].X, slack / 4);
         EXPECT_EQ(p[w[1].get()].X, slack / 2 + c + slack / 4);
         const int h = w[0]->SizeHint().Height;
         EXPECT_EQ(p[w[0].get()].Y, (40 - h) / 2);
     }},
    {"FlowRowsWrap", {250, 200}, 96,
     [](TestWindow& tw, Widgets& w) {
         auto flow = NewFlowLayout();
         ASSERT_FALSE(flow->SetMargins({9, 9, 9, 9}));
         ASSERT_FALSE(flow->SetSpacing(6));
         // The flow layout replaces the window's box layout before any widget is made.
         ASSERT_FALSE(tw.window->SetLayout(flow));
         for (int i = 0; i < 3; ++i) {
             add(w, NewPushButton(tw.client()));
             // Equal minimum and maximum fix each tile's size, so the wrapping does not depend on
             // the font.
             ASSERT_FALSE(w.back()->SetMinMaxSize({100, 30}, {100, 30}));
         }
     },
     [](TestWindow&, Widgets& w, Placed& p) {
         // 232 pixels inside the margins hold two tiles and a gap (206); the
         // rest of each row is shared equally and each tile centred in its
         // share; rows are 30 high (the fixed height) and 6 apart, each tile
         // at its ideal height centred in its row.
         const int h = w[0]->SizeHint().Height;
         const int dy = (30 - h) / 2;
         EXPECT_EQ(p[w[0].get()], (Rect{9 + 6, 9 + dy, 100, h}));
         EXPECT_EQ(p[w[1].get()], (Rect{9 + 6 + 100 + 6 + 6 + 6, 9 + dy, 100, h}));
         // The third tile no longer fits, as three would need 312 pixels. Alone in its row it is
         // centred in all 232: (232 - 100) / 2 = 66. Its row starts at 9 + 30 + 6 = 45.
         EXPECT_EQ(p[w[2].get()], (Rect{9 + 66, 9 + 30 + 6 + dy, 100, h}));
     }},
    {"EmptyCompositeIsLaidOutByTheStandByLayout", {300, 100}, 96,
     [](TestWindow& tw, Widgets& w) {
         auto inner = add(w, NewComposite(tw.client()));
         auto box = NewVBoxLayout();
         // If these margins counted, the minimum size would be 18 by 18 instead of zero.
         ASSERT_FALSE(box->SetMargins({9, 9, 9, 9}));
         ASSERT_FALSE(static_cast<Composite*>(inner.get())->SetLayout(box));
     },
     [](TestWindow&, Widgets& w, Placed&) {
         // Its own margins do not count without children.
         EXPECT_EQ(w[0]->MinSizeHint(), (Size{0, 0}));
     }},
    {"ContainerWithoutALayoutSpacesItsChildrenBySix", {300, 100}, 96,
     [](TestWindow& tw, Widgets& w) {
         // Removing the layout leaves the container to the default rules, which this case
         // measures.
         ASSERT_FALSE(tw.window->SetLayout(nullptr));
         for (int i = 0; i < 2; ++i) {
             add(w, NewPushButton(tw.client()));
             ASSERT_FALSE(w.back()->SetMinMaxSize({100, 30}, {100, 30}));
         }
     },
     [](TestWindow& tw, Widgets&, Placed&) {
         // The minimum size belongs to the container's item and not to a placed widget, so the
         // tree is built again here and the computed bounds are ignored.
         auto root = CreateLayoutItemsForContainer(tw.window->ClientComposite(), 96);
         // Widths add up along the row with the gap between them, while the height is that of the
         // tallest child.
         EXPECT_EQ(root->MinSizeForSize({300, 100}), (Size{100 + 6 + 100, 30}));
     }},
};

class LayoutRules : public testing::TestWithParam<LayoutCase> {};

}  // namespace

// Runs one row of the table: make the window, build, compute, check. The window is never shown, so
// the bounds come from the direct computation and no widget has to move.
TEST_P(LayoutRules, PlacesWidgetsAsTheRulesSay) {
    const LayoutCase& c = GetParam();
    auto tw = newTestWindow(Horizontal, c.client.Width, c.client.Height);
    ASSERT_TRUE(tw);
    Widgets widgets;
    c.build(*tw, widgets);
    // A failed ASSERT leaves only the function it stands in, so the test has to stop here itself
    // before it lays out a half-built tree.
    if (testing::Test::HasFatalFailure()) return;
    Placed placed = computeLayout(*tw, c.client, c.dpi);
    c.check(*tw, widgets, placed);
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutRules, testing::ValuesIn(layoutCases),
                         [](const testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

TEST(LayoutPass, ShownFormMovesItsWidgetsToTheComputedBounds) {
    auto tw = newTestWindow(Horizontal, 500, 40);
    auto button = NewPushButton(tw->client());
    auto bar = NewProgressBar(tw->client());
    ASSERT_TRUE(button && bar);
    ASSERT_FALSE((*button)->FixWidth(80));
    tw->window->Show();
    // The bounds may be read only after the pass has finished; before that the widgets still have
    // their old places.
    ASSERT_TRUE(waitForLayout(tw->window.get()));
    EXPECT_EQ((*button)->BoundsPixels().Width, 80);
    EXPECT_EQ((*bar)->BoundsPixels().X, 80);
    // This compares with the client width the window really got, so the check does not rely on the
    // 500 that was asked for.
    EXPECT_EQ((*bar)->BoundsPixels().Width, tw->window->ClientBoundsPixels().Width - 80);

    // A resize through SetWindowPos gives a new pass with the new width.
    const Rect before = tw->window->BoundsPixels();
    // SetWindowPos takes the outer size, so the new width is based on the window bounds and not on
    // the client area.
    SetWindowPos(tw->window->Handle(), nullptr, 0, 0, before.Width + 100, before.Height, SWP_NOMOVE | SWP_NOZORDER);
    // The client width has changed already, so the bar's old width cannot satisfy this; the
    // messages are pumped until the new pass has moved it.
    EXPECT_TRUE(pumpUntil([&] { return (*bar)->BoundsPixels().Width == tw->window->ClientBoundsPixels().Width - 80; }));
}

TEST(LayoutPass, ManyRequestsInOneHandlerGiveOnePass) {
    auto tw = newTestWindow(Vertical, 400, 300, {9, 9, 9, 9}, 6);
    std::vector<std::shared_ptr<Label>> labels;
    for (int i = 0; i < 5; ++i) {
        auto l = NewLabel(tw->client());
        ASSERT_TRUE(l);
        labels.push_back(*l);
    }
    auto button = NewPushButton(tw->client());
    ASSERT_TRUE(button);
    tw->window->Show();
    ASSERT_TRUE(waitForLayout(tw->window.get()));
    // The activation is sent by hand, so the form becomes its group's active one even if the
    // desktop keeps another window in front. The next line makes sure of it before passes are
    // counted.
    SendMessageW(tw->window->Handle(), WM_ACTIVATE, WA_ACTIVE, 0);
    ASSERT_EQ(tw->window->Group()->ActiveForm(), tw->window.get());

    (*button)->Clicked().Attach([&] {
        // Each text is new, so each of the five calls asks for a layout. A failed ASSERT in here
        // ends only the handler, not the test.
        for (size_t i = 0; i < labels.size(); ++i) ASSERT_FALSE(labels[i]->SetText(L"새 글 " + std::to_wstring(i)));
    });
    // Showing the form has already started passes, so only the difference from this count matters.
    const int before = tw->stopwatch->passesStarted;
    // SendMessageW returns after the handler has run, and the counter goes up when a pass starts,
    // so no waiting is needed.
    SendMessageW((*button)->Handle(), BM_CLICK, 0, 0);
    EXPECT_EQ(tw->stopwatch->passesStarted, before + 1);

    // Outside a publication every request starts its own pass.
    const int outside = tw->stopwatch->passesStarted;
    // No handler is running now, so nothing gathers the requests: two calls give two passes.
    ASSERT_FALSE(labels[0]->SetText(L"하나"));
    ASSERT_FALSE(labels[1]->SetText(L"둘"));
    EXPECT_EQ(tw->stopwatch->passesStarted, outside + 2);
}

// The unchecked button is made first, so plain creation order would choose it; focus on the second
// shows that it was skipped.
TEST(LayoutPass, FocusGoesToTheFirstCandidateAndAnUncheckedRadioButtonIsNone) {
    auto tw = newTestWindow(Vertical, 300, 200);
    auto unchecked = NewRadioButton(tw->client());
    auto checked = NewRadioButton(tw->client());
    ASSERT_TRUE(unchecked && checked);
    (*checked)->SetChecked(true);
    // Clearing the focus first means that whatever has it afterwards got it while the form was
    // being shown.
    SetFocus(nullptr);
    tw->window->Show();
    ASSERT_TRUE(waitForLayout(tw->window.get()));
    EXPECT_EQ(GetFocus(), (*checked)->Handle());
}

TEST(LayoutPass, LineEditFocusedByAPassSelectsItsWholeText) {
    auto tw = newTestWindow(Vertical, 300, 200);
    auto edit = NewLineEdit(tw->client());
    ASSERT_TRUE(edit);
    ASSERT_FALSE((*edit)->SetText(L"원본경로"));
    // Only one character is selected beforehand, so a selection of the whole text cannot be left
    // over from this call.
    SendMessageW((*edit)->Handle(), EM_SETSEL, 1, 2);
    SetFocus(nullptr);
    tw->window->Show();
    ASSERT_TRUE(waitForLayout(tw->window.get()));
    EXPECT_EQ(GetFocus(), (*edit)->Handle());
    DWORD start = 0, end = 0;
    // The selection may follow the focus through a later message, so it is polled. The text has
    // four UTF-16 units, so all of it is the range 0 to 4.
    EXPECT_TRUE(pumpUntil([&] {
        SendMessageW((*edit)->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
        return start == 0 && end == 4;
    })) << start << ".." << end;
}

TEST(LayoutPass, RequestInsideAHiddenParentDoesNothingUntilShown) {
    auto tw = newTestWindow(Vertical, 400, 300);
    auto label = NewLabel(tw->client());
    ASSERT_TRUE(label);
    // The window has not been shown yet, so the new text must leave this count as it is.
    const int before = tw->stopwatch->passesStarted;
    ASSERT_FALSE((*label)->SetText(L"숨은 창"));
    EXPECT_EQ(tw->stopwatch->passesStarted, before);
    tw->window->Show();
    // Showing may start more than one pass, so the check asks only for an increase.
    EXPECT_GT(tw->stopwatch->passesStarted, before);
}

TEST(LayoutSetters, RefuseBadValuesAndChangeNothing) {
    auto layout = NewHBoxLayout();
    // A refused value gives an error to read the message from, while an accepted one gives an
    // empty result, as the last call with factor 3 shows.
    EXPECT_EQ(layout->SetMargins({-1, 0, 0, 0})->Message(), L"margins must be positive");
    EXPECT_EQ(layout->SetSpacing(-1)->Message(), L"spacing cannot be negative");
    EXPECT_EQ(layout->SetAlignment(10)->Message(), L"invalid Alignment value");
    EXPECT_EQ(layout->SetOrientation(static_cast<Orientation>(3))->Message(), L"invalid Orientation value");
    // After the refusals both values are still the defaults of a new layout.
    EXPECT_EQ(layout->Margins(), (Margins{}));
    EXPECT_EQ(layout->Spacing(), 0);
    auto tw = newTestWindow(Horizontal, 300, 40);
    auto inside = NewPushButton(tw->client());
    ASSERT_TRUE(inside);
    auto other = newTestWindow(Horizontal, 300, 40);
    auto outside = NewPushButton(other->client());
    ASSERT_TRUE(outside);
    // The widget and factor are fine here; the call is refused because this layout was never given
    // to a window.
    EXPECT_EQ(layout->SetStretchFactor(inside->get(), 2)->Message(), L"container required");
    BoxLayout* box = boxOf(*tw);
    // The widget is real but lives in the other window, so this layout does not know it.
    EXPECT_EQ(box->SetStretchFactor(outside->get(), 2)->Message(), L"unknown widget");
    EXPECT_EQ(box->SetStretchFactor(inside->get(), 0)->Message(), L"factor must be >= 1");
    // A widget with no factor set reports 1, and the refused 0 has not changed that.
    EXPECT_EQ(box->StretchFactor(inside->get()), 1);
    EXPECT_FALSE(box->SetStretchFactor(inside->get(), 3));
    EXPECT_EQ(box->StretchFactor(inside->get()), 3);
}
