#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <regex>
#include <thread>

#include "base/paths.h"
#include "convert/outputargs.h"
#include "preview/previewmgr.h"
#include "uibuilder/kelvraui.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

// Members are initialised in the order they are declared, and that order matters: log and
// previewDir are built from dir, and pm from both. Destruction runs in reverse, so pm is gone
// before the folder it works in. The preview folder itself is only made in SetUp, after pm has
// been constructed.
class PreviewFakeTest : public ::testing::Test {
protected:
    void SetUp() override {
        makeDirAll(previewDir);
        makeDirAll(dir / L"a");
        makeDirAll(dir / L"b");
    }
    // Environment variables belong to the whole process, so a log path left set would still be
    // there for tests that run later.
    void TearDown() override { SetEnvironmentVariableW(L"FAKE_MAGICK_LOG", nullptr); }
    // Counts starts rather than finished runs, so a conversion still under way is already
    // included. The test that clears during a run depends on this.
    size_t toolRuns() {
        size_t n = 0;
        for (const auto& row : readFakeLog(log))
            if (row[0] == "start") ++n;
        return n;
    }
    TempDir dir;
    std::wstring log = dir / L"tool.log";
    std::wstring previewDir = dir / L"tirvo";
    PreviewMgr pm{useFakeMagick(log), previewDir};
};

TEST_F(PreviewFakeTest, SameSourceAndRotationReusesTheFile) {
    const std::wstring src = dir / L"a\\photo.JPG";
    const std::wstring first = pm.Get(src, 0);
    EXPECT_TRUE(fileExists(first));
    EXPECT_EQ(pm.Get(src, 0), first);
    EXPECT_EQ(toolRuns(), 1u);
    // Adding 1 skips the separator after the folder. What remains must be digits, eight lowercase
    // hex digits and the source's extension with its letter case kept, here .JPG.
    EXPECT_TRUE(std::regex_match(win32::Narrow(first.substr(previewDir.size() + 1)),
                                 std::regex(R"(tirvo_\d+_[0-9a-f]{8}\.JPG)")))
        << win32::Narrow(first);
}

TEST_F(PreviewFakeTest, NewRotationReplacesTheOldFile) {
    const std::wstring src = dir / L"a\\photo.jpg";
    const std::wstring zero = pm.Get(src, 0);
    const std::wstring right = pm.Get(src, 90);
    EXPECT_NE(right, zero);
    EXPECT_FALSE(fileExists(zero)) << "the earlier rotation's file is deleted";
    // Turning back to 0 cannot reuse the first file, which the 90 degree preview displaced. The
    // runs are therefore 0, 90 and 0 again, three in all, and one entry is left.
    const std::wstring back = pm.Get(src, 0);
    EXPECT_FALSE(fileExists(right));
    EXPECT_TRUE(fileExists(back));
    EXPECT_EQ(toolRuns(), 3u) << "only the latest rotation is remembered";
    ASSERT_EQ(pm.Entries().size(), 1u);
    EXPECT_EQ(pm.Entries()[0].Rotate, 0);
}

// The cache has to tell sources apart by their full path. If it went by file name alone, the
// second folder's photo would be shown as the first's or would delete its preview.
TEST_F(PreviewFakeTest, SameNameInTwoFoldersGetsTwoEntries) {
    const std::wstring a = pm.Get(dir / L"a\\photo.jpg", 0);
    const std::wstring b = pm.Get(dir / L"b\\photo.jpg", 0);
    EXPECT_NE(a, b);
    EXPECT_TRUE(fileExists(a));
    EXPECT_TRUE(fileExists(b));
    EXPECT_EQ(pm.Entries().size(), 2u);
}

TEST_F(PreviewFakeTest, ClearDeletesEveryFileAndForgetsThem) {
    const std::wstring a = pm.Get(dir / L"a\\photo.jpg", 0);
    const std::wstring b = pm.Get(dir / L"b\\photo.png", 180);
    pm.Clear();
    EXPECT_FALSE(fileExists(a));
    EXPECT_FALSE(fileExists(b));
    EXPECT_TRUE(pm.Entries().empty());
    pm.Get(dir / L"a\\photo.jpg", 0);
    // Two runs came before the clear and one after it. A count of 2 would mean that the cleared
    // entry had still been used.
    EXPECT_EQ(toolRuns(), 3u) << "a former source converts again";
}

