#include <windows.h>

#include <gtest/gtest.h>

#include <optional>

#include "base/paths.h"
#include "convert/convjob.h"
#include "convert/imagetool.h"
#include "convert/toolpolicy.h"
#include "srclist/srclistmodel.h"
#include "support/craftedwebp.h"
#include "support/testsupport.h"
#include "win32/process.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

const char kSvg[] =
    "<?xml version=\"1.0\"?>\n"
    "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"20\">"
    "<rect width=\"20\" height=\"20\" fill=\"red\"/></svg>\n";
const char kPbm[] = "P1\n4 4\n1 0 1 0\n0 1 0 1\n1 0 1 0\n0 1 0 1\n";

// The real tool with a stand-in "inkscape.exe" first on the search path, so
// that any attempt to hand an SVG to an external program leaves a trace.
class ToolSafetyTest : public ::testing::Test {
protected:
    void SetUp() override {
        useRealMagick();
        makeDirAll(bin);
        CopyFileW(JoinPath({exeDir(), L"fakebin", L"rundll32.exe"}).c_str(), (bin + L"\\inkscape.exe").c_str(),
                  FALSE);
    }

    // The same tool with no policy at all, run directly in its own folder
    // (a policy in the current folder would count); returns its exit status.
    int runBare(const std::vector<std::wstring>& args) {
        const std::wstring bare = dir / L"bare";
        makeDirAll(bare);
        CopyFileW(testTool().exe.c_str(), (bare + L"\\magick_x64.exe").c_str(), TRUE);
        wchar_t old[MAX_PATH];
        GetCurrentDirectoryW(MAX_PATH, old);
        SetCurrentDirectoryW(bare.c_str());
        const int status = runAndWait(bare + L"\\magick_x64.exe", args);
        SetCurrentDirectoryW(old);
        return status;
    }

    TempDir dir;
    std::wstring bin = dir / L"bin";
    std::wstring externalLog = dir / L"external.log";
    EnvironmentOverride path{L"PATH", bin + L";" + win32::EnvironmentValue(L"PATH")};
    EnvironmentOverride logName{L"FAKE_RUNDLL32_LOG", externalLog};
};

TEST_F(ToolSafetyTest, SvgOrPbmNamedJpgGivesNoOutputAndRunsNoOtherProgram) {
    struct Case {
        const wchar_t* name;
        std::string content;
    };
    const Case cases[] = {{L"drawing.jpg", kSvg}, {L"bitmap.jpg", kPbm}};
    for (const auto& c : cases) {
        const std::wstring src = dir / c.name;
        writeFile(src, c.content);
        const std::wstring out = dir / (std::wstring(L"out-") + c.name + L".png");
        EXPECT_EQ(qualityConvertImage(testTool(), src, out, 75, 0), std::optional<std::wstring>(L"convert error"));
        EXPECT_FALSE(fileExists(out)) << win32::Narrow(c.name);
        EXPECT_EQ(readFile(src), c.content) << "the source is never modified";
    }
    Sleep(500);
    EXPECT_FALSE(fileExists(externalLog)) << "the tool started an external program";
}

TEST_F(ToolSafetyTest, WithoutThePolicyTheSameSvgReachesAnExternalProgram) {
    // The guard above is only meaningful if the stand-in would be seen: the
    // same tool without its policy does hand the SVG on.
    writeFile(dir / L"drawing.jpg", kSvg);
    runBare({dir / L"drawing.jpg", dir / L"out.png"});
    for (int i = 0; i < 50 && !fileExists(externalLog); ++i) Sleep(100);
    EXPECT_TRUE(fileExists(externalLog));
}

TEST_F(ToolSafetyTest, AllowedFormatsStillConvert) {
    for (const wchar_t* name : {L"photo.jpg", L"photo.png", L"photo.bmp", L"photo.webp"}) {
        for (const wchar_t* ext : {L".jpg", L".webp", L".png"}) {
            const std::wstring out = dir / (std::wstring(name) + ext);
            EXPECT_FALSE(qualityConvertImage(testTool(), fixture(name), out, 75, 0).has_value()) << win32::Narrow(out);
        }
    }
    EXPECT_EQ(identify(dir / L"photo.bmp.webp"), "WEBP 64 32");
    EXPECT_EQ(identify(dir / L"photo.webp.jpg"), "JPEG 64 32");
}

TEST_F(ToolSafetyTest, NonImageAndEmptySourcesGiveNoOutput) {
    writeFile(dir / L"notes.jpg", "just some text, not an image\n");
    writeFile(dir / L"empty.png", "");
    for (const wchar_t* name : {L"notes.jpg", L"empty.png", L"missing.bmp"}) {
        const std::wstring out = dir / (std::wstring(name) + L".out.jpg");
        EXPECT_TRUE(qualityConvertImage(testTool(), dir / name, out, 75, 0).has_value());
        EXPECT_FALSE(fileExists(out));
    }
}

