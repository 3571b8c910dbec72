// Removing the program's own files: old ones only, and read-only copies too.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/files.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

TEST(Files, OnlyFilesWrittenLongerAgoThanTheAgeAreRemovedAndATimeToComeIsNeverOld) {
    TempDir dir;
    struct Case {
        const wchar_t* name;
        int hoursAgo;  // below 0: ahead of this computer's clock
        bool removed;
    };
    const Case cases[] = {
        {L"ours_old.part", 2, true},
        {L"ours_young.part", 0, false},
        {L"ours_ahead.part", -3, false},     // another computer's clock on a shared folder
        {L"ours_far_ahead.part", -24 * 365 * 50, false},
        {L"other_old.part", 2, false},       // not a name of ours
    };
    for (const Case& c : cases) {
        writeFile(dir / c.name, "partial");
        ageFile(dir / c.name, c.hoursAgo);
    }
    removeOldFiles(
        dir.path(), L"*.part", [](const std::wstring& name) { return name.rfind(L"ours_", 0) == 0; },
        std::chrono::hours(1));
    for (const Case& c : cases) EXPECT_EQ(fileExists(dir / c.name), !c.removed) << win32::Narrow(c.name);
}

TEST(Files, TheTimeANameTellsDecidesOverTheWriteTime) {
    TempDir dir;
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const unsigned long long ticks = (static_cast<unsigned long long>(now.dwHighDateTime) << 32) | now.dwLowDateTime;
    const unsigned long long hour = 3600ull * 10'000'000;
    struct Case {
        const wchar_t* name;
        int writtenHoursAgo;
        std::optional<unsigned long long> made;
        bool removed;
    };
    const Case cases[] = {
        {L"made_now_of_an_old_file", 3, ticks, false},
        {L"made_long_ago_written_now", 0, ticks - 2 * hour, true},
        {L"made_ahead", 3, ticks + 5 * hour, false},
        {L"no_time_in_its_name", 3, std::nullopt, true},
    };
    for (const Case& c : cases) {
        writeFile(dir / c.name, "x");
        ageFile(dir / c.name, c.writtenHoursAgo);
    }
    removeOldFiles(
        dir.path(), L"*", [](const std::wstring&) { return true; }, std::chrono::hours(1),
        [&](const std::wstring& name) -> std::optional<unsigned long long> {
            for (const Case& c : cases)
                if (name == c.name) return c.made;
            return std::nullopt;
        });
    for (const Case& c : cases) EXPECT_EQ(fileExists(dir / c.name), !c.removed) << win32::Narrow(c.name);
}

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
