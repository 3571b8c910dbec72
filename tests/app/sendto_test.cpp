// The Send To shortcut: made, read back through the shell, replaced when it
// points at another copy, and removed.

#include <gtest/gtest.h>

#include <windows.h>

#include "app/sendto.h"
#include "base/paths.h"
#include "support/testsupport.h"

using namespace testing_support;

namespace {

TEST(SendTo, TheUsersSendToFolderIsNamed) {
    ComOnThisThread com;
    const std::wstring folder = sendToFolder();
    EXPECT_TRUE(isFullPath(folder)) << ::testing::PrintToString(folder);
}

TEST(SendTo, AShortcutIsMadeReadBackReplacedAndRemoved) {
    ComOnThisThread com;
    TempDir dir;
    const std::wstring exe = programPath();
    const std::wstring lnk = dir / kSendToShortcutName;
    EXPECT_FALSE(hasSendToShortcut(dir.path(), exe));

    ASSERT_TRUE(addSendToShortcut(dir.path(), exe).has_value());
    ASSERT_TRUE(fileExists(lnk));
    EXPECT_EQ(foldPathCase(shortcutTarget(lnk)), foldPathCase(exe));
    EXPECT_TRUE(hasSendToShortcut(dir.path(), exe));

    // One to another copy of the program is not ours, and is replaced.
    const std::wstring other = dir / L"other\\TiRVO.exe";
    ASSERT_TRUE(makeDirAll(dir / L"other"));
    writeFile(other, readFile(exe));
    ASSERT_TRUE(addSendToShortcut(dir.path(), other).has_value());
    EXPECT_FALSE(hasSendToShortcut(dir.path(), exe));
    EXPECT_TRUE(hasSendToShortcut(dir.path(), other));
    ASSERT_TRUE(addSendToShortcut(dir.path(), exe).has_value());
    EXPECT_TRUE(hasSendToShortcut(dir.path(), exe));

    ASSERT_TRUE(removeSendToShortcut(dir.path()).has_value());
    EXPECT_FALSE(fileExists(lnk));
    EXPECT_FALSE(hasSendToShortcut(dir.path(), exe));
    EXPECT_TRUE(removeSendToShortcut(dir.path()).has_value()) << "one not there is no failure";
}

TEST(SendTo, AFolderThatCannotHoldTheShortcutGivesTheShellsError) {
    ComOnThisThread com;
    TempDir dir;
    // A file where the folder would be.
    writeFile(dir / L"notafolder", "x");
    const auto made = addSendToShortcut(dir / L"notafolder", programPath());
    ASSERT_FALSE(made.has_value());
    EXPECT_TRUE(FAILED(made.error()));
    EXPECT_FALSE(hasSendToShortcut(dir / L"notafolder", programPath()));
}

}  // namespace