TEST_F(ToolSafetyTest, PoliciesOutsideTheToolsFolderChangeNothing) {
    // Wider than the policy's limit, and a real image otherwise.
    writeFile(dir / L"wide.png", grayPng(70000, 1, 1));
    writeFile(dir / L"drawing.jpg", kSvg);
    writeFile(dir / L"bitmap.jpg", kPbm);
    for (const PolicyPlace& place : userPolicyPlaces()) {
        const std::wstring elsewhere = dir / (L"elsewhere-" + win32::Widen(place.where));
        const PlantedPolicy planted(place, elsewhere);
        for (const wchar_t* name : {L"drawing.jpg", L"bitmap.jpg", L"wide.png"}) {
            const std::wstring out = elsewhere + L"\\" + name + L".png";
            EXPECT_EQ(qualityConvertImage(testTool(), dir / name, out, 75, 0),
                      std::optional<std::wstring>(L"convert error"))
                << place.where << ": " << win32::Narrow(name);
            EXPECT_FALSE(fileExists(out)) << place.where << ": " << win32::Narrow(name);
        }
        // A job goes the same way.
        SrcListItem item;
        item.Path = dir.path() + L"\\";
        item.Filename = L"bitmap.jpg";
        ConvSettings settings;
        settings.tool = testTool();
        settings.items = {item};
        settings.targetPath = elsewhere + L"\\job";
        settings.workName = L"job";
        settings.convQuality = 75;
        makeDirAll(settings.targetPath);
        ConvRun job;
        runConvJob(settings, job);
        const auto results = job.results->Items();
        ASSERT_EQ(results.size(), 1u) << place.where;
        EXPECT_EQ(results[0].reason, ItemReason::ExitStatus) << place.where;
        EXPECT_EQ(listFiles(settings.targetPath), std::vector<std::wstring>{}) << place.where;
    }
    Sleep(500);
    EXPECT_FALSE(fileExists(externalLog)) << "the tool started an external program";
}

TEST_F(ToolSafetyTest, TheToolLeftToItselfReadsAPolicyInEachOfThosePlaces) {
    // The case above is only meaningful if the tool reads each of those
    // places: a copy of it with no policy of its own, started without the
    // program's confinement, refuses a photo when a policy there refuses
    // every format.
    const std::wstring plain = dir / L"plain";
    makeDirAll(plain);
    CopyFileW(testTool().exe.c_str(), (plain + L"\\magick_x64.exe").c_str(), TRUE);
    EXPECT_EQ(runAndWait(plain + L"\\magick_x64.exe", {fixture(L"photo.png"), dir / L"plain.png"}), 0);
    EXPECT_EQ(identify(dir / L"plain.png"), "PNG 64 32") << "without a policy it converts";
    for (const PolicyPlace& place : userPolicyPlaces()) {
        const std::wstring elsewhere = dir / (L"elsewhere-" + win32::Widen(place.where));
        const PlantedPolicy planted(place, elsewhere, kRefusingPolicy);
        const std::wstring out = elsewhere + L"\\photo.png";
        EXPECT_NE(runAndWait(plain + L"\\magick_x64.exe", {fixture(L"photo.png"), out}), 0) << place.where;
        EXPECT_FALSE(fileExists(out)) << place.where;
    }
}

TEST_F(ToolSafetyTest, WithoutThePolicysLimitsTheWideImageConverts) {
    // The case above is only meaningful if the wide image fails for its width:
    // the same tool with a policy that allows it converts it.
    writeFile(dir / L"wide.png", grayPng(70000, 1, 1));
    const std::wstring wide = dir / L"wide.png";
    EXPECT_EQ(runBare({wide, dir / L"wide-out.png"}), 0);
    EXPECT_GT(fileSize(dir / L"wide-out.png"), 0u);
    EXPECT_EQ(qualityConvertImage(testTool(), wide, dir / L"wide-out2.png", 75, 0),
              std::optional<std::wstring>(L"convert error"))
        << "the program's policy refuses it";
}

TEST_F(ToolSafetyTest, AHundredMegapixelPhotoPassesTheLimits) {
    // 11648x8736, the frame of a 102-megapixel camera: made by enlarging a
    // small 4:3 photo, then converted with a turn, which holds a second full
    // copy, the most a conversion holds at once.
    const std::wstring big = dir / L"big.jpg", turned = dir / L"turned.jpg";
    EXPECT_FALSE(widthConvertImage(testTool(), fixture(L"photo4x3.jpg"), big, 11648, 60, 0).has_value());
    EXPECT_EQ(identify(big), "JPEG 11648 8736");
    EXPECT_FALSE(qualityConvertImage(testTool(), big, turned, 75, 90).has_value());
    EXPECT_EQ(identify(turned), "JPEG 8736 11648");
}

TEST_F(ToolSafetyTest, CraftedWebpFilesOfTheHuffmanOverflowKindAreRefusedCleanly) {
    // The tool ends with its own failure status, 1, and writes nothing; the
    // same stream with a sound last code converts, so the refusal is for the
    // code that would have overflowed older decoders.
    for (int v = 0; v < kCraftedWebpVariants; ++v) {
        const std::wstring src = dir / (L"crafted" + std::to_wstring(v) + L".webp");
        writeFile(src, craftedHuffmanOverflowWebp(v));
        const std::wstring out = src + L".png";
        const ToolOutcome got = runImageTool(testTool(), qualityConvertArgs(src, out, 75, 0));
        EXPECT_EQ(got.result, ToolResult::ExitStatus) << v;
        EXPECT_EQ(got.exitStatus, 1u) << v;
        EXPECT_FALSE(fileExists(out)) << v;
    }
    writeFile(dir / L"control.webp", craftedControlWebp());
    EXPECT_FALSE(qualityConvertImage(testTool(), dir / L"control.webp", dir / L"control.png", 75, 0).has_value());
    EXPECT_EQ(identify(dir / L"control.png"), "PNG 8 8");
}

}  // namespace
