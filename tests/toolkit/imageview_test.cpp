// The image view's drawing, checked from the pixels of a real paint, and
// image loading through GDI+.

#include <gtest/gtest.h>

#include <type_traits>

#include "support/testsupport.h"
#include "support/windowsupport.h"
#include "toolkit/draw/dc.h"
#include "toolkit/widgets/imageview.h"
#include "toolkit/layout/layout.h"
#include "win32/text.h"

using namespace testing_support;

namespace {

// Paints the widget through WM_PRINTCLIENT into a white 32-bit bitmap and
// returns the bounding box of the red pixels; whitePixels counts the rest
// that stayed white.
Rect paintedRedBounds(WidgetBase* view, int* whitePixels = nullptr) {
    const Rect client = view->ClientBoundsPixels();
    BITMAPINFO bi{};
    // The negative height makes the bitmap top-down, so row 0 is the top row and px[y * Width + x]
    // finds a pixel directly. Rows of 32-bit pixels need no padding.
    bi.bmiHeader = {sizeof(BITMAPINFOHEADER), client.Width, -client.Height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* bits = nullptr;
    MemoryDC dc(nullptr);
    UniqueGdiObject<HBITMAP> dib(CreateDIBSection(dc.get(), &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
    // Locals are destroyed in reverse order, so the selection ends before the bitmap is deleted,
    // and the bitmap goes before its DC. Keep the three declarations in this order.
    ScopedSelect selected(dc.get(), dib.get());
    if (!selected) return {};
    RECT all{0, 0, client.Width, client.Height};
    FillRect(dc.get(), &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SendMessageW(view->Handle(), WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc.get()), PRF_CLIENT);
    // GDI may batch drawing calls, so they must be flushed before the pixels are read straight
    // from memory.
    GdiFlush();
    const auto* px = static_cast<const std::uint32_t*>(bits);
    // The limits start inverted, so the first red pixel sets all four. A maxX still at -1 after
    // the loops means that no red was found.
    int minX = INT_MAX, minY = INT_MAX, maxX = -1, maxY = -1;
    for (int y = 0; y < client.Height; ++y)
        for (int x = 0; x < client.Width; ++x) {
            const std::uint32_t p = px[y * client.Width + x];
            // A 32-bit BI_RGB pixel reads as 0x00RRGGBB. The top byte carries no colour, so the
            // test for white below masks it out.
            const int r = (p >> 16) & 0xFF, g = (p >> 8) & 0xFF, b = p & 0xFF;
            // The thresholds accept slightly altered reds but not blended edges: a pixel of (255,
            // 128, 128) counts neither as red nor as white.
            if (r > 200 && g < 60 && b < 60) {
                minX = std::min(minX, x);
                minY = std::min(minY, y);
                maxX = std::max(maxX, x);
                maxY = std::max(maxY, y);
            } else if (whitePixels && (p & 0xFFFFFF) == 0xFFFFFF) {
                ++*whitePixels;
            }
        }
    if (maxX < 0) return {};
    // The maxima are inclusive, hence the + 1: red in columns 50 to 349 gives a width of 300.
    return {minX, minY, maxX - minX + 1, maxY - minY + 1};
}

// One row of the table: the mode and image to draw, and where the red must land in a client area
// of 400 by 300 pixels.
struct DrawCase {
    const char* name;
    ImageViewMode mode;
    const wchar_t* file;
    Rect expected;
};

// GoogleTest prints a parameter through this operator, so a failure shows the case's name instead
// of its raw bytes.
std::ostream& operator<<(std::ostream& os, const DrawCase& c) { return os << c.name; }

// Fitting uses the smaller of the two ratios and centres the result. For 800x400 that is
// min(400/800, 300/400) = 0.5, giving 400x200 at y = (300 - 200) / 2 = 50. For 100x100 it is
// min(4, 3) = 3, giving 300x300 at x = 50.
const DrawCase drawCases[] = {
    {"ScaleToFitShrinksALargeImage", ImageViewModeScaleToFit, L"red800x400.png", {0, 50, 400, 200}},
    {"ScaleToFitEnlargesASmallImage", ImageViewModeScaleToFit, L"red100x100.png", {50, 0, 300, 300}},
    {"ShrinkToFitLeavesASmallImage", ImageViewModeShrinkToFit, L"red100x100.png", {150, 100, 100, 100}},
    {"FillStretchesToTheWholeArea", ImageViewModeFill, L"red100x100.png", {0, 0, 400, 300}},
    {"NaturalCenteredKeepsTheSize", ImageViewModeNaturalCentered, L"red100x100.png", {150, 100, 100, 100}},
    {"NaturalAtTheTopLeft", ImageViewModeNatural, L"red100x100.png", {0, 0, 100, 100}},
};

class ImageViewDrawing : public testing::TestWithParam<DrawCase> {};

}  // namespace

TEST_P(ImageViewDrawing, DrawsIntoTheDestinationOfItsMode) {
    const DrawCase& c = GetParam();
    auto tw = newTestWindow(Vertical, 400, 300);
    auto view = NewImageView(tw->client());
    ASSERT_TRUE(view);
    // The window is never shown, so the view gets its size by hand; the expected rectangles hold
    // only for exactly 400 by 300.
    SetWindowPos((*view)->Handle(), nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    auto image = NewImageFromFileForDPI(fixture(c.file), 96);
    ASSERT_TRUE(image) << win32::Narrow(image.error().Message());
    (*view)->SetMode(c.mode);
    // The setter returns an optional error, so false means success.
    ASSERT_FALSE((*view)->SetImage(*image));
    EXPECT_EQ(paintedRedBounds(view->get()), c.expected);
    (*image)->Dispose();
}

// The case name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Modes, ImageViewDrawing, testing::ValuesIn(drawCases),
                         [](const testing::TestParamInfo<DrawCase>& info) { return info.param.name; });

TEST(ImageView, DisposedImageIsNeverDrawn) {
    auto tw = newTestWindow(Vertical, 400, 300);
    auto view = NewImageView(tw->client());
    ASSERT_TRUE(view);
    SetWindowPos((*view)->Handle(), nullptr, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    auto image = NewBitmapFromFileForDPI(fixture(L"red100x100.png"), 96);
    ASSERT_TRUE(image);
    (*view)->SetMode(ImageViewModeScaleToFit);
    // The image is set while still alive and disposed afterwards, so the paint meets a view that
    // was given a valid image.
    ASSERT_FALSE((*view)->SetImage(*image));
    (*image)->Dispose();
    (*image)->Dispose();  // twice is harmless
    EXPECT_EQ(paintedRedBounds(view->get()), (Rect{}));
}

TEST(ImageView, SettingTheSameImageAgainPublishesNothing) {
    auto tw = newTestWindow(Vertical, 400, 300);
    auto view = NewImageView(tw->client());
    auto image = NewBitmapFromFileForDPI(fixture(L"red100x100.png"), 96);
    ASSERT_TRUE(view && image);
    // The count goes to 1 for the first image, stays there for the same image again, and reaches 2
    // when null replaces it.
    int changes = 0;
    (*view)->ImageChanged().Attach([&] { ++changes; });
    ASSERT_FALSE((*view)->SetImage(*image));
    ASSERT_FALSE((*view)->SetImage(*image));
    EXPECT_EQ(changes, 1);
    ASSERT_FALSE((*view)->SetImage(nullptr));
    EXPECT_EQ(changes, 2);
}

TEST(Images, AFileThatIsNoImageNamesTheStatusAndThePath) {
    const std::wstring path = fixture(L"notimage.png");
    auto image = NewImageFromFileForDPI(path, 96);
    ASSERT_FALSE(image);
    const std::wstring& msg = image.error().Message();
    // Searching backwards from position 0 can match only at the start, so this is a test for a
    // prefix.
    EXPECT_EQ(msg.rfind(L"GdipCreateBitmapFromFile failed with status '", 0), 0u) << win32::Narrow(msg);
    EXPECT_NE(msg.find(L"' for file '" + path + L"'"), std::wstring::npos) << win32::Narrow(msg);
    EXPECT_EQ(msg.find(L"'Ok'"), std::wstring::npos);
}

TEST(Images, IcoInCapitalsLoadsAsABitmap) {
    auto image = NewImageFromFileForDPI(fixture(L"RED.ICO"), 96);
    ASSERT_TRUE(image) << win32::Narrow(image.error().Message());
    // The pointer form of dynamic_cast gives null for another type, so these checks pin the
    // concrete class: RED.ICO becomes a Bitmap, while tirvo.ico below becomes an Icon.
    EXPECT_NE(dynamic_cast<Bitmap*>(image->get()), nullptr);
    EXPECT_EQ((*image)->Size(), (Size{16, 16}));
    auto icon = NewImageFromFileForDPI(fixture(L"tirvo.ico"), 96);
    ASSERT_TRUE(icon);
    EXPECT_NE(dynamic_cast<Icon*>(icon->get()), nullptr);
}

TEST(CustomWidgets, BufferedPaintShowsThePaintOverWhatWasThere) {
    auto tw = newTestWindow(Vertical, 200, 100);
    auto widget = std::make_shared<CustomWidget>();
    ASSERT_FALSE(initCustomWidget(widget.get(), tw->client(), 0, [](HDC dc, RECT) -> MaybeError {
        UniqueGdiObject<HBRUSH> red(CreateSolidBrush(RGB(255, 0, 0)));
        // The right and bottom edges of a RECT are exclusive, so this fills 20 by 20 pixels
        // starting at (10, 5).
        const RECT square{10, 5, 30, 25};
        FillRect(dc, &square, red.get());
        return std::nullopt;
    }));
    widget->paintMode = PaintBuffered;
    SetWindowPos(widget->Handle(), nullptr, 0, 0, 60, 40, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    int white = 0;
    EXPECT_EQ(paintedRedBounds(widget.get(), &white), (Rect{10, 5, 20, 20}));
    // That is 2400 - 400 = 2000 pixels. They stay white only if the buffer takes over the white
    // target before the painter runs.
    EXPECT_EQ(white, 60 * 40 - 20 * 20) << "the buffer starts as a copy of the target";
    EXPECT_FALSE(widget->lastPaintError);
}

// Images own their GDI handles: they move, they are never copied.
static_assert(!std::is_copy_constructible_v<Bitmap> && !std::is_copy_assignable_v<Bitmap>);
static_assert(!std::is_copy_constructible_v<Icon> && !std::is_copy_assignable_v<Icon>);
// Moves that cannot throw leave no state in which a handover stops halfway.
static_assert(std::is_nothrow_move_constructible_v<Bitmap> && std::is_nothrow_move_assignable_v<Bitmap>);
static_assert(std::is_nothrow_move_constructible_v<Icon> && std::is_nothrow_move_assignable_v<Icon>);

TEST(Images, MovingABitmapOrIconHandsOverItsHandles) {
    auto image = NewBitmapFromFileForDPI(fixture(L"red100x100.png"), 96);
    ASSERT_TRUE(image);
    // The raw handle is kept before the move, because the source's own field is null afterwards.
    const HBITMAP handle = (*image)->hBmp;
    Bitmap moved = std::move(**image);
    EXPECT_EQ((*image)->hBmp, nullptr);
    EXPECT_EQ((*image)->Size(), (Size{}));
    EXPECT_EQ(moved.hBmp, handle);
    EXPECT_EQ(moved.Size(), (Size{100, 100}));
    BITMAP info{};
    // GetObjectW returns 0 for a handle that no longer exists, so any other result shows that the
    // bitmap is alive.
    EXPECT_NE(GetObjectW(handle, sizeof(info), &info), 0) << "the moved-from bitmap must not delete the handle";

    auto icon = Icon::NewIconFromFileWithSize(fixture(L"tirvo.ico"), {});
    ASSERT_TRUE(icon);
    const HICON icon96 = (*icon)->dpi2hIcon.at(96);
    Icon target;
    // This goes through move assignment into an existing object, where the bitmap above went
    // through move construction.
    target = std::move(**icon);
    EXPECT_TRUE((*icon)->dpi2hIcon.empty());
    EXPECT_EQ(target.dpi2hIcon.at(96), icon96);
    ICONINFO ii{};
    ASSERT_TRUE(GetIconInfo(icon96, &ii)) << "the moved-from icon must not destroy the handle";
    // GetIconInfo creates new copies of both bitmaps, and the caller has to delete them.
    DeleteObject(ii.hbmColor);
    DeleteObject(ii.hbmMask);
}

TEST(Images, BitmapSizeFollowsItsDPI) {
    auto image = NewBitmapFromFileForDPI(fixture(L"red800x400.png"), 192);
    ASSERT_TRUE(image);
    EXPECT_EQ((*image)->size, (Size{800, 400}));
    // The field holds pixels, the method units of 1/96 inch: 800 * 96 / 192 = 400 and 400 * 96 /
    // 192 = 200.
    EXPECT_EQ((*image)->Size(), (Size{400, 200}));
    EXPECT_EQ(gdiplusStatusName(13), L"UnknownImageFormat");
    EXPECT_EQ(gdiplusStatusName(22), L"Unknown Status Value");
}
