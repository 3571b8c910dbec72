// The splitter: pane sizes on the first pass, panes that cannot grow, and a
// handle dragged with the mouse.

#include <gtest/gtest.h>

#include "support/windowsupport.h"
#include "toolkit/widgets/checkbox.h"
#include "toolkit/core/itemtree.h"
#include "toolkit/widgets/progressbar.h"
#include "toolkit/widgets/splitter.h"

using namespace testing_support;

namespace {

std::map<HWND, Rect> splitterResults(TestWindow& tw, Splitter* splitter, Size client) {
    auto root = CreateLayoutItemsForContainer(tw.window->ClientComposite(), 96);
    std::map<HWND, Rect> out;
    for (const LayoutResult& r : layoutTree(root, client, [] { return false; }))
        if (r.container->handle == splitter->Handle())
            for (const LayoutResultItem& item : r.items) out[item.Item->handle] = item.Bounds;
    return out;
}

}  // namespace

TEST(Splitter, TwoPanesShareA1000PixelSplitterOnTheFirstPass) {
    auto tw = newTestWindow(Horizontal, 1000, 200);
    auto splitter = NewHSplitter(tw->client());
    ASSERT_TRUE(splitter);
    auto left = NewProgressBar(splitter->get());
    auto right = NewProgressBar(splitter->get());
    ASSERT_TRUE(left && right);
    ASSERT_EQ((*splitter)->Children().Len(), 3) << "pane, handle, pane";
    HWND handle = (*splitter)->Children().At(1)->Handle();
    auto r = splitterResults(*tw, splitter->get(), {1000, 200});
    // (1000 - 5) / 2 = 497 each; the fix-up gives the missing pixel to the first.
    auto mainExtent = [&](HWND h) { return std::pair{r[h].X, r[h].Width}; };
    EXPECT_EQ(mainExtent((*left)->Handle()), (std::pair{0, 498}));
    EXPECT_EQ(mainExtent(handle), (std::pair{498, 5}));
    EXPECT_EQ(mainExtent((*right)->Handle()), (std::pair{503, 497}));
    EXPECT_EQ(r[handle].Height, r[(*left)->Handle()].Height) << "every child spans the cross extent";
}

TEST(Splitter, PaneThatCannotGrowKeepsItsMinimum) {
    auto tw = newTestWindow(Horizontal, 1000, 200);
    auto splitter = NewHSplitter(tw->client());
    ASSERT_TRUE(splitter);
    auto fixed = NewCheckBox(splitter->get());
    auto bar = NewProgressBar(splitter->get());
    ASSERT_TRUE(fixed && bar);
    const int min = (*fixed)->MinSizeHint().Width;
    auto r = splitterResults(*tw, splitter->get(), {1000, 200});
    EXPECT_EQ(r[(*fixed)->Handle()].Width, min);
    EXPECT_EQ(r[(*bar)->Handle()].Width, 1000 - 5 - min);
    EXPECT_EQ(r[(*bar)->Handle()].X, min + 5);
}

TEST(Splitter, DraggedHandleStopsAtTheNeighboursMinimumAndItsSizesHoldUntilAResize) {
    auto tw = newTestWindow(Horizontal, 600, 200);
    auto splitter = NewHSplitter(tw->client());
    ASSERT_TRUE(splitter);
    auto left = NewProgressBar(splitter->get());
    auto right = NewProgressBar(splitter->get());
    ASSERT_TRUE(left && right);
    ASSERT_FALSE((*left)->SetMinMaxSize({150, 0}, {}));
    tw->window->Show();
    ASSERT_TRUE(waitForLayout(tw->window.get()));
    WidgetBase* handle = (*splitter)->Children().At(1);
    ASSERT_EQ((*left)->BoundsPixels().Width + 5 + (*right)->BoundsPixels().Width, 600);

    // Drag far to the left: the handle stops where the left pane keeps 150.
    SendMessageW(handle->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 10));
    SendMessageW(handle->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-2000), 10));
    EXPECT_EQ(handle->BoundsPixels().X, 150);
    SendMessageW(handle->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-2000), 10));
    EXPECT_TRUE(pumpUntil([&] { return (*left)->BoundsPixels().Width == 150; }));
    EXPECT_EQ((*right)->BoundsPixels().X, 155);
    EXPECT_EQ((*right)->BoundsPixels().Width, 445);

    // Another pass keeps the dragged sizes.
    (*splitter)->RequestLayout();
    pumpFor(100);
    EXPECT_EQ((*left)->BoundsPixels().Width, 150);

    // A wider window widens the panes by turns, starting from the dragged sizes.
    const Rect before = tw->window->BoundsPixels();
    SetWindowPos(tw->window->Handle(), nullptr, 0, 0, before.Width + 100, before.Height, SWP_NOMOVE | SWP_NOZORDER);
    EXPECT_TRUE(pumpUntil([&] { return (*left)->BoundsPixels().Width + (*right)->BoundsPixels().Width == 695; }));
    EXPECT_EQ((*left)->BoundsPixels().Width, 200);
    EXPECT_EQ((*right)->BoundsPixels().Width, 495);
}

TEST(Splitter, HandlesCannotBeRemovedAndBadValuesAreRefused) {
    auto tw = newTestWindow(Horizontal, 600, 200);
    auto splitter = NewHSplitter(tw->client());
    ASSERT_TRUE(splitter);
    auto a = NewProgressBar(splitter->get());
    auto b = NewProgressBar(splitter->get());
    ASSERT_TRUE(a && b);
    MaybeError err = (*splitter)->Children().RemoveAt(1);
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Message(), L"cannot remove splitter handle");
    EXPECT_EQ((*splitter)->SetHandleWidth(0)->Message(), L"invalid handle width");
    EXPECT_EQ((*splitter)->SetLayout(NewHBoxLayout())->Message(), L"not supported");
    EXPECT_EQ((*splitter)->SplitterLayout()->SetStretchFactor(a->get(), 0)->Message(), L"factor must be >= 1");
    // Removing a pane takes its handle along.
    ASSERT_FALSE((*splitter)->Children().Remove(b->get()));
    EXPECT_EQ((*splitter)->Children().Len(), 1);
}
