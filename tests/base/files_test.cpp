// Removing the program's own files: read-only copies too.

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

#include "base/files.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

TEST(Files, AReadOnlyFileOfOursGoesButOneSharingItsDataWithAnotherNameStays) {
    TempDir dir;
    const std::wstring copy = dir / L"copy.jpg", users = dir / L"users.jpg", link = dir / L"link.jpg";
    writeFile(users, "the user's photo");
    ASSERT_TRUE(SetFileAttributesW(users.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CopyFileW(users.c_str(), copy.c_str(), FALSE));
    ASSERT_TRUE(CreateHardLinkW(link.c_str(), users.c_str(), nullptr));
    ASSERT_TRUE(GetFileAttributesW(copy.c_str()) & FILE_ATTRIBUTE_READONLY) << "a copy takes the attribute";

    removeOwnFile(copy);
    EXPECT_FALSE(fileExists(copy));
    // Clearing the attribute of a link would clear the user's file's.
    removeOwnFile(link);
    EXPECT_TRUE(fileExists(link));
    EXPECT_TRUE(GetFileAttributesW(users.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(readFile(users), "the user's photo");

    SetFileAttributesW(users.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
