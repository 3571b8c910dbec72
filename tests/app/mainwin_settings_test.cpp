// What the user set is there again at the next start, through the real main
// window: set, closed by its close button, started again.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <thread>
#include <string>
#include <vector>

#include "app/mainwin_driver.h"
#include "base/paths.h"
#include "support/testsupport.h"
#include "support/windowsupport.h"

using namespace testing_support;

namespace {

// The frame's rectangle in screen coordinates. The first run stores it after every move and drag,
// and the second run compares position and size with it.
RECT windowRect(MainWin& w) {
    RECT r{};
    GetWindowRect(w.Builder().Window()->Handle(), &r);
    return r;
}

// The list's pane width once the layout passes have settled: the same for
// half a second.
int settledListWidth(MainWin& w) {
    // No pane has a width of -1, so the first poll counts as a change and starts the clock from a
    // real reading.
    int last = -1;
    auto since = std::chrono::steady_clock::now();
    pumpUntil(
        [&] {
            // Child 0 of the splitter is the list's pane, and child 1 is the handle that
            // dragSplitter takes. BoundsPixels is the width as drawn, in pixels, which PaneSizes
            // need not have caught up with.
            const int now = w.Ui().listAndPreview->Children().At(0)->BoundsPixels().Width;
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            // Each change restarts the half second: a last change 200 ms in ends the wait no
            // sooner than 700 ms. A width that keeps changing for 10 seconds ends it too, and then
            // the last width read is returned without a failure.
            return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500);
        },
        10000);
    return last;
}

// Drags the splitter's handle sideways by dx with the mouse.
void dragSplitter(MainWin& w, int dx) {
    WidgetBase* handle = w.Ui().listAndPreview->Children().At(1);
    // Sent, not posted, so the press, the move and the release are each handled before the next
    // and the drag is over on return. The points are relative to the handle, which is taken at x
    // 2.
    SendMessageW(handle->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 10));
    // The cast keeps the low 16 bits, so a drag to the left survives: dx -60 gives x -58, sent as
    // 0xFFC6 and read back as a signed -58.
    SendMessageW(handle->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(2 + dx), 10));
    SendMessageW(handle->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(2 + dx), 10));
}

}  // namespace

