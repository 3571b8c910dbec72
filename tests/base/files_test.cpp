// Removing the program's own files: old ones only, and read-only copies too.

#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>

#include "base/files.h"
#include "base/paths.h"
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
    // The two files ahead of the clock guard against unsigned arithmetic: now minus a later time
    // would wrap round to a huge age and look old.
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
    // A file goes only if it passes the pattern, the name test and the age together.
    // ours_old.part, at 2 hours against 1, meets all three; other_old.part is just as old but
    // fails the name test.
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
        // Empty when the name tells no time; then the write time decides, as for the last case,
        // written 3 hours ago and so removed.
        std::optional<unsigned long long> made;
        bool removed;
    };
    // The first two cases set the two times against each other: written 3 hours ago but made now
    // stays, written now but made 2 hours ago goes.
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

TEST(Files, APlacedFileHasTheTimesGivenAtAnyPathLength) {
    TempDir dir;
    // Each round adds 51 characters, so the result has 300 to 350, beyond the 260 of MAX_PATH,
    // while each added name stays well under 255.
    std::wstring deep = dir.path();
    while (deep.size() < 300) deep += L"\\" + std::wstring(50, L'd');
    ASSERT_TRUE(makeDirAll(deep));
    // Not every file system stores creation times, so the created time is compared only where the
    // test folder's volume keeps them.
    const bool creationKept = creationTimesAreKept(dir.path());
    const FileTimes photo{utcTicks(2019, 7, 30, 12, 0), utcTicks(2021, 3, 1, 8, 30)};
    struct Case {
        std::wstring folder;
        std::optional<FileTimes> times;
    };
    const Case cases[] = {{dir.path(), photo}, {deep, photo}, {dir.path(), std::nullopt}};
    int n = 0;
    for (const Case& c : cases) {
        const std::wstring temp = dir / (L"temp" + std::to_wstring(n) + L".jpg");
        // n goes up only after both names are built, so temp0.jpg is moved to out0.jpg.
        const std::wstring to = c.folder + L"\\out" + std::to_wstring(n++) + L".jpg";
        writeFile(temp, "converted");
        ASSERT_EQ(moveFileIntoPlace(temp, to, false, c.times), Placed::Yes);
        const std::optional<FileTimes> got = fileTimesOf(to);
        ASSERT_TRUE(got.has_value());
        if (c.times) {
            EXPECT_EQ(got->written, photo.written);
            if (creationKept) {
                EXPECT_EQ(got->created, photo.created);
            }
        } else {
            EXPECT_GT(got->written, utcTicks(2025, 1, 1, 0, 0)) << "a fresh file is of now";
        }
    }
    EXPECT_FALSE(fileTimesOf(dir / L"missing.jpg").has_value());
    // fileTimesOf must leave the system's error code readable after a failure, so that a caller
    // can tell why there was no answer.
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
}

TEST(Files, AReadOnlyFileOfOursGoesButOneSharingItsDataWithAnotherNameStays) {
    TempDir dir;
    const std::wstring copy = dir / L"copy.jpg", users = dir / L"users.jpg", link = dir / L"link.jpg";
    writeFile(users, "the user's photo");
    ASSERT_TRUE(SetFileAttributesW(users.c_str(), FILE_ATTRIBUTE_READONLY));
    ASSERT_TRUE(CopyFileW(users.c_str(), copy.c_str(), FALSE));
    // A hard link is a second name for the same file, and on NTFS both names share one set of
    // attributes, so link is read-only as well.
    ASSERT_TRUE(CreateHardLinkW(link.c_str(), users.c_str(), nullptr));
    ASSERT_TRUE(GetFileAttributesW(copy.c_str()) & FILE_ATTRIBUTE_READONLY) << "a copy takes the attribute";

    // DeleteFileW refuses a read-only file, so removing the copy takes clearing its attribute
    // first. That is harmless here because the copy has its own data.
    removeOwnFile(copy);
    EXPECT_FALSE(fileExists(copy));
    // Clearing the attribute of a link would clear the user's file's.
    removeOwnFile(link);
    EXPECT_TRUE(fileExists(link));
    EXPECT_TRUE(GetFileAttributesW(users.c_str()) & FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(readFile(users), "the user's photo");

    // Cleared before dir goes out of scope, as a read-only file would resist deletion.
    SetFileAttributesW(users.c_str(), FILE_ATTRIBUTE_NORMAL);
}

}  // namespace
