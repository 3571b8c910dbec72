/*
 * Starts the real program against throwaway TMP, TEMP and AppData folders, closes its main window
 * and checks what it leaves on disk. The fixture derives its paths from one TempDir and passes
 * them on as environment variables, so a run goes through start-up and exit without touching the
 * user's own folders. Those folders last for a whole test, so a test that needs earlier state runs
 * the program twice or puts files in place before the run.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <commctrl.h>

#include <algorithm>
#include <cstring>
#include <functional>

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
    // Passing extraEnv replaces the default list instead of adding to it, so a caller that still
    // wants TIRVO_NO_WEB=1 has to give it again.
    int runProgram(std::vector<std::wstring> extraEnv = {L"TIRVO_NO_WEB=1"}) {
        std::vector<std::wstring> env = {L"TMP=" + temp, L"TEMP=" + temp, L"AppData=" + appData};
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        // The main window is closed as soon as it shows, as by its close button.
        return runAndCloseWindow(programPath(), {}, env, L"TiRVO v0.0.1");
    }
    // Runs it with arguments, closing its window once whileShown has looked at it.
    int runProgramWith(const std::vector<std::wstring>& args, const std::function<void(HWND)>& whileShown) {
        return runAndCloseWindow(programPath(), args,
                                 {L"TMP=" + temp, L"TEMP=" + temp, L"AppData=" + appData, L"TIRVO_NO_WEB=1"},
                                 L"TiRVO v0.0.1", 120000, whileShown);
    }
    // Only temp is made here. appData stays missing, so the first run has to create it together
    // with the folder inside it.
    void SetUp() override { makeDirAll(temp); }

    // This has to stay the first member: members are initialised in order of declaration, and the
    // three paths below are built from it.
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
    // Sizes are asserted before the bytes are compared, because memcmp reads carried.size() bytes
    // and would run past the end of a shorter file.
    const std::string written = readFile(tool);
    const auto carried = magickExeData();
    ASSERT_EQ(written.size(), carried.size());
    EXPECT_EQ(std::memcmp(written.data(), carried.data(), carried.size()), 0);
    EXPECT_EQ(readFile(temp + L"\\tirvo\\policy.xml"), kMagickPolicy);
    EXPECT_FALSE(fileExists(temp + L"\\tirvo__openweb_interval.tmp")) << "TIRVO_NO_WEB=1 keeps the page shut";
}

TEST_F(StartupTest, FilesAndAFolderSentToTheProgramAreListedAsItStarts) {
    // As Explorer's Send To starts it: one program, with every file and
    // folder the user selected on its command line.
    const std::wstring given = dir / L"사진";
    ASSERT_TRUE(makeDirAll(given + L"\\trip\\day 2"));
    writeFile(given + L"\\a.jpg", readFile(fixture(L"photo.jpg")));
    writeFile(given + L"\\b.png", readFile(fixture(L"photo.png")));
    // left.bmp lies beside the files given but is not on the command line, so scanning the parent
    // folder would show as an extra row.
    writeFile(given + L"\\left.bmp", readFile(fixture(L"photo.bmp")));
    writeFile(given + L"\\trip\\c.webp", readFile(fixture(L"photo.webp")));
    writeFile(given + L"\\trip\\day 2\\d.bmp", readFile(fixture(L"photo.bmp")));
    writeFile(given + L"\\trip\\notes.txt", "not an image");
    // No list can report -1, so the check at the end also fails if the callback returned before
    // counting.
    int rows = -1;
    std::wstring sourceFolder;
    const int code = runProgramWith(
        {given + L"\\a.jpg", given + L"\\b.png", given + L"\\trip"}, [&](HWND window) {
            // The list, and 원본경로's edit, the first of the window's edits.
            struct Found {
                HWND list = nullptr, edit = nullptr;
            } found;
            // The callback must capture nothing to convert to a plain function pointer, so what it
            // finds travels through the LPARAM.
            EnumChildWindows(
                window,
                [](HWND child, LPARAM to) {
                    auto& f = *reinterpret_cast<Found*>(to);
                    wchar_t name[64] = {};
                    GetClassNameW(child, name, 64);
                    if (!f.list && std::wstring(name) == WC_LISTVIEWW) f.list = child;
                    if (!f.edit && _wcsicmp(name, WC_EDITW) == 0) f.edit = child;
                    // TRUE keeps the enumeration going, which also descends into children of
                    // children.
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(&found));
            // An ASSERT inside the lambda leaves only the lambda. The test body goes on, and rows,
            // still -1, fails there.
            ASSERT_NE(found.list, nullptr);
            ASSERT_NE(found.edit, nullptr);
            // The folder is scanned once the window shows.
            const ULONGLONG end = GetTickCount64() + 60000;
            while ((rows = static_cast<int>(SendMessageW(found.list, LVM_GETITEMCOUNT, 0, 0))) < 4 &&
                   GetTickCount64() < end)
                Sleep(100);
            // Long enough for a fifth row, were one coming.
            Sleep(1000);
            // Counted again after the wait, since the loop stops at the fourth row and would not
            // notice a later one.
            rows = static_cast<int>(SendMessageW(found.list, LVM_GETITEMCOUNT, 0, 0));
            wchar_t text[1024] = {};
            // Windows copies the WM_GETTEXT buffer between processes, so a local array will do.
            // The 1024 counts characters, including the closing null.
            SendMessageW(found.edit, WM_GETTEXT, 1024, reinterpret_cast<LPARAM>(text));
            sourceFolder = text;
        });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(rows, 4) << "the two files given and the two images beneath the folder, not its text file";
    EXPECT_EQ(sourceFolder, given + L"\\trip") << "the folder given becomes the source folder";
}

TEST_F(StartupTest, SecondRunLeavesTheToolAlone) {
    ASSERT_EQ(runProgram(), 0);
    const FILETIME first = lastWriteTime(tool);
    // The pause makes sure that a rewrite by the second run would get a clearly later write time.
    Sleep(1100);
    ASSERT_EQ(runProgram(), 0);
    const FILETIME second = lastWriteTime(tool);
    EXPECT_EQ(CompareFileTime(&first, &second), 0);
}

TEST_F(StartupTest, TruncatedToolIsReplacedAtTheNextStart) {
    ASSERT_EQ(runProgram(), 0);
    const std::string whole = readFile(tool);
    // The shortened file keeps its name, so a start that only asked whether the tool exists would
    // leave it broken.
    writeFile(tool, whole.substr(0, whole.size() / 3));
    ASSERT_EQ(runProgram(), 0);
    EXPECT_EQ(readFile(tool), whole);
}

TEST_F(StartupTest, ExitOpensTheHomePageOncePerHour) {
    const std::wstring log = dir / L"rundll32.log";
    const std::wstring fakeBin = JoinPath({exeDir(), L"fakebin"});
    // The fake folder stands first in PATH, so a program looked up along PATH is found there
    // before the system folders.
    const std::vector<std::wstring> env = {L"PATH=" + fakeBin + L";C:\\windows\\system32;C:\\windows",
                                           L"FAKE_RUNDLL32_LOG=" + log, L"TIRVO_NO_WEB=0"};
    ASSERT_EQ(runProgram(env), 0);
    // The log may be written after the program has ended, so this waits up to 100 × 100 ms, ten
    // seconds.
    for (int i = 0; i < 100 && !fileExists(log); ++i) Sleep(100);
    const std::string opened = readFile(log);
    EXPECT_NE(opened.find("arg=url.dll,FileProtocolHandler\n"), std::string::npos) << opened;
    EXPECT_NE(opened.find("arg=https://"), std::string::npos) << opened;
    EXPECT_TRUE(fileExists(temp + L"\\tirvo__openweb_interval.tmp"));

    // With the first log gone, a log after the second run can only come from a second opening. The
    // interval file in temp is left in place.
    DeleteFileW(log.c_str());
    ASSERT_EQ(runProgram(env), 0);
    Sleep(1500);
    EXPECT_FALSE(fileExists(log)) << "a second exit within the hour opens nothing";
}

}  // namespace

TEST_F(StartupTest, PreviewFilesOfAKilledRunAreRemovedAtTheNextStartOnceAnHourOld) {
    const std::wstring work = temp + L"\\tirvo";
    ASSERT_TRUE(makeDirAll(work));
    // The capital extension means the name has to be recognised whatever its letter case. userFile
    // shares only the first part of the name, so its age alone must not doom it.
    const std::wstring old = work + L"\\tirvo_1689587000_3fa2b4c1.JPG";
    const std::wstring young = work + L"\\tirvo_1689587001_0123abcd.png";
    const std::wstring userFile = work + L"\\tirvo_notes.txt";
    for (const auto& path : {old, young, userFile}) writeFile(path, "x");
    FILETIME twoHoursAgo{};
    GetSystemTimeAsFileTime(&twoHoursAgo);
    ULARGE_INTEGER t{{twoHoursAgo.dwLowDateTime, twoHoursAgo.dwHighDateTime}};
    // FILETIME counts 100-nanosecond ticks, ten million a second: 2 × 3600 × 10,000,000 =
    // 72,000,000,000. That exceeds 32 bits, hence ull and the joined QuadPart.
    t.QuadPart -= 2ull * 3600 * 10'000'000;
    twoHoursAgo = {t.LowPart, t.HighPart};
    for (const auto& path : {old, userFile}) {
        HANDLE h = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        SetFileTime(h, nullptr, nullptr, &twoHoursAgo);
        // The handle shares nothing, so the program could not delete the file while it stayed
        // open.
        CloseHandle(h);
    }
    ASSERT_EQ(runProgram(), 0);
    EXPECT_FALSE(fileExists(old));
    EXPECT_TRUE(fileExists(young)) << "it may belong to another copy still running";
    EXPECT_TRUE(fileExists(userFile));
}