TEST_F(PreviewFakeTest, AClearWhileAPreviewIsMadeReturnsAtOnceAndItsFileGoesWhenTheRunEnds) {
    // Keeps the tool busy for a second and a half, so that the clear falls inside the run and a
    // clear that waited would be far over the 100 ms allowed below.
    EnvironmentOverride slow(L"FAKE_MAGICK_SLEEP_MS", std::wstring(L"1500"));
    std::wstring made;
    std::thread maker([&] { made = pm.Get(dir / L"a\\big.jpg", 0); });
    // The run has begun once the stand-in has logged its start.
    for (int i = 0; i < 400 && toolRuns() == 0; ++i) Sleep(10);
    ASSERT_EQ(toolRuns(), 1u);
    const ULONGLONG before = GetTickCount64();
    pm.Clear();
    EXPECT_LT(GetTickCount64() - before, 100u) << "the reset does not wait for the tool";
    EXPECT_TRUE(pm.Entries().empty());
    // The other thread writes made without a lock, so it may be read only after the join. The join
    // also ensures that Get has returned before the folder is checked for leftovers.
    maker.join();
    EXPECT_FALSE(made.empty());
    EXPECT_FALSE(fileExists(made)) << "the abandoned preview is removed when its run ends";
    EXPECT_TRUE(listFiles(previewDir).empty());
}

TEST_F(PreviewFakeTest, ASourceBeyondThePathLimitReachesTheToolByAShortName) {
    // Each step adds 51 characters, a separator and fifty letters, until the folder alone has at
    // least 300. That is beyond the classic Windows limit of 260, while every single component
    // stays short enough to be valid.
    std::wstring deep = dir.path();
    while (deep.size() < 300) deep += L"\\" + std::wstring(50, L'p');
    ASSERT_TRUE(makeDirAll(deep));
    writeFile(deep + L"\\deep.jpg", "x");
    EXPECT_EQ(readFile(pm.Get(deep + L"\\deep.jpg", 0)), "fake");
    const std::vector<std::string> args = loggedArguments(log);
    // Without this check an empty log would let the loop below pass without comparing anything.
    EXPECT_FALSE(args.empty());
    // The limit counts UTF-16 units, so the logged bytes are widened before they are measured. It
    // is applied to every argument, the target as well as the source.
    for (const std::string& arg : args) EXPECT_LT(win32::Widen(arg).size(), 260u) << arg;
}

TEST(StalePreviews, OnlyOldFilesOfThePreviewNamingAreRemoved) {
    TempDir dir;
    const std::wstring previews[] = {L"tirvo_1689587000_3fa2b4c1.JPG", L"tirvo_1_0123abcd.png", L"tirvo_99_deadbeef"};
    // Most of these differ from the preview pattern in one detail: letters where the digits
    // belong, uppercase hex, seven hex digits instead of eight, or a second extension. They are
    // made just as old as the previews, so only their names can save them.
    const std::wstring others[] = {L"tirvo_out_0123456789abcdef.jpg", L"tirvo_x_3fa2b4c1.jpg", L"tirvo_12_3FA2B4C1.jpg",
                                   L"tirvo_12_3fa2b4c.jpg", L"magick_x64.exe", L"policy.xml", L"photo.jpg",
                                   L"tirvo_12_3fa2b4c1.a.b"};
    FILETIME old{};
    // The third field is the day of the week, not the day, so this is 1 January 2020 at midnight.
    // SystemTimeToFileTime ignores the weekday.
    SYSTEMTIME st{2020, 1, 3, 1, 0, 0, 0, 0};
    SystemTimeToFileTime(&st, &old);
    auto writeOld = [&](const std::wstring& name) {
        writeFile(dir / name, "x");
        HANDLE h = CreateFileW((dir / name).c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        // Only the last write time is set back; creation and access times are left alone. A file's
        // age must therefore be judged by its last write for the old ones to be removed.
        SetFileTime(h, nullptr, nullptr, &old);
        // The handle was opened without sharing, so while it stayed open the file could not be
        // deleted and the removal below would fail.
        CloseHandle(h);
    };
    for (const auto& name : previews) writeOld(name);
    for (const auto& name : others) writeOld(name);
    // Its name fits the pattern, but it has just been written and so is younger than the hour
    // allowed. Name and age must both match before a file is removed.
    writeFile(dir / L"tirvo_1700000000_00000000.jpg", "young: another copy's");

    removeStalePreviewFiles(dir.path(), std::chrono::hours(1));
    for (const auto& name : previews) EXPECT_FALSE(fileExists(dir / name)) << win32::Narrow(name);
    for (const auto& name : others) EXPECT_TRUE(fileExists(dir / name)) << win32::Narrow(name);
    EXPECT_TRUE(fileExists(dir / L"tirvo_1700000000_00000000.jpg"));
}

TEST_F(PreviewFakeTest, FailedPreviewKeepsReturningItsPath) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_NO_OUTPUT", L"1");
    const std::wstring src = dir / L"a\\photo.jpg";
    const std::wstring path = pm.Get(src, 0);
    EXPECT_FALSE(fileExists(path));
    // A failure is remembered like a success: the same path comes back and the tool is not started
    // again, so a source that cannot be converted does not cost a run on every request.
    EXPECT_EQ(pm.Get(src, 0), path);
    EXPECT_EQ(toolRuns(), 1u);
    // TearDown resets only the log variable, so this one has to be cleared here or later tests
    // would get no output either.
    SetEnvironmentVariableW(L"FAKE_MAGICK_NO_OUTPUT", nullptr);
}

