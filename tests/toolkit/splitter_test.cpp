// The splitter: pane sizes on the first pass, panes that cannot grow, and a
// handle dragged with the mouse.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/windowsupport.h"
#include "toolkit/widgets/checkbox.h"
#include "toolkit/core/itemtree.h"
#include "toolkit/widgets/imageview.h"
#include "toolkit/widgets/progressbar.h"
#include "toolkit/widgets/splitter.h"

using namespace testing_support;

namespace {

// Lays out the window's tree at 96 dpi for a client size the test chooses, then keeps the bounds
// of the splitter's own children, keyed by window handle. The size is passed in, so the expected
// numbers don't depend on the real client area. A child the layout left out reads as a default
// Rect through operator[], so it fails the width checks.
std::map<HWND, Rect> splitterResults(TestWindow& tw, Splitter* splitter, Size client) {
    auto root = CreateLayoutItemsForContainer(tw.window->ClientComposite(), 96);
    std::map<HWND, Rect> out;
    for (const LayoutResult& r : layoutTree(root, client, [] { return false; }))
        if (r.container->handle == splitter->Handle())
            for (const LayoutResultItem& item : r.items) out[item.Item->handle] = item.Bounds;
    return out;
}

// An opaque bitmap of one colour, drawn by an image view like a decoded file.
std::shared_ptr<Bitmap> solidBitmap(COLORREF color, Size size) {
    auto bmp = std::make_shared<Bitmap>();
    BITMAPINFO bi{};
    // The negative height makes the rows run top-down, and 32 bits per pixel leave no padding
    // between rows, so the pixels form one unbroken run that a single fill can cover.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), size.Width, -size.Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    bmp->hBmp = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // A COLORREF keeps red in its lowest byte, while a 32-bit DIB pixel keeps blue there, so the
    // channels are swapped: RGB(255, 0, 0), stored as 0x000000FF, becomes 0xFFFF0000. The top byte
    // makes the pixel opaque.
    const std::uint32_t argb = 0xFF000000u | (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    std::fill_n(static_cast<std::uint32_t*>(bits), static_cast<size_t>(size.Width) * size.Height, argb);
    bmp->size = size;
    return bmp;
}

// The name of a colour the test paints or the system shows, within the
// rounding of the display's format, else its components.
std::string colorName(COLORREF c) {
    // This has to come first: CLR_INVALID has every bit set, so its components would read as
    // 255,255,255 and pass for white.
    if (c == CLR_INVALID) return "outside";
    // The first match wins, so red and blue take precedence over the system colours. Those are
    // read on each call and follow the current theme.
    const std::pair<const char*, COLORREF> known[] = {{"red", RGB(255, 0, 0)},
                                                      {"blue", RGB(0, 0, 255)},
                                                      {"face", GetSysColor(COLOR_BTNFACE)},
                                                      {"shadow", GetSysColor(COLOR_BTNSHADOW)}};
    // Each channel may be off by up to 8, so RGB(248, 0, 0) still counts as "red".
    for (auto [name, k] : known)
        if (std::abs(GetRValue(c) - GetRValue(k)) <= 8 && std::abs(GetGValue(c) - GetGValue(k)) <= 8 &&
            std::abs(GetBValue(c) - GetBValue(k)) <= 8)
            return name;
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

// The cursor moved and the left button pressed by the system's input queue,
// as the mouse does it; the messages are dispatched as the loop does.
void mouseTo(POINT screen) {
    SetCursorPos(screen.x, screen.y);
    // Windows merges mouse moves that have not been read yet, so without pumping here a series of
    // calls could reach the handle as one jump.
    pumpFor(30);
}
// The input carries no position, so the button acts wherever the cursor is: call mouseTo first.
// Pair each press with a release, or the system goes on treating the button as held.
void leftButton(bool down) {
    INPUT in{};
    in.type = INPUT_MOUSE;
    in.mi.dwFlags = down ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_LEFTUP;
    SendInput(1, &in, sizeof(in));
    pumpFor(30);
}

}  // namespace

TEST(Splitter, TwoPanesShareA1000PixelSplitterOnTheFirstPass) {
    auto tw = newTestWindow(Horizontal, 1000, 200);
    auto splitter = NewHSplitter(tw->client());
    ASSERT_TRUE(splitter);
    auto left = NewProgressBar(splitter->get());
    auto right = NewProgressBar(splitter->get());
    ASSERT_TRUE(left && right);
    // The splitter puts a handle between neighbouring panes, so panes sit at even indexes and
    // handles at odd ones. The other tests rely on this when they take child 1 as the handle.
    ASSERT_EQ((*splitter)->Children().Len(), 3) << "pane, handle, pane";
    HWND handle = (*splitter)->Children().At(1)->Handle();
    auto r = splitterResults(*tw, splitter->get(), {1000, 200});
    // (1000 - 5) / 2 = 497 each; the fix-up gives the missing pixel to the first.
    auto mainExtent = [&](HWND h) { return std::pair{r[h].X, r[h].Width}; };
    // The three spans tile the width without a gap: the left pane ends at 498, the handle at 503
    // and the right pane at 1000.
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
    // The check box's minimum is read from the widget rather than written as a number. With a
    // minimum of 80, the bar would start at 85 and be 915 wide.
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
    // The panes share 595 pixels and the handle takes 5, so the real window has the 600-pixel
    // client width that the numbers below are worked out from.
    ASSERT_EQ((*left)->BoundsPixels().Width + 5 + (*right)->BoundsPixels().Width, 600);

    // Drag far to the left: the handle stops where the left pane keeps 150.
    SendMessageW(handle->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 10));
    // The position is relative to the handle's client area and packed into 16 bits. The cast keeps
    // the bit pattern of -2000, which reads back as negative when taken as a signed value.
    SendMessageW(handle->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(-2000), 10));
    // The handle itself already moves during the drag; the pane sizes are checked only after the
    // button is released.
    EXPECT_EQ(handle->BoundsPixels().X, 150);
    SendMessageW(handle->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(-2000), 10));
    EXPECT_TRUE(pumpUntil([&] { return (*left)->BoundsPixels().Width == 150; }));
    // The left pane's 150 and the handle's 5 put the right pane at 155, which leaves 600 - 155 =
    // 445 for it.
    EXPECT_EQ((*right)->BoundsPixels().X, 155);
    EXPECT_EQ((*right)->BoundsPixels().Width, 445);

    // Another pass keeps the dragged sizes.
    (*splitter)->RequestLayout();
    // Nothing is expected to change, so there is no condition to wait for, and the test pumps for
    // a fixed time instead.
    pumpFor(100);
    EXPECT_EQ((*left)->BoundsPixels().Width, 150);

    // A wider window widens the panes by turns, starting from the dragged sizes.
    const Rect before = tw->window->BoundsPixels();
    // The frame stays the same, so 100 more pixels of window width are 100 more of client width.
    // SWP_NOMOVE makes the zero position ignored.
    SetWindowPos(tw->window->Handle(), nullptr, 0, 0, before.Width + 100, before.Height, SWP_NOMOVE | SWP_NOZORDER);
    // The client is now 700 wide, less 5 for the handle.
    EXPECT_TRUE(pumpUntil([&] { return (*left)->BoundsPixels().Width + (*right)->BoundsPixels().Width == 695; }));
    // Each pane gains half of the extra 100: 150 + 50 = 200 and 445 + 50 = 495. Had the dragged
    // sizes been forgotten, the panes would come out nearly equal.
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
    // Three children go down to one, as a single pane has no neighbour to need a handle.
    EXPECT_EQ((*splitter)->Children().Len(), 1);
}

