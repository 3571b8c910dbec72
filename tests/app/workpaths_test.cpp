/*
 * Calls initWorkPaths directly under overridden environment variables and checks both the paths it
 * returns and the folders it creates.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include "app/workpaths.h"
#include "base/paths.h"
#include "support/testsupport.h"

namespace {

using namespace testing_support;

TEST(WorkPaths, FixesThePathsAndCreatesBothFolders) {
    TempDir dir;
    const std::wstring temp = dir / L"temp";
    const std::wstring appData = dir / L"roaming";
    makeDirAll(temp);
    EnvironmentOverride tmp(L"TMP", temp), tmp2(L"TEMP", temp), app(L"AppData", appData);
    const WorkPaths paths = initWorkPaths();
    EXPECT_EQ(paths.workFolder, temp + L"\\tirvo");
    EXPECT_EQ(paths.tool.exe, temp + L"\\tirvo\\magick_x64.exe");
    EXPECT_EQ(paths.settingsFolder, appData + L"\\TiRVO");
    EXPECT_TRUE(fileExists(paths.workFolder));
    EXPECT_TRUE(fileExists(paths.settingsFolder)) << "made with its missing parent";
}

TEST(WorkPaths, WithoutAppDataTheConfigFolderIsMadeInTheCurrentFolder) {
    TempDir dir;
    EnvironmentOverride app(L"AppData", nullptr);
    wchar_t old[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, old);
    SetCurrentDirectoryW(dir.path().c_str());
    const WorkPaths paths = initWorkPaths();
    // Put back before dir is destroyed, because Windows does not remove a folder that is a
    // process's current one.
    SetCurrentDirectoryW(old);
    // Without AppData the path is relative and holds only while the current folder stays the same,
    // so the next check uses the absolute path.
    EXPECT_EQ(paths.settingsFolder, L"TiRVO");
    EXPECT_TRUE(fileExists(dir / L"TiRVO"));
}

}  // namespace
