#include <windows.h>

#include <gtest/gtest.h>

#include "base/paths.h"
#include "convert/imagetool.h"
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
        EXPECT_EQ(qualityConvertImage(src, out, 75, 0), std::optional<std::wstring>(L"convert error"));
        EXPECT_FALSE(fileExists(out)) << win32::Narrow(c.name);
        EXPECT_EQ(readFile(src), c.content) << "the source is never modified";
    }
    Sleep(500);
    EXPECT_FALSE(fileExists(externalLog)) << "the tool started an external program";
}

TEST_F(ToolSafetyTest, WithoutThePolicyTheSameSvgReachesAnExternalProgram) {
    // The guard above is only meaningful if the stand-in would be seen: the
    // same tool without its policy does hand the SVG on.
    const std::wstring bare = dir / L"bare";
    makeDirAll(bare);
    ASSERT_TRUE(CopyFileW(magickPath.c_str(), (bare + L"\\magick_x64.exe").c_str(), FALSE));
    const std::wstring saved = magickPath;
    magickPath = bare + L"\\magick_x64.exe";
    writeFile(dir / L"drawing.jpg", kSvg);
    qualityConvertImage(dir / L"drawing.jpg", dir / L"out.png", 75, 0);
    magickPath = saved;
    for (int i = 0; i < 50 && !fileExists(externalLog); ++i) Sleep(100);
    EXPECT_TRUE(fileExists(externalLog));
}

TEST_F(ToolSafetyTest, AllowedFormatsStillConvert) {
    for (const wchar_t* name : {L"photo.jpg", L"photo.png", L"photo.bmp", L"photo.webp"}) {
        for (const wchar_t* ext : {L".jpg", L".webp", L".png"}) {
            const std::wstring out = dir / (std::wstring(name) + ext);
            EXPECT_FALSE(qualityConvertImage(fixture(name), out, 75, 0).has_value()) << win32::Narrow(out);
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
        EXPECT_TRUE(qualityConvertImage(dir / name, out, 75, 0).has_value());
        EXPECT_FALSE(fileExists(out));
    }
}

}  // namespace