// Two windows run one after the other on the same settings file. The values set in the first are
// away from the defaults, such as PNG for WEBP and 90 for 75, so a default cannot pass for a
// remembered value.
TEST(MainWinSettings, WhatTheUserSetIsThereAtTheNextStart) {
    Watchdog watchdog(150);
    TempDir root;
    // Comes before testWorkPaths(), which takes the tool that is set at that moment.
    useFakeMagick(root / L"tool.log");
    const std::wstring src = root / L"사진";
    const std::wstring out = root / L"결과";
    makeDirAll(src);
    makeDirAll(out);
    // One image only, so that a single row in the second run shows that the remembered folder was
    // scanned.
    writeFile(src + L"\\a.png", readFile(fixture(L"photo.png")));
    const std::wstring file = root / L"settings.txt";

    RECT placed{};
    int leftPane = 0;
    {
        // The block ends this window before the second one is made. What the second has to match
        // is kept in placed and leftPane outside it.
        MainWin w(testWorkPaths());
        w.settingsFile = file;
        runMain(w, [&] {
            // A first start: the defaults.
            EXPECT_EQ(w.Ui().formatSelect->Text(), L"WEBP");
            EXPECT_EQ(w.Ui().qualitySelect->Text(), L"75");
            EXPECT_EQ(w.Ui().sourceFolder->Text(), L"");
            w.useSourceFolder(src);
            typeText(w.Ui().targetFolder, out);
            // These setters return an error, so ASSERT_FALSE means that the change was taken.
            ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(2));  // PNG
            ASSERT_FALSE(w.Ui().qualitySelect->SetCurrentIndex(2));     // 90
            // Clicked before the preset is chosen: a width preset goes into the edit only while
            // the width mode is recorded.
            click(w.Ui().byWidthRadio);
            ASSERT_FALSE(w.Ui().widthPresets->SetCurrentIndex(7));  // 1280
            // The height edit is off in the width mode, yet its value has to be remembered too,
            // beside the 1280 that the preset put into the width.
            ASSERT_FALSE(w.Ui().heightEdit->SetValue(600));
            ASSERT_FALSE(w.Ui().threadsSelect->SetCurrentIndex(0));  // 2
            click(w.Ui().noEnlargeCheck);
            click(w.Ui().stripMetadataCheck);
            EXPECT_EQ(w.Ui().nameFromSelect->Text(), L"작업명칭으로 이름");
            ASSERT_FALSE(w.Ui().nameFromSelect->SetCurrentIndex(1));
            // A click toggles, so the box is first seen to be off; one click then leaves it on.
            EXPECT_FALSE(w.Ui().keepFoldersCheck->Checked());
            click(w.Ui().keepFoldersCheck);
            EXPECT_FALSE(w.Ui().keepDatesCheck->Checked());
            click(w.Ui().keepDatesCheck);
            EXPECT_EQ(w.Ui().maxKBEdit->Value(), 0);
            ASSERT_FALSE(w.Ui().maxKBEdit->SetValue(250));
            // Moved and sized before the pane is measured, because a new window size lays the
            // panes out again.
            SetWindowPos(w.Builder().Window()->Handle(), nullptr, 10, 30, 1260, 720, SWP_NOZORDER | SWP_NOACTIVATE);
            const int before = settledListWidth(w);
            // The list's pane is at its narrowest: widened by the user.
            dragSplitter(w, 60);
            leftPane = settledListWidth(w);
            // The handle went from x 2 to x 62, so the pane must be wider by exactly 60. Asserted,
            // since the second run is measured against this width.
            ASSERT_EQ(leftPane, before + 60) << "the drag moved the handle";
            EXPECT_EQ(w.Ui().listAndPreview->PaneSizes().front(), leftPane);
            placed = windowRect(w);
        });
    }
    ASSERT_TRUE(fileExists(file)) << "written when the window closed";

    MainWin w(testWorkPaths());
    w.settingsFile = file;
    runMain(w, [&] {
        // Waited for, since the other fields are read after it and the scan of the remembered
        // folder has to be over by then.
        ASSERT_TRUE(pumpUntil([&] { return w.SourceList().RowCount() == 1; }, 10000)) << "the source folder scanned";
        EXPECT_EQ(w.Ui().sourceFolder->Text(), src);
        EXPECT_EQ(w.Ui().targetFolder->Text(), out);
        EXPECT_EQ(w.Ui().formatSelect->Text(), L"PNG");
        EXPECT_EQ(w.Ui().qualitySelect->Text(), L"90");
        // The recorded mode is something other than the radio button that looks checked, so both
        // are looked at.
        EXPECT_EQ(checkedWorkType(w.Ui().keepSizeRadio), L"width");
        EXPECT_TRUE(w.Ui().byWidthRadio->Checked());
        EXPECT_FALSE(w.Ui().keepSizeRadio->Checked());
        EXPECT_TRUE(IsWindowEnabled(w.Ui().widthEdit->Handle()));
        EXPECT_FALSE(IsWindowEnabled(w.Ui().heightEdit->Handle()));
        EXPECT_EQ(w.Ui().widthEdit->Value(), 1280);
        EXPECT_EQ(w.Ui().heightEdit->Value(), 600);
        EXPECT_EQ(w.Ui().threadsSelect->Text(), L"2");
        EXPECT_TRUE(w.Ui().noEnlargeCheck->Checked());
        EXPECT_TRUE(w.Ui().stripMetadataCheck->Checked());
        EXPECT_EQ(w.Ui().nameFromSelect->Text(), L"원본 파일 이름");
        EXPECT_TRUE(w.Ui().keepFoldersCheck->Checked());
        EXPECT_TRUE(w.Ui().keepDatesCheck->Checked());
        EXPECT_EQ(w.Ui().maxKBEdit->Value(), 250);
        EXPECT_FALSE(IsWindowEnabled(w.Ui().maxKBEdit->Handle())) << "off for PNG";
        const RECT r = windowRect(w);
        EXPECT_EQ(r.left, placed.left);
        EXPECT_EQ(r.top, placed.top);
        EXPECT_EQ(r.right - r.left, placed.right - placed.left);
        EXPECT_EQ(r.bottom - r.top, placed.bottom - placed.top);
        // The list's pane is drawn at the width the user dragged it to.
        EXPECT_TRUE(pumpUntil([&] { return w.Ui().listAndPreview->Children().At(0)->BoundsPixels().Width == leftPane; }))
            << w.Ui().listAndPreview->Children().At(0)->BoundsPixels().Width << " for " << leftPane;
        EXPECT_EQ(w.Ui().listAndPreview->PaneSizes().front(), leftPane);
    });
}

