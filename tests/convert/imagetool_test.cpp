#include <windows.h>

#include <gtest/gtest.h>

#include "base/paths.h"
#include "convert/imagetool.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;
using Args = std::vector<std::wstring>;

TEST(ToolArguments, FollowTheFixedListsAndOmitRotationZero) {
    const std::wstring S = L"C:\\in.jpg", D = L"C:\\out.png";
    struct Case {
        Args got, want;
    };
    const Case cases[] = {
        {qualityConvertArgs(S, D, 75, 0), {S, L"-auto-orient", L"-quality", L"75", D}},
        {qualityConvertArgs(S, D, 90, -90), {S, L"-auto-orient", L"-quality", L"90", L"-rotate", L"-90", D}},
        {widthConvertArgs(S, D, 800, 75, 0), {S, L"-auto-orient", L"-resize", L"800", L"-quality", L"75", D}},
        {widthConvertArgs(S, D, 800, 75, 270),
         {S, L"-auto-orient", L"-resize", L"800", L"-quality", L"75", L"-rotate", L"270", D}},
        {heightConvertArgs(S, D, 600, 50, 0), {S, L"-auto-orient", L"-resize", L"x600", L"-quality", L"50", D}},
        {heightConvertArgs(S, D, 600, 50, -180),
         {S, L"-auto-orient", L"-resize", L"x600", L"-quality", L"50", L"-rotate", L"-180", D}},
    };
    for (const auto& c : cases) EXPECT_EQ(c.got, c.want);
}

class FakeToolTest : public ::testing::Test {
protected:
    void SetUp() override { useFakeMagick(log); }
    void TearDown() override {
        SetEnvironmentVariableW(L"FAKE_MAGICK_NO_OUTPUT", nullptr);
        SetEnvironmentVariableW(L"FAKE_MAGICK_LOG", nullptr);
    }
    // The arguments of each run, as the tool received them.
    std::vector<std::vector<std::string>> runs() {
        std::vector<std::vector<std::string>> out;
        for (const auto& row : readFakeLog(log)) {
            if (row.size() >= 3 && row[0] == "start") out.push_back(splitLoggedArgs(row[2]));
        }
        return out;
    }
    TempDir dir;
    std::wstring log = dir / L"tool.log";
};

TEST_F(FakeToolTest, PathsWithBlanksAndKoreanReachTheToolAsSingleArguments) {
    const std::wstring src = dir / L"내 사진\\a b.jpg";
    const std::wstring dst = dir / L"결과 폴더\\c d.webp";
    makeDirAll(dir / L"결과 폴더");
    EXPECT_FALSE(widthConvertImage(src, dst, 800, 75, -90).has_value());
    const auto r = runs();
    ASSERT_EQ(r.size(), 1u);
    const std::vector<std::string> want = {win32::Narrow(src), "-auto-orient", "-resize", "800", "-quality", "75",
                                           "-rotate", "-90", win32::Narrow(dst)};
    EXPECT_EQ(r[0], want);
}

TEST_F(FakeToolTest, SuccessIsJudgedByTheOutputFile) {
    SetEnvironmentVariableW(L"FAKE_MAGICK_NO_OUTPUT", L"1");
    const std::wstring dst = dir / L"out.jpg";
    EXPECT_EQ(qualityConvertImage(dir / L"in.jpg", dst, 75, 0), std::optional<std::wstring>(L"convert error"));
    EXPECT_EQ(heightConvertImage(dir / L"in.jpg", dst, 10, 75, 0), std::optional<std::wstring>(L"convert error"));
    writeFile(dst, "already here");
    EXPECT_FALSE(qualityConvertImage(dir / L"in.jpg", dst, 75, 0).has_value())
        << "an existing destination counts as success even when the tool fails";
    EXPECT_EQ(readFile(dst), "already here") << "the destination is never touched by the caller";
}

TEST_F(FakeToolTest, PercentInTheOutputNameIsEscapedForTheTool) {
    const std::wstring dst = dir / L"a%d 50%.jpg";
    qualityConvertImage(dir / L"in%d.jpg", dst, 75, 0);
    const auto r = runs();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].back(), win32::Narrow(dir / L"a%%d 50%%.jpg"));
    EXPECT_EQ(r[0].front(), win32::Narrow(dir / L"in%d.jpg")) << "the source is passed unchanged";
}