TEST(Splitter, MouseDragLeavesBothPanesVisibleAndPainted) {
    auto tw = newTestWindow(Horizontal, 600, 200);
    auto splitter = NewHSplitter(tw->client());
    ASSERT_TRUE(splitter);
    auto left = NewImageView(splitter->get());
    auto right = NewImageView(splitter->get());
    ASSERT_TRUE(left && right);
    const COLORREF blue = RGB(0, 0, 255), red = RGB(255, 0, 0);
    // Each pane gets its own colour, so a captured pixel tells which pane painted it.
    for (auto [view, color] : {std::pair{left->get(), blue}, std::pair{right->get(), red}}) {
        // The image is only 40 by 40; filling stretches it over the pane, so points far from the
        // centre can be checked too.
        view->SetMode(ImageViewModeFill);
        ASSERT_FALSE(view->SetImage(solidBitmap(color, {40, 40})));
    }
    // Above other windows on the display, so that the mouse reaches it.
    SetWindowPos(tw->window->Handle(), HWND_TOPMOST, 300, 200, 0, 0, SWP_NOSIZE | SWP_NOACTIVATE);
    tw->window->Show();
    ASSERT_TRUE(waitForLayout(tw->window.get()));
    WidgetBase* handle = (*splitter)->Children().At(1);
    const int leftWidth = (*left)->BoundsPixels().Width;
    ASSERT_NE(colorName(GetSysColor(COLOR_BTNFACE)), "shadow");

    // Column 2 is the middle of the 5-pixel handle. The point is converted because the cursor is
    // placed in screen coordinates.
    POINT grip{2, 50};
    ClientToScreen(handle->Handle(), &grip);
    mouseTo(grip);
    leftButton(true);
    // Each step is measured from the original grip, not from the handle, which moves along. Six
    // steps of 20 end 120 pixels to the left.
    for (int dx = 20; dx <= 120; dx += 20) mouseTo({grip.x - dx, grip.y});
    leftButton(false);
    ASSERT_TRUE(pumpUntil([&] { return (*left)->BoundsPixels().Width == leftWidth - 120; }))
        << (*left)->BoundsPixels().Width << " of " << leftWidth;
    // The sizes are already right here; the extra time lets pending paint messages run before the
    // capture.
    pumpFor(300);

    EXPECT_TRUE(IsWindowVisible((*left)->Handle()));
    EXPECT_TRUE(IsWindowVisible((*right)->Handle()));
    const Capture shot(tw->window->Handle());
    HWND l = (*left)->Handle(), r = (*right)->Handle();
    const Size rs = (*right)->SizePixels();
    EXPECT_EQ(colorName(shot.at(l, 10, 100)), "blue");
    // The left pane is now leftWidth - 120 wide, so this point lies 10 pixels inside its new right
    // edge.
    EXPECT_EQ(colorName(shot.at(l, leftWidth - 130, 100)), "blue");
    // The right pane took over the strip where the left pane and the handle were.
    EXPECT_EQ(colorName(shot.at(r, 3, 100)), "red");
    // The right pane's left edge moved by 120, so column 120 is where the pane used to begin, and
    // column 3 lies in the newly gained strip.
    EXPECT_EQ(colorName(shot.at(r, 120, 100)), "red");
    EXPECT_EQ(colorName(shot.at(r, rs.Width - 3, rs.Height - 3)), "red");
    EXPECT_EQ(colorName(shot.at(handle->Handle(), 2, 100)), "face") << "the handle is back to normal";
}

