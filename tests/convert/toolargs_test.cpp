/*
 * Compares the argument lists built for the image tool, element by element, with lists written out
 * by hand, so a changed order or an extra argument fails too. The expected order is the source,
 * the upright turn, the removal of metadata, the resize, the quality, the rotation, the white
 * background and the output. The first three tests use paths as mere text, while the last writes
 * its sources, because the width and height builders read size and orientation from a JPEG's
 * header to put a decoding hint in front.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/paths.h"
#include "convert/toolargs.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;
using Args = std::vector<std::wstring>;

TEST(ToolArguments, FollowTheFixedListsAndOmitRotationZero) {
    // No test writes these files. A .jpg source that can't be read gets no decoding hint, which is
    // why the width and height lists here start with the source.
    const std::wstring S = L"C:\\in.jpg", D = L"C:\\out.png";
    struct Case {
        Args got, want;
    };
    // A width is passed as "800" and a height as "x600", leaving the tool to derive the other
    // side. Angles go through as given, negative ones included, and only 0 drops the pair.
    const Case cases[] = {
        {qualityConvertArgs(S, D, 75, 0), {S, L"-auto-orient", L"-quality", L"75", D}},
        {qualityConvertArgs(S, D, 90, -90), {S, L"-auto-orient", L"-quality", L"90", L"-rotate", L"-90", D}},
        {widthConvertArgs(S, D, 800, 75, 0), {S, L"-auto-orient", L"-resize", L"800", L"-quality", L"75", D}},
        {widthConvertArgs(S, D, 800, 75, 270),
         {S, L"-auto-orient", L"-resize", L"800", L"-quality", L"75", L"-rotate", L"270", D}},
        {heightConvertArgs(S, D, 600, 50, 0), {S, L"-auto-orient", L"-resize", L"x600", L"-quality", L"50", D}},
        {heightConvertArgs(S, D, 600, 50, -180),
         {S, L"-auto-orient", L"-resize", L"x600", L"-quality", L"50", L"-rotate", L"-180", D}},
        {qualityConvertArgs(S, L"C:\\out.webp", 75, 0), {S, L"-auto-orient", L"-quality", L"75", L"C:\\out.webp"}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(ToolArguments, TheOutputOptionsLimitTheResizeAndLeaveTheMetadataOutAfterTheTurn) {
    const std::wstring S = L"C:\\in.png", D = L"C:\\out.png";
    // Removes every profile but the colour profile, and the comment. It follows -auto-orient
    // because the orientation is part of what it removes: taken out earlier, the picture would
    // stay unturned.
    const Args strip{L"+profile", L"!icc,*", L"+set", L"comment"};
    auto after = [&](Args head, const Args& tail) {
        head.insert(head.end(), tail.begin(), tail.end());
        return head;
    };
    // The last one is filled by position, noEnlarge first; both fields are bool, so a swapped
    // order would compile unnoticed.
    const OutputOptions noEnlarge{.noEnlarge = true}, stripped{.stripMetadata = true}, both{true, true};
    struct Case {
        Args got, want;
    };
    // The ">" after a size makes the tool shrink only. The std::nullopt stands where the stored
    // size goes and has to be given to reach the options behind it.
    const Case cases[] = {
        {widthConvertArgs(S, D, 800, 75, 0, std::nullopt, noEnlarge),
         {S, L"-auto-orient", L"-resize", L"800>", L"-quality", L"75", D}},
        {heightConvertArgs(S, D, 600, 50, 90, std::nullopt, noEnlarge),
         {S, L"-auto-orient", L"-resize", L"x600>", L"-quality", L"50", L"-rotate", L"90", D}},
        // Nothing to enlarge without a resize.
        {qualityConvertArgs(S, D, 75, 0, noEnlarge), {S, L"-auto-orient", L"-quality", L"75", D}},
        {qualityConvertArgs(S, D, 75, 0, stripped), after(after({S, L"-auto-orient"}, strip), {L"-quality", L"75", D})},
        {widthConvertArgs(S, D, 800, 75, -90, std::nullopt, both),
         after(after({S, L"-auto-orient"}, strip), {L"-resize", L"800>", L"-quality", L"75", L"-rotate", L"-90", D})},
        {heightConvertArgs(S, D, 600, 75, 0, std::nullopt, stripped),
         after(after({S, L"-auto-orient"}, strip), {L"-resize", L"x600", L"-quality", L"75", D})},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

// JPEG has no transparency, so see-through parts are laid on white. The extension decides, in any
// case of letters, and the four arguments come last before the output, after a rotation too.
TEST(ToolArguments, JpegOutputsGetAWhiteBackground) {
    const std::wstring S = L"C:\\in.png";
    const Args white{L"-background", L"white", L"-alpha", L"remove"};
    auto with = [&](Args head, const std::wstring& dst) {
        head.insert(head.end(), white.begin(), white.end());
        head.push_back(dst);
        return head;
    };
    EXPECT_EQ(qualityConvertArgs(S, L"C:\\o.jpg", 75, 0), with({S, L"-auto-orient", L"-quality", L"75"}, L"C:\\o.jpg"));
    EXPECT_EQ(widthConvertArgs(S, L"C:\\o.JPEG", 800, 75, 90),
              with({S, L"-auto-orient", L"-resize", L"800", L"-quality", L"75", L"-rotate", L"90"}, L"C:\\o.JPEG"));
    EXPECT_EQ(heightConvertArgs(S, L"C:\\o.Jpg", 600, 50, 0),
              with({S, L"-auto-orient", L"-resize", L"x600", L"-quality", L"50"}, L"C:\\o.Jpg"));
}

TEST(ToolArguments, AJpegMadeSmallerIsDecodedAtTheScaleTheOutputNeeds) {
    TempDir dir;
    struct Case {
        std::uint16_t width, height;  // as stored
        int orientation;
        const char* kind;  // width, height
        int size;
        const wchar_t* hint;  // none: decoded whole
    };
    // Hints keep the stored order of width and height even for turned pictures. Orientation 8 at
    // width 640: upright the picture is 2880 wide, 3/8 gives 1080 or 1.69 times the output, half
    // gives 1440 or 2.25 times, so half is taken and written as 2560x1440. Exactly twice is enough
    // for half, but not for 1/4. For 3/8 the hint is a third of the stored size, rounded down:
    // 5120 / 3 is 1706.
    const Case cases[] = {
        {5120, 2880, 1, "width", 1280, L"jpeg:size=2560x1440"},
        {5120, 2880, 1, "width", 1024, L"jpeg:size=2560x1440"},  // 1/4 would leave only 1.25 times
        {5120, 2880, 1, "width", 400, L"jpeg:size=1280x720"},
        {5120, 2880, 1, "width", 256, L"jpeg:size=640x360"},
        {5120, 2880, 1, "height", 720, L"jpeg:size=2560x1440"},
        {5120, 2880, 1, "height", 288, L"jpeg:size=1280x720"},
        {5120, 2880, 1, "height", 360, L"jpeg:size=1706x960"},  // 1/4 would leave only twice; 3/8 three times
        {5120, 2880, 1, "width", 800, L"jpeg:size=1706x960"},   // 3/8: 1920, 2.4 times
        {5120, 2880, 1, "width", 1000, L"jpeg:size=2560x1440"},  // 3/8 would leave 1.92 times
        // Turned a quarter: 2880 wide upright, so at width 1280 half of it is
        // not twice the output; at height 1280 it is.
        {5120, 2880, 6, "width", 1280, nullptr},
        {5120, 2880, 6, "height", 1280, L"jpeg:size=2560x1440"},
        {5120, 2880, 8, "width", 640, L"jpeg:size=2560x1440"},
        {5120, 2880, 3, "width", 1280, L"jpeg:size=2560x1440"},
        // Half would leave exactly the output, not twice it.
        {1600, 1200, 1, "width", 800, nullptr},
        // Not made smaller.
        {5120, 2880, 1, "width", 5120, nullptr},
        {5120, 2880, 1, "width", 8000, nullptr},
        {5120, 2880, 1, "height", 2880, nullptr},
        {5120, 2880, 6, "height", 5120, nullptr},
        // Only a scale that gives the stored size in whole pixels: 1601 x
        // 1201 has none, 1602 x 1202 only 1/2 (3/8 would do for 300),
        // 5120 x 2884 1/4 and 1/2, not 1/8 or 3/8.
        {1601, 1201, 1, "width", 400, nullptr},
        {1602, 1202, 1, "width", 400, L"jpeg:size=801x601"},
        {1602, 1202, 1, "width", 300, L"jpeg:size=801x601"},
        {5120, 2884, 1, "height", 360, L"jpeg:size=2560x1442"},
        {5120, 2884, 1, "width", 256, L"jpeg:size=1280x721"},
    };
    for (const Case& c : cases) {
        const std::wstring src = dir / (L"in" + std::to_wstring(c.width) + L"x" + std::to_wstring(c.height) + L"o" +
                                        std::to_wstring(c.orientation) + L".jpg");
        const std::string header = jpegHeaderOnly(c.width, c.height);
        // Orientation 1 is written without an Exif tag, so these cases also show that a JPEG
        // without one counts as upright.
        writeFile(src, c.orientation == 1 ? header : withExifOrientation(header, c.orientation));
        const std::wstring D = L"C:\\out.png";
        const Args got = std::string(c.kind) == "width" ? widthConvertArgs(src, D, c.size, 75, 90)
                                                        : heightConvertArgs(src, D, c.size, 75, 90);
        const std::wstring geometry = (std::string(c.kind) == "width" ? L"" : L"x") + std::to_wstring(c.size);
        Args want{src, L"-auto-orient", L"-resize", geometry, L"-quality", L"75", L"-rotate", L"90", D};
        // The setting must stand before the source, since the tool applies it only to files it
        // reads afterwards.
        if (c.hint) want.insert(want.begin(), {L"-define", c.hint});
        EXPECT_EQ(got, want) << c.width << "x" << c.height << " o" << c.orientation << " " << c.kind << " " << c.size;
        // Asked to decode whole, as the tool does by itself.
        const Args whole = std::string(c.kind) == "width"
                               ? widthConvertArgs(src, D, c.size, 75, 90, std::nullopt)
                               : heightConvertArgs(src, D, c.size, 75, 90, std::nullopt);
        // The last nine arguments are the list without the -define pair, whether or not a hint was
        // put in front.
        EXPECT_EQ(whole, Args(want.end() - 9, want.end()));
    }
    // Not a JPEG whatever its name, or no header: decoded whole; a quality
    // conversion never resizes.
    writeFile(dir / L"png.jpg", grayPng(5120, 2880, 1));
    // With a hint the first argument would be -define, so the source in front means none was
    // given. A JPEG of 5120x2880 at this width would get one, as the first case above shows.
    for (const std::wstring& src : {dir / L"png.jpg", dir / L"missing.jpg"})
        EXPECT_EQ(widthConvertArgs(src, L"C:\\o.png", 1280, 75, 0).front(), src);
    writeFile(dir / L"big.jpg", jpegHeaderOnly(5120, 2880));
    EXPECT_EQ(qualityConvertArgs(dir / L"big.jpg", L"C:\\o.png", 75, 0).front(), dir / L"big.jpg");
}

}  // namespace
