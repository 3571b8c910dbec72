// The settings file: what it keeps, what a damaged one still gives, and a
// writer killed at any moment.

#include <gtest/gtest.h>

#include <windows.h>

#include <random>
#include <string>
#include <vector>

#include "app/settings.h"
#include "base/paths.h"
#include "support/settings_samples.h"
#include "support/testsupport.h"
#include "win32/handles.h"

using namespace testing_support;

namespace {

TEST(Settings, EveryFieldComesBackAsWritten) {
    for (int which : {0, 1}) {
        const Settings s = settingsSample(which);
        EXPECT_EQ(parseSettings(formatSettings(s)), s) << which;
    }
    EXPECT_EQ(parseSettings(formatSettings(Settings{})), Settings{});
}

// Where something survives the damage, the expected settings are written as the sample with just
// the lost fields changed. The whole Settings is compared, so a bad line that spoiled a neighbour
// would fail too.
TEST(Settings, ADamagedFileGivesTheDefaultsForWhatWasBadAndKeepsTheRest) {
    const Settings sample = settingsSample(0);
    const std::string whole = formatSettings(sample);
    auto with = [&](auto change) {
        Settings s = sample;
        change(s);
        return s;
    };
    // The file with one line replaced by another.
    auto replaced = [&](const std::string& from, const std::string& to) {
        std::string bytes = whole;
        // If from is not in the file, find gives npos and replace throws, so a renamed key stops
        // the test instead of quietly parsing an unchanged file.
        bytes.replace(bytes.find(from), from.size(), to);
        return bytes;
    };
    struct Case {
        const char* what;
        std::string bytes;
        Settings want;
    };
    // The binary case gives its length because it holds null bytes, at the first of which a string
    // made from the plain literal would end.
    const Case cases[] = {
        {"empty", "", Settings{}},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR\xff\xfe=\x01", 21), Settings{}},
        {"cut in the middle of the window's line", whole.substr(0, whole.find("window=") + 12),
         with([](Settings& s) {
             // The cut falls 12 characters in, after the 7 of window= and the 5 of 40,30. Two
             // numbers out of five are no window, and the panes line, which comes later, is gone
             // as well.
             s.window.reset();
             s.panes.clear();
         })},
        {"cut in the middle of a number", whole.substr(0, whole.find("quality=") + 9),
         with([](Settings& s) {
             // The cut leaves quality=9, a number but not an accepted one, so the quality falls
             // back to its default. Only the source, target and format lines stand before it; what
             // follows the cut is back at the defaults.
             s = Settings{};
             s.sourceFolder = settingsSample(0).sourceFolder;
             s.targetFolder = settingsSample(0).targetFolder;
             s.format = L"PNG";
         })},
        {"quality out of range", replaced("quality=90", "quality=7"), with([](Settings& s) { s.quality = 75; })},
        {"quality off the list", replaced("quality=90", "quality=91"), with([](Settings& s) { s.quality = 75; })},
        {"unknown format", replaced("format=PNG", "format=GIF"), with([](Settings& s) { s.format = L"WEBP"; })},
        {"format in other letters", replaced("format=PNG", "format=png"), with([](Settings& s) { s.format = L"WEBP"; })},
        {"unknown resize mode", replaced("resize=width", "resize=both"), with([](Settings& s) { s.resize = ResizeMode::None; })},
        {"negative width", replaced("width=1280", "width=-5"), with([](Settings& s) { s.width = 0; })},
        {"huge height", replaced("height=600", "height=99999999999"), with([](Settings& s) { s.height = 0; })},
        {"odd thread count", replaced("threads=4", "threads=3"), with([](Settings& s) { s.threads = 0; })},
        {"flag neither 0 nor 1", replaced("noEnlarge=1", "noEnlarge=yes"), with([](Settings& s) { s.noEnlarge = false; })},
        {"unknown naming", replaced("names=source", "names=camera"),
         with([](Settings& s) { s.nameFrom = NameFrom::WorkName; })},
        {"folder flag neither 0 nor 1", replaced("keepFolders=1", "keepFolders=2"),
         with([](Settings& s) { s.keepFolders = false; })},
        {"size limit too large", replaced("maxKB=60", "maxKB=100001"), with([](Settings& s) { s.maxKB = 0; })},
        {"window with four numbers", replaced("window=40,30,1200,760,0", "window=40,30,1200,760"),
         with([](Settings& s) { s.window.reset(); })},
        {"window too small to use", replaced("window=40,30,1200,760,0", "window=40,30,10,10,0"),
         with([](Settings& s) { s.window.reset(); })},
        {"relative folder", replaced("source=", "source=Pictures\\x\r\nignored="),
         with([](Settings& s) { s.sourceFolder.clear(); })},
        {"folder not UTF-8", replaced("target=D:\\", std::string("target=D:\\\xff\xfe")),
         with([](Settings& s) { s.targetFolder.clear(); })},
        {"unknown keys and a newer version", replaced("version=1", "version=7\r\ncolour=blue\r\n=\r\nnoequals"),
         sample},
        {"lines ending in LF only", [&] {
             std::string lf;
             for (char c : whole)
                 if (c != '\r') lf += c;
             return lf;
         }(),
         sample},
    };
    for (const Case& c : cases) EXPECT_EQ(parseSettings(c.bytes), c.want) << c.what;
}

TEST(Settings, AFileOfThePreviousVersionLoadsWithTheNewOptionsOff) {
    // Exactly what the version before the naming and folder options wrote.
    const std::string previous =
        "# TiRVO settings\r\nversion=1\r\nsource=C:\\photos\r\ntarget=D:\\out\r\nformat=JPG\r\nquality=80\r\n"
        "resize=width\r\nwidth=1024\r\nheight=0\r\nthreads=4\r\nnoEnlarge=1\r\nstripMetadata=1\r\n"
        "window=10,20,1000,700,0\r\npanes=600,390\r\n";
    // Starts from the defaults, so naming, folder keeping and the size limit, which previous has
    // no lines for, are expected at their default values.
    Settings want;
    want.sourceFolder = L"C:\\photos";
    want.targetFolder = L"D:\\out";
    want.format = L"JPG";
    want.quality = 80;
    want.resize = ResizeMode::Width;
    want.width = 1024;
    want.threads = 4;
    want.noEnlarge = true;
    want.stripMetadata = true;
    want.window = WindowPlace{10, 20, 1000, 700, false};
    want.panes = {600, 390};
    EXPECT_EQ(parseSettings(previous), want);
}

TEST(Settings, AFileThatIsNotThereOrIsAFolderGivesTheDefaults) {
    TempDir dir;
    EXPECT_EQ(loadSettings(dir / L"settings.txt"), Settings{});
    makeDirAll(dir / L"folder.txt");
    EXPECT_EQ(loadSettings(dir / L"folder.txt"), Settings{});
    ASSERT_TRUE(saveSettings(dir / L"settings.txt", settingsSample(1)));
    EXPECT_EQ(loadSettings(dir / L"settings.txt"), settingsSample(1));
}

TEST(Settings, AWriterKilledAtAnyMomentLeavesTheOldFileOrTheNewOne) {
    TempDir dir;
    const std::wstring path = dir / L"settings.txt";
    const std::string a = formatSettings(settingsSample(0)), b = formatSettings(settingsSample(1));
    std::mt19937 random(12345);
    for (int round = 0; round < 20; ++round) {
        // The process id keeps two test runs at once from sharing an event. The name is the same
        // in each round, which works because the writer is dead and ready is closed by the end of
        // a round: the event is gone, and the next starts unsignalled.
        const std::wstring name = L"tirvo-settings-writer-" + std::to_wstring(GetCurrentProcessId());
        win32::UniqueHandle ready(CreateEventW(nullptr, TRUE, FALSE, name.c_str()));
        ASSERT_TRUE(ready);
        // CreateProcessW may write into the command line, so it gets a std::wstring's own buffer
        // and not a literal.
        std::wstring cmd = L"\"" + exeDir() + L"\\settings_writer.exe\" \"" + path + L"\" " + name;
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        ASSERT_TRUE(CreateProcessW(nullptr, cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
        // Owned at once, so that a failed ASSERT below still closes both handles.
        win32::UniqueHandle process(pi.hProcess), thread(pi.hThread);
        // Without this wait the first round could kill the writer before the file exists, and
        // there would be nothing to compare.
        ASSERT_EQ(WaitForSingleObject(ready.get(), 30000), WAIT_OBJECT_0) << "the writer wrote once";
        Sleep(std::uniform_int_distribution<int>(0, 40)(random));
        ASSERT_TRUE(TerminateProcess(process.get(), 9));
        // TerminateProcess returns before the process has fully ended, so the file is read only
        // after this wait.
        ASSERT_EQ(WaitForSingleObject(process.get(), 30000), WAIT_OBJECT_0);
        const std::string left = readFile(path);
        // Either complete file is fine, since the kill can fall before or after a new one takes
        // effect; a mixture or a shorter file is not.
        EXPECT_TRUE(left == a || left == b) << "round " << round << ": " << left.size() << " bytes";
        EXPECT_EQ(loadSettings(path), parseSettings(left));
    }
}

TEST(Settings, AWindowOffEveryMonitorComesBackOntoOne) {
    const RECT work = [] {
        RECT r{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &r, 0);
        return r;
    }();
    const WindowPlace on{work.left + 10, work.top + 10, 800, 600, false};
    EXPECT_EQ(ontoAMonitor(on), on) << "a window in reach stays where it was";
    // Far to the left and above, far to the right, a strip of 5 pixels at the bottom, and larger
    // than the screen. With a work area ending at 1040, the third starts at 1035.
    for (const WindowPlace off : {WindowPlace{-50000, -40000, 800, 600, false}, WindowPlace{90000, 10, 800, 600, true},
                                  WindowPlace{work.left + 100, work.bottom - 5, 800, 600, false},
                                  WindowPlace{-20000, -20000, 60000, 60000, false}}) {
        const WindowPlace moved = ontoAMonitor(off);
        EXPECT_GE(moved.x, work.left);
        EXPECT_GE(moved.y, work.top);
        EXPECT_LE(moved.x + moved.width, work.right);
        EXPECT_LE(moved.y + moved.height, work.bottom);
        EXPECT_EQ(moved.maximized, off.maximized);
        // A width that fits is kept, so 800 stays 800 on an area 1920 wide, while 60000 shrinks to
        // 1920. The int is spelled out because RECT holds LONG and std::min takes one type.
        EXPECT_EQ(moved.width, std::min<int>(off.width, work.right - work.left));
    }
}

}  // namespace
