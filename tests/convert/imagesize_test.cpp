// Image sizes read from file headers, against what the files hold.

#include <gtest/gtest.h>

#include "convert/imagesize.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

TEST(ImageSize, HeadersOfEveryListedFormatGiveTheirSize) {
    TempDir dir;
    writeFile(dir / L"huge.png", grayPng(40000, 30000, 1));
    writeFile(dir / L"oriented.jpg", withExifOrientation(readFile(fixture(L"photo.jpg")), 6));
    writeFile(dir / L"short.png", readFile(fixture(L"photo.png")).substr(0, 20));
    struct Case {
        std::wstring path;
        std::optional<PixelSize> size;
    };
    const Case cases[] = {
        {fixture(L"photo.jpg"), PixelSize{64, 32}},
        {fixture(L"photo.png"), PixelSize{64, 32}},
        {fixture(L"photo.bmp"), PixelSize{64, 32}},
        {fixture(L"photo.webp"), PixelSize{64, 32}},  // lossy VP8
        {fixture(L"disc.webp"), PixelSize{64, 64}},   // with transparency
        {fixture(L"photo4x3.jpg"), PixelSize{128, 96}},
        {dir / L"huge.png", PixelSize{40000, 30000}},
        // The stored size: the tool turns it upright, which costs the same.
        {dir / L"oriented.jpg", PixelSize{64, 32}},
        {fixture(L"notimage.png"), std::nullopt},
        {dir / L"short.png", std::nullopt},
        {dir / L"missing.jpg", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(readImageSize(c.path), c.size) << win32::Narrow(c.path);
}

}  // namespace