TEST_F(PreviewFakeTest, ImagesClaimingFarMorePixelsThanTheirFilesCarryAreNeverGivenToTheTool) {
    // The claimed size is 20000 x 20000, or 400 million pixels, in a file with the data of a small
    // photo.
    writeFile(dir / L"a\\bomb.jpg", withClaimedJpegSize(readFile(fixture(L"photo.jpg")), 20000, 20000));
    writeFile(dir / L"a\\bomb.png", blackPng(20000, 20000));
    for (const wchar_t* name : {L"bomb.jpg", L"bomb.png"}) {
        EXPECT_FALSE(fileExists(pm.Get(dir / (std::wstring(L"a\\") + name), 0))) << win32::Narrow(name);
        // A value in the result means failure. Both ways in are tried because Convert can be
        // called without going through Get, and the run count below shows that each refused before
        // starting the tool.
        EXPECT_TRUE(pm.Convert(dir / (std::wstring(L"a\\") + name), dir / L"out.png", 0).has_value()) << win32::Narrow(name);
    }
    EXPECT_EQ(toolRuns(), 0u);
}

TEST_F(PreviewFakeTest, PreviewKeepsTheSourceExtension) {
    EXPECT_EQ(pathExtension(pm.Get(dir / L"a\\photo.final.jpg", 0)), L".jpg");
    // The only dot is in the folder name a.b, and it must not be taken for the start of an
    // extension.
    const std::wstring noExt = pm.Get(dir / L"a.b\\noext", 0);
    EXPECT_EQ(pathExtension(noExt), L"");
    EXPECT_TRUE(std::regex_match(win32::Narrow(noExt.substr(previewDir.size() + 1)),
                                 std::regex(R"(tirvo_\d+_[0-9a-f]{8})")));
}

TEST(PreviewArgs, AreFixedWidthAndQuality) {
    EXPECT_EQ(previewConvertArgs(L"S", L"D", 0),
              (std::vector<std::wstring>{L"S", L"-auto-orient", L"-resize", L"1024", L"-quality", L"75", L"D"}));
    // The turn comes after the resize, so 1024 is the width before turning. A 1024 x 512 preview
    // turned by a quarter ends up 512 x 1024, as the test with the real tool confirms.
    EXPECT_EQ(previewConvertArgs(L"S", L"D", -90),
              (std::vector<std::wstring>{L"S", L"-auto-orient", L"-resize", L"1024", L"-quality", L"75",
                                         L"-rotate", L"-90", L"D"}));
}

