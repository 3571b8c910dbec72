// Image sizes read from file headers, against what the files hold.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "convert/imagesize.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

// Checks what can be learned from an image file's header without decoding its pixels: size,
// format, Exif orientation and the file's length. Fixtures supply the ordinary files, and the
// tests build damaged or extreme ones in a TempDir by patching bytes at known offsets.
// readImageSize gives the size alone, while readImageHeader gives a header that can be passed on
// to claimsImplausibleSize, which weighs the claimed pixels against the file's bytes. Orientation
// has three outcomes that must stay apart: a value from 1 to 8, 1 when nothing turns the picture,
// and nullopt when the answer is in doubt.
TEST(ImageSize, HeadersOfEveryListedFormatGiveTheirSize) {
    TempDir dir;
    writeFile(dir / L"huge.png", grayPng(40000, 30000, 1));
    writeFile(dir / L"oriented.jpg", withExifOrientation(readFile(fixture(L"photo.jpg")), 6));
    // Twenty bytes hold the signature (8), the first chunk's length and type (8) and the width
    // (4), so the cut falls just before the height. Half a size must count as none.
    writeFile(dir / L"short.png", readFile(fixture(L"photo.png")).substr(0, 20));
    struct Case {
        std::wstring path;
        std::optional<PixelSize> size;
    };
    // Files that are no image, cut short or missing all end the same way, as nullopt.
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

TEST(ImageSize, HeadersTellTheFormatByContentAndAJpegsExifOrientation) {
    TempDir dir;
    const std::string jpeg = readFile(fixture(L"photo.jpg"));
    // A PNG under a .jpg name: the content must decide the format, not the extension.
    writeFile(dir / L"png.jpg", readFile(fixture(L"photo.png")));
    // An Exif block whose directory lies beyond its end, one with an
    // orientation out of range, and one that is not an Exif block at all.
    std::string farDirectory = withExifOrientation(jpeg, 6);
    // Counts past the start marker (2), the APP1 marker and length (4), "Exif" with its two zeros
    // (6) and the byte-order mark with the 42 (4). That is byte 16, the first of the directory's
    // offset, which now points at least 127 bytes in.
    farDirectory[2 + 4 + 6 + 4] = '\x7F';
    // Valid orientations run from 1 to 8, so 9 is the nearest value above them.
    std::string outOfRange = withExifOrientation(jpeg, 9);
    std::string notExif = withExifOrientation(jpeg, 6);
    // Byte 6 is the E of "Exif". The block is still an APP1 segment of the right length, so the
    // size stays readable, but the orientation becomes unknown instead of 1.
    notExif[2 + 4] = 'X';
    writeFile(dir / L"far.jpg", farDirectory);
    writeFile(dir / L"range.jpg", outOfRange);
    writeFile(dir / L"notexif.jpg", notExif);
    // Keeps the headers and only 20 bytes from the start-of-scan marker on: a file without its
    // picture data must still give its full header.
    writeFile(dir / L"cut.jpg", jpeg.substr(0, jpeg.find("\xFF\xDA") + 20));
    // The Exif block after the frame header, before the scan.
    const std::string header = jpegHeaderOnly(5120, 2880);
    // Made only to cut the finished Exif segment out of it: the segment sits right after the
    // two-byte start marker and is as long as the difference between the two sizes.
    const std::string late = withExifOrientation(header, 8);
    // The order is the header without its last two bytes, then the Exif segment, then those two
    // bytes. A reader that stopped at the frame header would have the size but miss orientation 8.
    writeFile(dir / L"late.jpg", header.substr(0, header.size() - 2) + late.substr(2, late.size() - header.size()) +
                                     header.substr(header.size() - 2));
    struct Case {
        std::wstring path;
        ImageFormat format;
        PixelSize size;
        std::optional<int> orientation;
    };
    // An orientation the tool may read otherwise than the reader is unknown.
    std::vector<Case> cases = {
        {fixture(L"photo.jpg"), ImageFormat::Jpeg, {64, 32}, 1},
        {fixture(L"photo.png"), ImageFormat::Png, {64, 32}, 1},
        {fixture(L"photo.bmp"), ImageFormat::Bmp, {64, 32}, 1},
        {fixture(L"photo.webp"), ImageFormat::WebP, {64, 32}, 1},
        {dir / L"png.jpg", ImageFormat::Png, {64, 32}, 1},
        {dir / L"far.jpg", ImageFormat::Jpeg, {64, 32}, std::nullopt},
        {dir / L"range.jpg", ImageFormat::Jpeg, {64, 32}, std::nullopt},
        {dir / L"notexif.jpg", ImageFormat::Jpeg, {64, 32}, std::nullopt},
        {dir / L"cut.jpg", ImageFormat::Jpeg, {64, 32}, 1},
        {dir / L"late.jpg", ImageFormat::Jpeg, {5120, 2880}, 8},
    };
    // All eight orientations are written in both byte orders, since the directory's offsets and
    // values have to be read in the order the block declares.
    for (int o = 1; o <= 8; ++o) {
        const std::wstring little = dir / (L"little" + std::to_wstring(o) + L".jpg");
        const std::wstring big = dir / (L"big" + std::to_wstring(o) + L".jpg");
        writeFile(little, withExifOrientation(jpeg, o));
        writeFile(big, withBigEndianExifOrientation(jpeg, o));
        cases.push_back({little, ImageFormat::Jpeg, {64, 32}, o});
        cases.push_back({big, ImageFormat::Jpeg, {64, 32}, o});
    }
    for (const Case& c : cases) {
        const std::optional<ImageHeader> got = readImageHeader(c.path);
        // Stops the test before the empty result would be dereferenced below.
        ASSERT_TRUE(got.has_value()) << win32::Narrow(c.path);
        EXPECT_EQ(got->format, c.format) << win32::Narrow(c.path);
        EXPECT_EQ(got->size, c.size) << win32::Narrow(c.path);
        EXPECT_EQ(got->orientation, c.orientation) << win32::Narrow(c.path);
    }
    EXPECT_FALSE(readImageHeader(fixture(L"notimage.png")).has_value());
}

TEST(ImageSize, AJpegsOrientationIsReadInEveryEncodingTheToolReadsAndUnknownWhenInDoubt) {
    TempDir dir;
    const std::string jpeg = jpegHeaderOnly(800, 200);
    // The length of 29 is given because the identifier ends in a zero byte, where a plain C string
    // would stop: 28 characters and the zero.
    const std::string xmp = std::string("http://ns.adobe.com/xap/1.0/\0", 29) +
                            "<x:xmpmeta><rdf:RDF><rdf:Description><tiff:Orientation>6</tiff:Orientation>"
                            "</rdf:Description></rdf:RDF></x:xmpmeta>";
    // Puts the new segment directly after the start marker, so it comes ahead of an Exif block
    // already in the file. The length is big-endian and counts its own two bytes: a payload of 300
    // gives 302, written as 01 2E.
    auto withApp1 = [](const std::string& to, const std::string& payload) {
        const size_t len = payload.size() + 2;
        return to.substr(0, 2) + "\xFF\xE1" + static_cast<char>(len >> 8) + static_cast<char>(len & 0xFF) + payload +
               to.substr(2);
    };
    // Each field is its tag, its type and its values. ifd0 describes the picture itself and ifd1
    // the thumbnail, so an orientation in ifd1 must never be taken for the picture's.
    struct Case {
        const char* what;
        std::vector<ExifField> ifd0, ifd1;
        std::optional<int> orientation;
    };
    // A field holds up to four bytes of values in place: two SHORTs fit, while three SHORTs or two
    // LONGs are stored elsewhere and reached by an offset. 0x10006 has 6 in its low 16 bits, so a
    // reader that cut it to a SHORT would wrongly report 6. Where only the thumbnail has an
    // orientation the answer is unknown, but with none in either directory it is 1.
    const Case cases[] = {
        {"SHORT", {{0x0112, 3, {6}}}, {}, 6},
        {"LONG", {{0x0112, 4, {6}}}, {}, 6},
        {"signed SHORT", {{0x0112, 8, {8}}}, {}, 8},
        {"signed LONG", {{0x0112, 9, {5}}}, {}, 5},
        {"two SHORTs", {{0x0112, 3, {6, 1}}}, {}, 6},
        {"three SHORTs, stored apart", {{0x0112, 3, {7, 1, 1}}}, {}, 7},
        {"two LONGs, stored apart", {{0x0112, 4, {3, 1}}}, {}, 3},
        {"in both directories", {{0x0112, 3, {6}}}, {{0x0112, 3, {1}}}, 6},
        {"none", {{0x0110, 2, {'X', 0}}}, {{0x0103, 3, {6}}}, 1},
        {"in the thumbnail's directory only", {}, {{0x0112, 3, {6}}}, std::nullopt},
        {"as text", {{0x0112, 2, {'6', 0}}}, {}, std::nullopt},
        {"as a BYTE", {{0x0112, 1, {6}}}, {}, std::nullopt},
        {"no value", {{0x0112, 3, {}}}, {}, std::nullopt},
        {"out of range", {{0x0112, 3, {0}}}, {}, std::nullopt},
        {"beyond a LONG's low half", {{0x0112, 4, {0x10006}}}, {}, std::nullopt},
        {"after a field the tool stops at", {{0x0100, 13, {1}}, {0x0112, 3, {6}}}, {}, std::nullopt},
    };
    // A SHORT fills the first two of the four value bytes in either byte order, so reading all
    // four as one number would go unnoticed in little-endian and fail in big-endian.
    for (const bool bigEndian : {false, true}) {
        for (const Case& c : cases) {
            const std::wstring path = dir / L"oriented.jpg";
            writeFile(path, withExifFields(jpeg, bigEndian, c.ifd0, c.ifd1));
            const std::optional<ImageHeader> got = readImageHeader(path);
            ASSERT_TRUE(got.has_value()) << c.what;
            EXPECT_EQ(got->size, (PixelSize{800, 200})) << c.what;
            EXPECT_EQ(got->orientation, c.orientation) << c.what << (bigEndian ? ", big-endian" : ", little-endian");
        }
    }
    // The XMP's orientation, which the tool takes when the Exif has none;
    // an Exif orientation wins over it.
    struct Block {
        const char* what;
        std::string bytes;
        std::optional<int> orientation;
    };
    // The XMP says 6, yet 6 is never expected: its presence without an Exif orientation only makes
    // the answer unknown. In the third row the XMP stands before the Exif block and the 3 is still
    // found, whereas the unrelated block in the last row leaves the orientation in doubt.
    const Block blocks[] = {
        {"XMP alone", withApp1(jpeg, xmp), std::nullopt},
        {"XMP beside an Exif block without one", withApp1(withExifFields(jpeg, false, {}), xmp), std::nullopt},
        {"XMP beside an Exif orientation", withApp1(withExifFields(jpeg, false, {{0x0112, 3, {3}}}), xmp), 3},
        {"another block before the Exif", withApp1(withExifFields(jpeg, false, {{0x0112, 3, {3}}}), "Other\0data"),
         std::nullopt},
    };
    for (const Block& b : blocks) {
        const std::wstring path = dir / L"block.jpg";
        writeFile(path, b.bytes);
        const std::optional<ImageHeader> got = readImageHeader(path);
        ASSERT_TRUE(got.has_value()) << b.what;
        EXPECT_EQ(got->orientation, b.orientation) << b.what;
    }
}

TEST(ImageSize, ABmpHeaderWithoutAPositiveWidthOrWithTheLowestHeightIsRefused) {
    TempDir dir;
    const std::string bmp = readFile(fixture(L"photo.bmp"));
    // Width and height lie at bytes 18 and 22 as little-endian 32-bit numbers. The cast to
    // unsigned keeps the bit pattern of negative values: -32 is 0xFFFFFFE0 and is written as E0 FF
    // FF FF.
    auto withSize = [&](std::int32_t width, std::int32_t height) {
        std::string b = bmp;
        for (int i = 0; i < 4; ++i) {
            b[18 + i] = static_cast<char>(static_cast<std::uint32_t>(width) >> (8 * i));
            b[22 + i] = static_cast<char>(static_cast<std::uint32_t>(height) >> (8 * i));
        }
        return b;
    };
    // The one height whose sign can't be turned: its positive value, 2147483648, doesn't fit in 32
    // signed bits.
    constexpr std::int32_t kLowest = std::numeric_limits<std::int32_t>::min();
    struct Case {
        std::int32_t width, height;
        std::optional<PixelSize> size;
    };
    // A negative height is legal in a BMP and only tells the order of the rows, so -32 gives 32. A
    // negative width has no such meaning and is refused, as is a zero on either side.
    const Case cases[] = {
        {64, 32, PixelSize{64, 32}},
        {64, -32, PixelSize{64, 32}},  // stored top row first
        {64, kLowest, std::nullopt},
        {kLowest, 32, std::nullopt},
        {-64, 32, std::nullopt},
        {0, 32, std::nullopt},
        {64, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::wstring path = dir / L"sized.bmp";
        writeFile(path, withSize(c.width, c.height));
        EXPECT_EQ(readImageSize(path), c.size) << c.width << " x " << c.height;
    }
}

TEST(ImageSize, AClaimFarBeyondWhatTheFileCouldCarryIsTold) {
    // Beyond the pixels any file is allowed, a claim needs a byte for every
    // so many pixels: photos need a byte for every few, flat drawings for
    // every hundred or so; only a file that leaves out most of the picture,
    // or a picture of one colour, goes far beyond.
    constexpr std::uint64_t kMB = 1000 * 1000;
    struct Case {
        const char* what;
        ImageFormat format;
        PixelSize size;
        std::uint64_t bytes;
        bool implausible;
    };
    // The rows sit on both sides of two limits. Up to 64,000,000 pixels any file length is
    // accepted, as with 8000 x 8000 in 100 bytes. Above that a file needs a byte for every 256
    // pixels: 16000 x 16000 is 256,000,000 pixels and needs 1,000,000 bytes, so 999,999 is too
    // few. For 20000 x 20000 the least is 1,562,500, which the black PNG of 1,163,000 bytes
    // misses.
    const Case cases[] = {
        {"a 161-byte JPEG of 20000 x 20000", ImageFormat::Jpeg, {20000, 20000}, 161, true},
        {"a 300-megapixel panorama of 50 MB", ImageFormat::Jpeg, {30000, 10000}, 50 * kMB, false},
        {"a flat JPEG of 20000 x 20000 at 256 pixels a byte", ImageFormat::Jpeg, {20000, 20000}, 1'562'500, false},
        {"a black PNG of 20000 x 20000 deflated to 1.16 MB", ImageFormat::Png, {20000, 20000}, 1'163'000, true},
        {"a map PNG of 20000 x 20000 at 30 pixels a byte", ImageFormat::Png, {20000, 20000}, 13'333'334, false},
        {"a PNG at exactly 256 pixels a byte", ImageFormat::Png, {16000, 16000}, 1'000'000, false},
        {"a PNG a byte short of it", ImageFormat::Png, {16000, 16000}, 999'999, true},
        {"a 64-megapixel PNG of a few bytes", ImageFormat::Png, {8000, 8000}, 100, false},
        {"a PNG a pixel beyond that", ImageFormat::Png, {64'000'001, 1}, 100, true},
        {"a WebP of 16383 x 16383 in 1 kB", ImageFormat::WebP, {16383, 16383}, 1000, true},
        {"a lossless WebP drawing of 16383 x 16383 in 2 MB", ImageFormat::WebP, {16383, 16383}, 2 * kMB, false},
        {"a BMP of 20000 x 20000 in 100 bytes", ImageFormat::Bmp, {20000, 20000}, 100, true},
        {"a 1-bit BMP of 20000 x 20000 stored whole", ImageFormat::Bmp, {20000, 20000}, 50 * kMB, false},
    };
    for (const Case& c : cases) {
        // The header is filled in by hand, so limits can be met to the byte without writing files
        // of many megabytes.
        ImageHeader header{c.format, c.size, 1};
        header.fileBytes = c.bytes;
        EXPECT_EQ(claimsImplausibleSize(header), c.implausible) << c.what;
    }
}

TEST(ImageSize, TheHeaderTellsTheFilesSizeSoThatCraftedClaimsAreTold) {
    TempDir dir;
    // Only the claimed size changes; the picture data is still that of the small photo, far below
    // the 1,562,500 bytes that 400 million pixels need.
    writeFile(dir / L"bomb.jpg", withClaimedJpegSize(readFile(fixture(L"photo.jpg")), 20000, 20000));
    writeFile(dir / L"bomb.png", blackPng(20000, 20000));
    // Compresses as well as the larger one, but its 12 million pixels are under the 64 million
    // that any file may claim.
    writeFile(dir / L"flat.png", blackPng(4000, 3000));
    struct Case {
        std::wstring path;
        PixelSize size;
        bool implausible;
    };
    const Case cases[] = {
        {dir / L"bomb.jpg", {20000, 20000}, true},
        {dir / L"bomb.png", {20000, 20000}, true},
        {dir / L"flat.png", {4000, 3000}, false},  // flat, but few enough pixels
        {fixture(L"photo.jpg"), {64, 32}, false},
    };
    for (const Case& c : cases) {
        const std::optional<ImageHeader> header = readImageHeader(c.path);
        ASSERT_TRUE(header.has_value()) << win32::Narrow(c.path);
        EXPECT_EQ(header->size, c.size) << win32::Narrow(c.path);
        // claimsImplausibleSize relies on this number, so it has to be the real length of the file
        // on disk.
        EXPECT_EQ(header->fileBytes, fileSize(c.path)) << win32::Narrow(c.path);
        EXPECT_EQ(claimsImplausibleSize(*header), c.implausible) << win32::Narrow(c.path);
    }
    // Guards the test's own file: it must stay well under 1,562,500 bytes, or the case above would
    // no longer show a claim beyond the limit.
    EXPECT_LT(fileSize(dir / L"bomb.png"), 1'200'000u);
}

}  // namespace
