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

RECT windowRect(mainWin& w) {
    RECT r{};
    GetWindowRect(w.wm->Window()->Handle(), &r);
    return r;
}

// The list's pane width once the layout passes have settled: the same for
// half a second.
int settledListWidth(mainWin& w) {
    int last = -1;
    auto since = std::chrono::steady_clock::now();
    pumpUntil(
        [&] {
            const int now = w.split->Children().At(0)->BoundsPixels().Width;
            if (now != last) {
                last = now;
                since = std::chrono::steady_clock::now();
            }
            return std::chrono::steady_clock::now() - since > std::chrono::milliseconds(500);
        },
        10000);
    return last;
}

// Drags the splitter's handle sideways by dx with the mouse.
void dragSplitter(mainWin& w, int dx) {
    WidgetBase* handle = w.split->Children().At(1);
    SendMessageW(handle->Handle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2, 10));
    SendMessageW(handle->Handle(), WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(static_cast<WORD>(2 + dx), 10));
    SendMessageW(handle->Handle(), WM_LBUTTONUP, 0, MAKELPARAM(static_cast<WORD>(2 + dx), 10));
}

}  // namespace

TEST(MainWinSettings, WhatTheUserSetIsThereAtTheNextStart) {
    Watchdog watchdog(150);
    TempDir root;
    useFakeMagick(root / L"tool.log");
    const std::wstring src = root / L"사진";
    const std::wstring out = root / L"결과";
    makeDirAll(src);
    makeDirAll(out);
    writeFile(src + L"\\a.png", readFile(fixture(L"photo.png")));
    const std::wstring file = root / L"settings.txt";

    RECT placed{};
    int leftPane = 0;
    {
        mainWin w;
        w.settingsFile = file;
        runMain(w, [&] {
            // A first start: the defaults.
            EXPECT_EQ(w.convFormatSelect->Text(), L"WEBP");
            EXPECT_EQ(w.qualitySelect->Text(), L"75");
            EXPECT_EQ(w.srcPath->Text(), L"");
            w.useSourceFolder(src);
            typeText(w.targetPath, out);
            ASSERT_FALSE(w.convFormatSelect->SetCurrentIndex(2));  // PNG
            ASSERT_FALSE(w.qualitySelect->SetCurrentIndex(2));     // 90
            click(w.widthRadio);
            ASSERT_FALSE(w.widthSelect->SetCurrentIndex(7));  // 1280
            ASSERT_FALSE(w.heightEdit->SetValue(600));
            ASSERT_FALSE(w.threadCntSelect->SetCurrentIndex(0));  // 2
            click(w.noEnlargeCheck);
            click(w.stripMetadataCheck);
            EXPECT_EQ(w.nameFromSelect->Text(), L"작업명칭으로 이름");
            ASSERT_FALSE(w.nameFromSelect->SetCurrentIndex(1));
            EXPECT_FALSE(w.keepFoldersCheck->Checked());
            click(w.keepFoldersCheck);
            EXPECT_FALSE(w.keepDatesCheck->Checked());
            click(w.keepDatesCheck);
            EXPECT_EQ(w.maxKBEdit->Value(), 0);
            ASSERT_FALSE(w.maxKBEdit->SetValue(250));
            SetWindowPos(w.wm->Window()->Handle(), nullptr, 10, 30, 1260, 720, SWP_NOZORDER | SWP_NOACTIVATE);
            const int before = settledListWidth(w);
            // The list's pane is at its narrowest: widened by the user.
            dragSplitter(w, 60);
            leftPane = settledListWidth(w);
            ASSERT_EQ(leftPane, before + 60) << "the drag moved the handle";
            EXPECT_EQ(w.split->PaneSizes().front(), leftPane);
            placed = windowRect(w);
        });
    }
    ASSERT_TRUE(fileExists(file)) << "written when the window closed";

    mainWin w;
    w.settingsFile = file;
    runMain(w, [&] {
        ASSERT_TRUE(pumpUntil([&] { return w.srcCbModel->RowCount() == 1; }, 10000)) << "the source folder scanned";
        EXPECT_EQ(w.srcPath->Text(), src);
        EXPECT_EQ(w.targetPath->Text(), out);
        EXPECT_EQ(w.convFormatSelect->Text(), L"PNG");
        EXPECT_EQ(w.qualitySelect->Text(), L"90");
        EXPECT_EQ(checkedWorkType(w.noneRadio), L"width");
        EXPECT_TRUE(w.widthRadio->Checked());
        EXPECT_FALSE(w.noneRadio->Checked());
        EXPECT_TRUE(IsWindowEnabled(w.widthEdit->Handle()));
        EXPECT_FALSE(IsWindowEnabled(w.heightEdit->Handle()));
        EXPECT_EQ(w.widthEdit->Value(), 1280);
        EXPECT_EQ(w.heightEdit->Value(), 600);
        EXPECT_EQ(w.threadCntSelect->Text(), L"2");
        EXPECT_TRUE(w.noEnlargeCheck->Checked());
        EXPECT_TRUE(w.stripMetadataCheck->Checked());
        EXPECT_EQ(w.nameFromSelect->Text(), L"원본 파일 이름");
        EXPECT_TRUE(w.keepFoldersCheck->Checked());
        EXPECT_TRUE(w.keepDatesCheck->Checked());
        EXPECT_EQ(w.maxKBEdit->Value(), 250);
        EXPECT_FALSE(IsWindowEnabled(w.maxKBEdit->Handle())) << "off for PNG";
        const RECT r = windowRect(w);
        EXPECT_EQ(r.left, placed.left);
        EXPECT_EQ(r.top, placed.top);
        EXPECT_EQ(r.right - r.left, placed.right - placed.left);
        EXPECT_EQ(r.bottom - r.top, placed.bottom - placed.top);
        // The list's pane is drawn at the width the user dragged it to.
        EXPECT_TRUE(pumpUntil([&] { return w.split->Children().At(0)->BoundsPixels().Width == leftPane; }))
            << w.split->Children().At(0)->BoundsPixels().Width << " for " << leftPane;
        EXPECT_EQ(w.split->PaneSizes().front(), leftPane);
    });
}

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
        mainWin w;
        w.settingsFile = file;
        runMain(w, [&] {
            pumpFor(200);
            EXPECT_EQ(w.srcPath->Text(), L"");
            EXPECT_EQ(w.targetPath->Text(), L"");
            EXPECT_EQ(w.srcCbModel->RowCount(), 0);
            EXPECT_EQ(w.qualitySelect->Text(), L"50") << "the rest is kept";
        });
    }

    kept.sourceFolder = root.path();
    ASSERT_TRUE(saveSettings(file, kept));
    mainWin w;
    w.settingsFile = file;
    w.startPaths = {given};
    runMain(w, [&] {
        ASSERT_TRUE(pumpUntil([&] { return w.srcCbModel->RowCount() == 1; }, 10000));
        EXPECT_EQ(w.srcPath->Text(), given);
        EXPECT_EQ(w.srcCbModel->items[0].Filename, L"b.jpg");
    });
}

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
        mainWin w;
        w.settingsFile = file;
        runMain(w, [&] {
            pumpFor(200);
            EXPECT_EQ(w.srcPath->Text(), L"");
            EXPECT_EQ(w.targetPath->Text(), L"");
        });
    }
    Settings after = loadSettings(file);
    EXPECT_EQ(after.sourceFolder, unplugged);
    EXPECT_EQ(after.targetFolder, unplugged + L"\\out");

    // Started with one image file: the folder of last time is not scanned,
    // and stays remembered; the target the user picks is kept.
    kept.sourceFolder = photos;
    ASSERT_TRUE(saveSettings(file, kept));
    {
        mainWin w;
        w.settingsFile = file;
        w.startPaths = {root / L"one.png"};
        runMain(w, [&] {
            ASSERT_TRUE(pumpUntil([&] { return w.srcCbModel->RowCount() == 1; }, 10000));
            EXPECT_EQ(w.srcCbModel->items[0].FullPath(), root / L"one.png");
            EXPECT_EQ(w.srcPath->Text(), L"");
            typeText(w.targetPath, chosen);
        });
    }
    after = loadSettings(file);
    EXPECT_EQ(after.sourceFolder, photos);
    EXPECT_EQ(after.targetFolder, chosen);

    // Fields the user empties are emptied.
    {
        mainWin w;
        w.settingsFile = file;
        runMain(w, [&] {
            ASSERT_TRUE(pumpUntil([&] { return w.srcCbModel->RowCount() == 1; }, 10000));
            EXPECT_EQ(w.srcPath->Text(), photos);
            EXPECT_EQ(w.targetPath->Text(), chosen);
            typeText(w.srcPath, L"");
            typeText(w.targetPath, L"");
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
        mainWin w;
        w.settingsFile = file;
        w.folderThere = folderThere;
        ScreenWatcher watcher(nullptr);
        const auto start = std::chrono::steady_clock::now();
        runMain(w, [&] {
            EXPECT_LT(std::chrono::steady_clock::now() - start, 10s) << "not held for the time-out";
            EXPECT_EQ(w.srcPath->Text(), L"");
            EXPECT_EQ(w.targetPath->Text(), L"");
            // A job to a folder that does not answer stops with a word.
            w.addSourceImages({root / L"one.png"});
            typeText(w.targetPath, away);
            typeText(w.workNameEdit, L"trip");
            click(button(w, L"변환시작"));
            ASSERT_TRUE(pumpUntil([&] { return watcher.boxes().size() >= 2; }, 10000));
            pumpFor(200);
            seen = watcher.texts();
            typeText(w.targetPath, L"");
        });
        EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    }
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], L"기억해 둔 폴더가 응답하지 않아 쓰지 않았습니다.\n" + kept.targetFolder + L"\n" + kept.sourceFolder);
    EXPECT_EQ(seen[1], L"저장경로가 응답하지 않습니다. 연결을 확인한 뒤 다시 시작하세요.\n" + away);
    const Settings after = loadSettings(file);
    EXPECT_EQ(after.sourceFolder, kept.sourceFolder);
    EXPECT_EQ(after.targetFolder, kept.targetFolder);
}