TEST(ImageTool, MissingToolFailsWithoutOutput) {
    TempDir dir;
    magickPath = dir / L"no-tool.exe";
    const std::wstring dst = dir / L"out.jpg";
    EXPECT_EQ(widthConvertImage(fixture(L"photo.jpg"), dst, 10, 75, 0),
              std::optional<std::wstring>(L"convert error"));
    EXPECT_FALSE(fileExists(dst));
}

// Real conversions by the carried tool, checked with its identify.
class RealToolTest : public ::testing::Test {
protected:
    void SetUp() override { useRealMagick(); }
    TempDir dir;
};

TEST_F(RealToolTest, ConvertsEachSourceFormatWithResizeAndRotation) {
    struct Case {
        const wchar_t* source;
        const wchar_t* out;
        const char* kind;  // quality, width, height
        int size, rotate;
        std::string want;
    };
    const Case cases[] = {
        {L"photo.jpg", L"q.png", "quality", 0, 0, "PNG 64 32"},
        {L"photo.png", L"q.jpg", "quality", 0, 90, "JPEG 32 64"},
        {L"photo.bmp", L"w.webp", "width", 100, 0, "WEBP 100 50"},
        {L"photo.webp", L"w.jpg", "width", 40, -90, "JPEG 20 40"},
        {L"photo.jpg", L"h.webp", "height", 16, 0, "WEBP 32 16"},
        {L"photo.bmp", L"h.png", "height", 64, 180, "PNG 128 64"},
        {L"photo.webp", L"q.png", "quality", 0, -270, "PNG 32 64"},
    };
    for (const auto& c : cases) {
        const std::wstring out = dir / (std::wstring(c.source) + L"-" + c.out);
        const std::wstring src = fixture(c.source);
        ToolError err;
        if (std::string(c.kind) == "quality") err = qualityConvertImage(src, out, 80, c.rotate);
        if (std::string(c.kind) == "width") err = widthConvertImage(src, out, c.size, 80, c.rotate);
        if (std::string(c.kind) == "height") err = heightConvertImage(src, out, c.size, 80, c.rotate);
        EXPECT_FALSE(err.has_value()) << win32::Narrow(out);
        EXPECT_EQ(identify(out), c.want) << win32::Narrow(out);
    }
}

TEST_F(RealToolTest, ExifOrientationIsAppliedBeforeResizeAndRotation) {
    const std::wstring src = dir / L"oriented.jpg";
    // Orientation 6: the stored 64x32 picture is shown turned right, 32x64.
    writeFile(src, withExifOrientation(readFile(fixture(L"photo.jpg")), 6));
    ASSERT_EQ(identify(src), "JPEG 64 32");
    EXPECT_FALSE(qualityConvertImage(src, dir / L"upright.png", 75, 0).has_value());
    EXPECT_EQ(identify(dir / L"upright.png"), "PNG 32 64");
    EXPECT_FALSE(widthConvertImage(src, dir / L"w.png", 16, 75, 0).has_value());
    EXPECT_EQ(identify(dir / L"w.png"), "PNG 16 32");
    EXPECT_FALSE(widthConvertImage(src, dir / L"wr.png", 16, 75, 90).has_value());
    EXPECT_EQ(identify(dir / L"wr.png"), "PNG 32 16") << "rotation comes last";
}

TEST_F(RealToolTest, OutputNameWithPercentIsWrittenExactly) {
    const std::wstring out = dir / L"trip%d_50%_%%.jpg";
    EXPECT_FALSE(qualityConvertImage(fixture(L"photo.png"), out, 75, 0).has_value());
    EXPECT_EQ(listFiles(dir.path()), std::vector<std::wstring>{L"trip%d_50%_%%.jpg"});
    EXPECT_EQ(identify(out), "JPEG 64 32");
}

TEST_F(RealToolTest, KoreanAndBlankPathsConvert) {
    makeDirAll(dir / L"사진 모음");
    const std::wstring src = dir / L"사진 모음\\바다 풍경.jpg";
    writeFile(src, readFile(fixture(L"photo.jpg")));
    const std::wstring out = dir / L"사진 모음\\결과 1.png";
    EXPECT_FALSE(widthConvertImage(src, out, 32, 75, 0).has_value());
    EXPECT_EQ(identify(out), "PNG 32 16");
}

}  // namespace
