#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>

#include "app/assets.h"
#include "app/extract.h"
#include "base/paths.h"
#include "convert/toolpolicy.h"
#include "support/testsupport.h"

namespace {

using namespace testing_support;

// Runs TiRVO.exe with its temporary and configuration folders in dir, closing
// its window once shown.
class StartupTest : public ::testing::Test {
protected:
    int runProgram(std::vector<std::wstring> extraEnv = {L"TIRVO_NO_WEB=1"}) {
        std::vector<std::wstring> env = {L"TMP=" + temp, L"TEMP=" + temp, L"AppData=" + appData};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        // The main window is closed as soon as it shows, as by its close button.
        return runAndCloseWindow(programPath(), {}, env, L"TiRVO v0.0.1");
    }
    void SetUp() override { makeDirAll(temp); }

    TempDir dir;
    std::wstring temp = dir / L"temp";
    std::wstring appData = dir / L"roaming";
    std::wstring tool = temp + L"\\tirvo\\magick_x64.exe";
};

TEST_F(StartupTest, FirstRunCreatesFoldersAndWritesTheTool) {
    ASSERT_EQ(runProgram(), 0);
    EXPECT_TRUE(fileExists(appData + L"\\TiRVO"));
    EXPECT_EQ(listFiles(appData + L"\\TiRVO"), std::vector<std::wstring>{L"settings.txt"})
        << "the configuration folder holds only the settings, written as the window closed";
    const std::string written = readFile(tool);
    const auto carried = magickExeData();
    ASSERT_EQ(written.size(), carried.size());
    EXPECT_EQ(std::memcmp(written.data(), carried.data(), carried.size()), 0);
    EXPECT_EQ(readFile(temp + L"\\tirvo\\policy.xml"), kMagickPolicy);
    EXPECT_FALSE(fileExists(temp + L"\\tirvo__openweb_interval.tmp")) << "TIRVO_NO_WEB=1 keeps the page shut";
}

TEST_F(StartupTest, SecondRunLeavesTheToolAlone) {
    ASSERT_EQ(runProgram(), 0);
    const FILETIME first = lastWriteTime(tool);
    Sleep(1100);
    ASSERT_EQ(runProgram(), 0);
    const FILETIME second = lastWriteTime(tool);
    EXPECT_EQ(CompareFileTime(&first, &second), 0);
}

TEST_F(StartupTest, TruncatedToolIsReplacedAtTheNextStart) {
    ASSERT_EQ(runProgram(), 0);
    const std::string whole = readFile(tool);
    writeFile(tool, whole.substr(0, whole.size() / 3));
    ASSERT_EQ(runProgram(), 0);
    EXPECT_EQ(readFile(tool), whole);
}

TEST_F(StartupTest, ExitOpensTheHomePageOncePerHour) {
    const std::wstring log = dir / L"rundll32.log";
    const std::wstring fakeBin = JoinPath({exeDir(), L"fakebin"});
    const std::vector<std::wstring> env = {L"PATH=" + fakeBin + L";C:\\windows\\system32;C:\\windows",
                                           L"FAKE_RUNDLL32_LOG=" + log, L"TIRVO_NO_WEB=0"};
    ASSERT_EQ(runProgram(env), 0);
    for (int i = 0; i < 100 && !fileExists(log); ++i) Sleep(100);
    const std::string opened = readFile(log);
    EXPECT_NE(opened.find("arg=url.dll,FileProtocolHandler\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find("arg=https://"), std::string::npos) << opened;
    EXPECT_TRUE(fileExists(temp + L"\\tirvo__openweb_interval.tmp"));

    DeleteFileW(log.c_str());
    ASSERT_EQ(runProgram(env), 0);
    Sleep(1500);
    EXPECT_FALSE(fileExists(log)) << "a second exit within the hour opens nothing";
}

}  // namespace

TEST_F(StartupTest, PreviewFilesOfAKilledRunAreRemovedAtTheNextStartOnceAnHourOld) {
    const std::wstring work = temp + L"\\tirvo";
    ASSERT_TRUE(makeDirAll(work));
    const std::wstring old = work + L"\\tirvo_1689587000_3fa2b4c1.JPG";
    const std::wstring young = work + L"\\tirvo_1689587001_0123abcd.png";
    const std::wstring userFile = work + L"\\tirvo_notes.txt";
    for (const auto& path : {old, young, userFile}) writeFile(path, "x");
    FILETIME twoHoursAgo{};
    GetSystemTimeAsFileTime(&twoHoursAgo);
    ULARGE_INTEGER t{{twoHoursAgo.dwLowDateTime, twoHoursAgo.dwHighDateTime}};
    t.QuadPart -= 2ull * 3600 * 10'000'000;
    twoHoursAgo = {t.LowPart, t.HighPart};
    for (const auto& path : {old, userFile}) {
        HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        SetFileTime(h, nullptr, nullptr, &twoHoursAgo);
        CloseHandle(h);
    }
    ASSERT_EQ(runProgram(), 0);
    EXPECT_FALSE(fileExists(old));
    EXPECT_TRUE(fileExists(young)) << "it may belong to another copy still running";
    EXPECT_TRUE(fileExists(userFile));
}
