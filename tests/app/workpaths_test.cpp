#include <windows.h>

#include <gtest/gtest.h>

#include "app/workpaths.h"
#include "base/paths.h"
#include "support/testsupport.h"

namespace {

using namespace testing_support;

TEST(InitProcessPath, FixesThePathsAndCreatesBothFolders) {
    TempDir dir;
    const std::wstring temp = dir / L"temp";
    const std::wstring appData = dir / L"roaming";
    makeDirAll(temp);
    EnvironmentOverride tmp(L"TMP", temp), tmp2(L"TEMP", temp), app(L"AppData", appData);
    initProcessPath();
    EXPECT_EQ(workTempDir, temp + L"\\tirvo");
    EXPECT_EQ(magickPath, temp + L"\\tirvo\\magick_x64.exe");
    EXPECT_EQ(userConfigDir, appData + L"\\TiRVO");
    EXPECT_TRUE(fileExists(workTempDir));
    EXPECT_TRUE(fileExists(userConfigDir)) << "made with its missing parent";
}

TEST(InitProcessPath, WithoutAppDataTheConfigFolderIsMadeInTheCurrentFolder) {
    TempDir dir;
    EnvironmentOverride app(L"AppData", nullptr);
    wchar_t old[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, old);
    SetCurrentDirectoryW(dir.path().c_str());
    initProcessPath();
    SetCurrentDirectoryW(old);
    EXPECT_EQ(userConfigDir, L"TiRVO");
    EXPECT_TRUE(fileExists(dir / L"TiRVO"));
}

}  // namespace