// Two starts on the same file: first with remembered folders that were never created, then with a
// remembered folder that exists but competes with one given at the start.
TEST(MainWinSettings, AGoneFolderIsNotUsedAndAFolderGivenAtStartWins) {
    Watchdog watchdog(120);
    TempDir root;
    useFakeMagick(root / L"tool.log");
    const std::wstring gone = root / L"gone";
    const std::wstring given = root / L"given";
    makeDirAll(given);
    writeFile(given + L"\\b.jpg", readFile(fixture(L"photo.jpg")));
    const std::wstring file = root / L"settings.txt";
    Settings kept;
    kept.sourceFolder = gone;
    kept.targetFolder = gone;
    kept.quality = 50;
    ASSERT_TRUE(saveSettings(file, kept));
    {
        MainWin w(testWorkPaths());
        w.settingsFile = file;
        runMain(w, [&] {
            // Time for a scan that must not happen to show itself; checked at once, the empty list
            // would prove little.
            pumpFor(200);
            EXPECT_EQ(w.Ui().sourceFolder->Text(), L"");
            EXPECT_EQ(w.Ui().targetFolder->Text(), L"");
            EXPECT_EQ(w.SourceList().RowCount(), 0);
            EXPECT_EQ(w.Ui().qualitySelect->Text(), L"50") << "the rest is kept";
        });
    }

    // This folder holds the given one, so scanning it would also list b.jpg alone. Only the text
    // of the source field below tells which of the two was taken.
    kept.sourceFolder = root.path();
    ASSERT_TRUE(saveSettings(file, kept));
    MainWin w(testWorkPaths());
    w.settingsFile = file;
    w.startPaths = {given};
    runMain(w, [&] {
        ASSERT_TRUE(pumpUntil([&] { return w.SourceList().RowCount() == 1; }, 10000));
        EXPECT_EQ(w.Ui().sourceFolder->Text(), given);
        EXPECT_EQ(w.SourceList().items[0].Filename, L"b.jpg");
    });
}

// Three starts, each followed by a look into the file that the closing window wrote: fields left
// alone, only the target changed, and both fields emptied.
TEST(MainWinSettings, FoldersNotShownAtStartAreKeptUntilTheUserChangesTheirFields) {
    Watchdog watchdog(150);
    TempDir root;
    useFakeMagick(root / L"tool.log");
    const std::wstring unplugged = root / L"unplugged";
    const std::wstring photos = root / L"photos";
    const std::wstring chosen = root / L"chosen";
    makeDirAll(photos);
    makeDirAll(chosen);
    writeFile(photos + L"\\old.jpg", readFile(fixture(L"photo.jpg")));
    writeFile(root / L"one.png", readFile(fixture(L"photo.png")));
    const std::wstring file = root / L"settings.txt";
    Settings kept;
    kept.sourceFolder = unplugged;
    kept.targetFolder = unplugged + L"\\out";
    ASSERT_TRUE(saveSettings(file, kept));

    // The drive is not there: nothing shown, nothing forgotten.
    {
        MainWin w(testWorkPaths());
        w.settingsFile = file;
        runMain(w, [&] {
            pumpFor(200);
            EXPECT_EQ(w.Ui().sourceFolder->Text(), L"");
            EXPECT_EQ(w.Ui().targetFolder->Text(), L"");
        });
    }
    // Both fields were empty on the screen when the window closed, so the file cannot simply be
    // given the fields' texts.
    Settings after = loadSettings(file);
    EXPECT_EQ(after.sourceFolder, unplugged);
    EXPECT_EQ(after.targetFolder, unplugged + L"\\out");

    // Started with one image file: the folder of last time is not scanned,
    // and stays remembered; the target the user picks is kept.
    kept.sourceFolder = photos;
    ASSERT_TRUE(saveSettings(file, kept));
    {
        MainWin w(testWorkPaths());
        w.settingsFile = file;
        w.startPaths = {root / L"one.png"};
        runMain(w, [&] {
            ASSERT_TRUE(pumpUntil([&] { return w.SourceList().RowCount() == 1; }, 10000));
            // One row would also come from scanning the remembered folder, which holds old.jpg;
            // the path tells the two apart.
            EXPECT_EQ(w.SourceList().items[0].FullPath(), root / L"one.png");
            EXPECT_EQ(w.Ui().sourceFolder->Text(), L"");
            typeText(w.Ui().targetFolder, chosen);
        });
    }
    after = loadSettings(file);
    EXPECT_EQ(after.sourceFolder, photos);
    EXPECT_EQ(after.targetFolder, chosen);

    // Fields the user empties are emptied.
    {
        MainWin w(testWorkPaths());
        w.settingsFile = file;
        runMain(w, [&] {
            // The fields are emptied only after the scan, so that they hold the remembered folders
            // first and the emptying is a real change.
            ASSERT_TRUE(pumpUntil([&] { return w.SourceList().RowCount() == 1; }, 10000));
            EXPECT_EQ(w.Ui().sourceFolder->Text(), photos);
            EXPECT_EQ(w.Ui().targetFolder->Text(), chosen);
            typeText(w.Ui().sourceFolder, L"");
            typeText(w.Ui().targetFolder, L"");
        });
    }
    after = loadSettings(file);
    EXPECT_EQ(after.sourceFolder, L"");
    EXPECT_EQ(after.targetFolder, L"");
}