TEST(PreviewArgs, ALargeJpegIsDecodedAtTheScaleTheWidthNeeds) {
    TempDir dir;
    struct Case {
        std::uint16_t width, height;
        int orientation;
        const wchar_t* hint;  // none: decoded whole
    };
    // Orientation 6 lies on its side, so the upright width is the stored height, yet the hint
    // stays in stored order. For 8192 x 6144 it is a third of each side, rounded down: 2730 x
    // 2048, whose upright width of 2048 is just twice 1024. For 5120 x 2880 on its side, half
    // would leave 1440, so no hint is given.
    const Case cases[] = {
        {5120, 2880, 1, L"jpeg:size=2560x1440"},  // 2560 is at least twice 1024; 3/8, 1920, is not
        {8192, 6144, 1, L"jpeg:size=2730x2048"},  // 1/4 would leave only twice; 3/8 three times
        {12000, 9000, 1, L"jpeg:size=3000x2250"},
        {5120, 2880, 6, nullptr},  // upright 2880 wide: half of it is not twice 1024
        {8192, 6144, 6, L"jpeg:size=2730x2048"},
        {1600, 1200, 1, nullptr},
        {800, 600, 1, nullptr},  // enlarged
    };
    for (const Case& c : cases) {
        const std::wstring src = dir / (std::to_wstring(c.width) + L"o" + std::to_wstring(c.orientation) + L".jpg");
        const std::string header = jpegHeaderOnly(c.width, c.height);
        // A header is enough, as the arguments depend on the stated size and orientation and
        // nothing is decoded. Orientation 1 is written without an Exif tag, which also covers
        // files that have none.
        writeFile(src, c.orientation == 1 ? header : withExifOrientation(header, c.orientation));
        std::vector<std::wstring> want{src, L"-auto-orient", L"-resize", L"1024", L"-quality", L"75", L"D"};
        // ImageMagick applies a setting to images read after it, so the hint must stand before the
        // source to affect its decoding.
        if (c.hint) want.insert(want.begin(), {L"-define", c.hint});
        EXPECT_EQ(previewConvertArgs(src, L"D", 0), want) << c.width << " o" << c.orientation;
    }
}

TEST(PreviewReal, IsOneThousandTwentyFourWideAndTurned) {
    useRealMagick();
    PreviewMgr pm(testTool(), testWorkFolder());
    const std::wstring plain = pm.Get(fixture(L"photo.png"), 0);
    EXPECT_EQ(identify(plain), "PNG 1024 512");
    const std::wstring turned = pm.Get(fixture(L"photo.jpg"), 90);
    EXPECT_EQ(identify(turned), "JPEG 512 1024");
    PreviewMgr other(testTool(), testWorkFolder());
    EXPECT_EQ(other.Convert(L"C:\\no\\such.jpg", testWorkFolder() + L"\\never.jpg", 0),
              std::optional<std::wstring>(L"convert fail"));
    pm.Clear();
    EXPECT_FALSE(fileExists(plain));
    EXPECT_FALSE(fileExists(turned));
}

// The pixels of an image as the real tool reads them, as one hash.
std::string pixelSignature(const std::wstring& path) {
    // The %# signature covers the pixel data rather than the file's bytes, so two files written
    // separately can still be compared.
    return runCapture(testTool().exe, {L"identify", L"-format", L"%#", path});
}