TEST(Splitter, DisposedPaneLeavesNoHandleOrRecordBehind) {
    auto tw = newTestWindow(Horizontal, 600, 200);
    auto splitter = NewHSplitter(tw->client());
    ASSERT_TRUE(splitter);
    auto a = NewProgressBar(splitter->get());
    auto b = NewProgressBar(splitter->get());
    auto c = NewProgressBar(splitter->get());
    ASSERT_TRUE(a && b && c);
    WidgetList& children = (*splitter)->Children();
    ASSERT_EQ(children.Len(), 5);
    // The children are a, handle, b, handle, c, so index 1 is the handle in front of b. The raw
    // window handle is kept so that its destruction can be checked after the pane is gone.
    HWND handleBeforeB = children.At(1)->Handle();

    (*b)->Dispose();
    ASSERT_EQ(children.Len(), 3) << "pane, handle, pane";
    EXPECT_EQ(children.At(0), a->get());
    EXPECT_EQ(children.At(2), c->get());
    // The handle that stood between b and c survives and now separates a from c.
    EXPECT_NE(dynamic_cast<SplitterHandle*>(children.At(1)), nullptr);
    EXPECT_FALSE(IsWindow(handleBeforeB)) << "the handle in front of the pane went with it";
    // The layout keeps one record for each remaining pane and none for the handle.
    EXPECT_EQ((*splitter)->SplitterLayout()->hwnd2Item.size(), 2u);
    EXPECT_EQ((*b)->Parent(), nullptr);

    tw->window->Show();
    ASSERT_TRUE(waitForLayout(tw->window.get()));
    EXPECT_EQ((*a)->BoundsPixels().Width + 5 + (*c)->BoundsPixels().Width, 600);
}