TEST(MainWinSettings, RememberedFoldersThatDoNotAnswerAreNamedAndNeitherWaitedForNorForgotten) {
    Watchdog watchdog(150);
    TempDir root;
    useFakeMagick(root / L"tool.log");
    using namespace std::chrono_literals;
    const std::wstring away = L"\\\\away\\share";
    const std::wstring file = root / L"settings.txt";
    Settings kept;
    kept.sourceFolder = away + L"\\photos";
    kept.targetFolder = away + L"\\out";
    ASSERT_TRUE(saveSettings(file, kept));
    writeFile(root / L"one.png", readFile(fixture(L"photo.png")));
    // A server that is away: the system would answer only after its time-out.
    auto folderThere = [&](const std::wstring& folder) {
        if (folder.rfind(away, 0) == 0) return answerWithin([] { std::this_thread::sleep_for(20s); return false; }, 300ms);
        return isExistFolderWithin(folder, 3s);
    };
    std::vector<std::wstring> seen;
    {
        MainWin w(testWorkPaths());
        w.settingsFile = file;
        // Set before runMain, because the remembered folders are asked about during the start.
        w.folderThere = folderThere;
        // Made before there is a main window, hence nullptr, so that the box shown during the
        // start is seen as well.
        ScreenWatcher watcher(nullptr);
        const auto start = std::chrono::steady_clock::now();
        runMain(w, [&] {
            EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "not held for the time-out";
            EXPECT_EQ(w.Ui().sourceFolder->Text(), L"");
            EXPECT_EQ(w.Ui().targetFolder->Text(), L"");
            // A job to a folder that does not answer stops with a word.
            w.addSourceImages({root / L"one.png"});
            typeText(w.Ui().targetFolder, away);
            // With a name, an image and a target all given, the silent target is what is left to
            // stop the job.
            typeText(w.Ui().workNameEdit, L"trip");
            click(button(w, L"변환시작"));
            ASSERT_TRUE(pumpUntil([&] { return watcher.boxes().size() >= 2; }, 10000));
            pumpFor(200);
            seen = watcher.texts();
            // Back to the empty text that the field had at the start. The file must then still
            // hold the remembered target, as checked at the end.
            typeText(w.Ui().targetFolder, L"");
        });
        // Two waits of 20 seconds would already make 40, so this limit also covers the job's own
        // question about the target.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    }
    ASSERT_EQ(seen.size(), 2u);
    // One box for both folders, the target named before the source.
    EXPECT_EQ(seen[0], L"기억해 둔 폴더가 응답하지 않아 쓰지 않았습니다.\n" + kept.targetFolder + L"\n" + kept.sourceFolder);
    EXPECT_EQ(seen[1], L"저장경로가 응답하지 않습니다. 연결을 확인한 뒤 다시 시작하세요.\n" + away);
    const Settings after = loadSettings(file);
    EXPECT_EQ(after.sourceFolder, kept.sourceFolder);
    EXPECT_EQ(after.targetFolder, kept.targetFolder);
}