TEST(PreviewReal, WithASizeLimitItShowsTheJobsOutputWithinTheLimit) {
    useRealMagick();
    TempDir dir;
    // Previews of this test's own, so that what is left can be seen.
    const std::wstring previewDir = dir / L"previews";
    ASSERT_TRUE(makeDirAll(previewDir));
    const std::wstring src = fixture(L"camera1.jpg");
    for (const OutputFormat format : {OutputFormat::Jpg, OutputFormat::Webp}) {
        SCOPED_TRACE(win32::Narrow(extensionOf(format)));
        OutputShape shape{.format = format, .mode = ResizeMode::Height, .height = 600, .quality = 100, .options = {}};
        // The limit: three quarters of what the output is without one.
        const std::wstring free = dir / (L"free" + extensionOf(format));
        ASSERT_TRUE(runImageTool(testTool(), outputConvertArgs(shape, src, free, 90, readImageHeader(src))).ok());
        // Multiplying before dividing keeps the fraction: 400000 bytes give 300000, then 292 KB.
        // An output under 1366 bytes would come to 0, which the next line rules out.
        shape.maxKB = static_cast<int>(*fileSizeOf(free) * 3 / 4 / 1024);
        ASSERT_GT(shape.maxKB, 0);

        PreviewMgr pm(testTool(), previewDir);
        const std::wstring preview = pm.Get(src, 90, false, shape);
        EXPECT_EQ(pathExtension(preview), L".png") << "shown without a further loss";
        // The height of 600 applies before the turn, so an 800 x 600 output becomes 600 wide and
        // 800 high. Being narrower than 1024, it is not enlarged.
        EXPECT_EQ(identify(preview), "PNG 600 800") << "the output's size, turned";

        // The job's output within the limit, shown the preview's way, has
        // the same pixels.
        const std::wstring out = dir / (L"out" + extensionOf(format));
        const std::vector<std::wstring> args = outputConvertArgs(shape, src, out, 90, readImageHeader(src));
        ASSERT_TRUE(runImageTool(testTool(), withSizeSearch(args, format, sizeLimitBytes(shape))).ok());
        EXPECT_LE(*fileSizeOf(out), sizeLimitBytes(shape));
        // Rebuilds what the preview should look like from a finished output. The turn is 0 because
        // the output has already been turned, and noEnlarge keeps its 600 pixels of width.
        auto shownAsPreview = [&](const std::wstring& output) {
            const std::wstring shown = output + L".png";
            EXPECT_TRUE(runImageTool(testTool(), widthConvertArgs(output, shown, 1024, 75, 0, readImageHeader(output),
                                                      {.noEnlarge = true}))
                            .ok());
            return pixelSignature(shown);
        };
        EXPECT_EQ(pixelSignature(preview), shownAsPreview(out));
        // If the limit left no visible trace, the match above would prove little. This shows that
        // the limited pixels really differ from the unlimited ones.
        EXPECT_NE(pixelSignature(preview), shownAsPreview(free)) << "the limit shows";

        // Without a limit, or for PNG, the preview is the usual one.
        EXPECT_EQ(pathExtension(pm.Get(src, 90, false, OutputShape{.format = format, .quality = 100, .options = {}})),
                  L".jpg");
        EXPECT_EQ(pathExtension(pm.Get(src, 90, false, OutputShape{.format = OutputFormat::Png, .maxKB = 1, .options = {}})),
                  L".jpg");
        // A limit no output can keep to: the job would place nothing, and
        // there is nothing to show.
        shape.maxKB = 1;
        EXPECT_FALSE(fileExists(pm.Get(src, 90, false, shape)));
        pm.Clear();
        EXPECT_EQ(listFiles(previewDir), std::vector<std::wstring>{}) << "nor the outputs made on the way";
    }
}

TEST(PreviewReal, SourcesTheImageLoaderCannotReadArePreviewedAsPng) {
    useRealMagick();
    PreviewMgr pm(testTool(), testWorkFolder());
    struct Case {
        const wchar_t* source;
        const wchar_t* ext;
        const char* identified;
    };
    // Only the WebP source changes format, to PNG; BMP and JPEG keep theirs. Loading each result
    // below checks the point of the rule, that the program's own image loader can open every
    // preview.
    const Case cases[] = {{L"photo.webp", L".png", "PNG 1024 512"},
                          {L"photo.bmp", L".bmp", "BMP 1024 512"},
                          {L"photo.jpg", L".jpg", "JPEG 1024 512"}};
    for (const Case& c : cases) {
        const std::wstring preview = pm.Get(fixture(c.source), 0);
        EXPECT_EQ(pathExtension(preview), c.ext) << win32::Narrow(c.source);
        EXPECT_EQ(identify(preview), c.identified);
        EXPECT_NE(LoadImageFile(preview), nullptr) << win32::Narrow(preview);
    }
    EXPECT_EQ(previewExtension(L"C:\\x\\a.WEBP"), L".png");
    EXPECT_EQ(previewExtension(L"C:\\x\\a.JPEG"), L".JPEG") << "letter case kept";
    pm.Clear();
}

TEST(PreviewReal, PoliciesOutsideTheToolsFolderChangeNothing) {
    // A bitmap named .jpg, which the program's policy refuses: no place a
    // user's own policy could be found in lifts that for a preview.
    useRealMagick();
    TempDir dir;
    writeFile(dir / L"bitmap.jpg", "P1\n4 4\n1 0 1 0\n0 1 0 1\n1 0 1 0\n0 1 0 1\n");
    for (const PolicyPlace& place : userPolicyPlaces()) {
        // The policy is planted anew on each pass, so every place is tried by itself and a failure
        // names the one that had an effect.
        const PlantedPolicy planted(place, dir / (L"elsewhere-" + win32::Widen(place.where)));
        PreviewMgr pm(testTool(), testWorkFolder());
        const std::wstring target = pm.MakeTargetPath(L".png");
        EXPECT_EQ(pm.Convert(dir / L"bitmap.jpg", target, 0), std::optional<std::wstring>(L"convert fail"))
            << place.where;
        EXPECT_FALSE(fileExists(target)) << place.where;
    }
}

}  // namespace
