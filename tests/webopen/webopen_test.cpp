/*
 * Checks how web addresses are handed to rundll32 and how a small JSON record limits repeated
 * openings. The fixture puts a fake rundll32 first on PATH, tells it through the environment where
 * to log, and moves the temporary folder into the test's own directory. A test then calls an
 * opening function and waits for the log, which another process writes. Other tests feed records
 * to the loader directly or inspect the environment built for the child.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <regex>

#include "base/paths.h"
#include "support/testsupport.h"
#include "webopen/webopen.h"
#include "win32/process.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

// The stand-in rundll32 first on our search path records what it was given.
class WebOpenTest : public ::testing::Test {
protected:
    // What the handler was started with, or empty when nothing started.
    std::string opened(int waitMs = 10000) {
        // Looks every 100 ms and stops once the log exists, so the default allows 100 looks. A
        // test expecting no opening always waits the full time and therefore passes a shorter
        // limit.
        for (int i = 0; i < waitMs / 100 && !fileExists(log); ++i) Sleep(100);
        std::string text = readFile(log);
        // Deleted so that the next call in the same test cannot mistake this log for a new start.
        DeleteFileW(log.c_str());
        return text;
    }
    void writeInterval(const std::string& text) { writeFile(intervalFilePath(L"tirvo_"), text); }

    // Member order matters: the log and the temporary folder settings need dir, and oldPath must
    // be read before PATH is overridden.
    TempDir dir;
    std::wstring log = dir / L"rundll32.log";
    std::wstring oldPath = win32::EnvironmentValue(L"PATH");
    EnvironmentOverride path{L"PATH", JoinPath({exeDir(), L"fakebin"}) + L";" + oldPath};
    EnvironmentOverride logName{L"FAKE_RUNDLL32_LOG", log};
    // The interval file lives in the user's temporary folder: make it ours.
    EnvironmentOverride tmp{L"TMP", dir.path()};
    EnvironmentOverride temp{L"TEMP", dir.path()};
};

TEST_F(WebOpenTest, OpenWebStartsTheUrlHandlerWithEscapedAmpersands) {
    openWeb(L"https://example.org/a?x=1&y=2");
    EXPECT_EQ(opened(),
              "arg=url.dll,FileProtocolHandler\narg=https://example.org/a?x=1^&y=2\n"
              "Path=C:\\Windows\\system32;C:\\Windows\n");
}

TEST_F(WebOpenTest, ProgramIsNotLookedUpInTheCurrentFolder) {
    // With the original PATH back, the fake program can be reached only through the current
    // folder, which is set to its directory below. A log containing "arg=never" would prove that
    // the folder was searched.
    SetEnvironmentVariableW(L"PATH", oldPath.c_str());
    const std::wstring fakeBin = JoinPath({exeDir(), L"fakebin"});
    wchar_t old[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, old);
    SetCurrentDirectoryW(fakeBin.c_str());
    execCommandStart(false, L"rundll32.exe", {L"never", L"here"});
    SetCurrentDirectoryW(old);
    EXPECT_EQ(opened(1500).find("arg=never"), std::string::npos);
}

TEST_F(WebOpenTest, ChildEnvironmentReplacesEveryPathEntry) {
    // Both PATH and path are dropped, as the name is matched without regard to case, and one fixed
    // Path is appended at the end. The entry starting with "=" is a per-drive current directory
    // and stays.
    const auto env = childEnvironment({L"=C:=C:\\x", L"A=1", L"PATH=C:\\evil", L"path=C:\\more", L"B=2"});
    EXPECT_EQ(env, (std::vector<std::wstring>{L"=C:=C:\\x", L"A=1", L"B=2", L"Path=C:\\Windows\\system32;C:\\Windows"}));
}

TEST_F(WebOpenTest, NoIntervalFileOpensAndRecordsTheTime) {
    const std::int64_t before = unixNow();
    intervalOpenWeb(L"tirvo_", 3600, L"https://example.org/");
    EXPECT_NE(opened().find("arg=https://example.org/\n"), std::string::npos);
    // The double underscore comes from the prefix "tirvo_" followed by a file name that itself
    // starts with one.
    const std::string file = readFile(dir / L"tirvo__openweb_interval.tmp");
    std::smatch m;
    ASSERT_TRUE(std::regex_match(file, m, std::regex(R"(\{"LastTime":(\d+)\})"))) << file;
    const std::int64_t written = std::stoll(m[1]);
    EXPECT_GE(written, before);
    EXPECT_LE(written, unixNow());
}

TEST_F(WebOpenTest, IntervalBoundaries) {
    const std::int64_t last = 1700000000;
    struct Case {
        std::int64_t now;
        bool opens;
    };
    // Opening needs more than the interval to have passed: exactly 3600 seconds is still too
    // early, 3601 is enough. A time before the record gives a negative difference and opens
    // nothing.
    const Case cases[] = {{last + 3600, false}, {last + 3601, true}, {last - 50, false}, {last, false}};
    for (const auto& c : cases) {
        // Written anew for each case, since a case that opens replaces the record.
        writeInterval("{\"LastTime\":" + std::to_string(last) + "}");
        intervalOpenWebAt(L"tirvo_", 3600, L"https://example.org/", c.now);
        const bool didOpen = !opened(c.opens ? 10000 : 1200).empty();
        EXPECT_EQ(didOpen, c.opens) << "now = last + " << (c.now - last);
        const std::int64_t recorded = loadLastTimeFromTemp(intervalFilePath(L"tirvo_"));
        if (c.opens) {
            EXPECT_GE(recorded, unixNow() - 5) << "the time of writing, not the compared time";
        } else {
            EXPECT_EQ(recorded, last) << "nothing is written when nothing opens";
        }
    }
}

TEST_F(WebOpenTest, FutureTimeSuppressesOpening) {
    writeInterval("{\"LastTime\":" + std::to_string(unixNow() + 100000) + "}");
    intervalOpenWeb(L"tirvo_", 3600, L"https://example.org/");
    EXPECT_TRUE(opened(1200).empty());
}

TEST_F(WebOpenTest, UnreadableRecordsCountAsNeverOpened) {
    const std::wstring file = dir / L"record.tmp";
    struct Case {
        std::string text;
        std::int64_t value;
    };
    // Anything but an object with a whole number under LastTime loads as 0. The key matches in any
    // letter case, and other keys and blanks are tolerated.
    const Case cases[] = {
        {"{\"LastTime\":\"x\"}", 0},
        {"", 0},
        {"not json", 0},
        {"[1,2]", 0},
        {"{\"LastTime\":1.5}", 0},
        {"{\"Other\":5}", 0},
        {"{\"LastTime\":1689587000}", 1689587000},
        {"{\"lasttime\":42,\"Other\":\"y\"}", 42},
        {" {\"LastTime\": 7 }\n", 7},
    };
    for (const auto& c : cases) {
        writeFile(file, c.text);
        EXPECT_EQ(loadLastTimeFromTemp(file), c.value) << c.text;
    }
    EXPECT_EQ(loadLastTimeFromTemp(dir / L"missing.tmp"), 0);

    // The unreadable record counts as 0, so far more than 3600 seconds seem to have passed and the
    // page opens.
    writeInterval("{\"LastTime\":\"x\"}");
    intervalOpenWeb(L"tirvo_", 3600, L"https://example.org/");
    EXPECT_FALSE(opened().empty());
}

TEST_F(WebOpenTest, SavedFileIsCompactJson) {
    const std::wstring file = dir / L"saved.tmp";
    saveLastTimeToTemp(file);
    const std::string text = readFile(file);
    EXPECT_TRUE(std::regex_match(text, std::regex(R"(\{"LastTime":\d+\})"))) << text;
}

}  // namespace
