// The preview beside the list, through the real main window and the real
// tool: which row is shown, what the view shows, and what is not redone.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "app/mainwin_driver.h"
#include "base/paths.h"
#include "support/testsupport.h"
#include "support/windowsupport.h"

using namespace testing_support;

namespace {

// The colour the view shows at a point given as fractions of the drawn
// image, which is scaled to fit the view and centred in it.
COLORREF viewColorAt(MainWin& w, double fx, double fy) {
    UpdateWindow(w.Ui().previewView->Handle());
    const Capture shot(w.Builder().Window()->Handle());
    RECT view;
    GetClientRect(w.Ui().previewView->Handle(), &view);
    const ::Size image = w.ShownImage()->Size();
    const double scale = std::min(static_cast<double>(view.right) / image.Width,
                                  static_cast<double>(view.bottom) / image.Height);
    const double drawnW = image.Width * scale, drawnH = image.Height * scale;
    const int x = static_cast<int>((view.right - drawnW) / 2 + fx * drawnW);
    const int y = static_cast<int>((view.bottom - drawnH) / 2 + fy * drawnH);
    return shot.at(w.Ui().previewView->Handle(), x, y);
}

// Which of red or blue a colour is, or neither.
std::string redOrBlue(COLORREF c) {
    if (GetRValue(c) > 200 && GetGValue(c) < 60 && GetBValue(c) < 60) return "red";
    if (GetBValue(c) > 200 && GetRValue(c) < 60 && GetGValue(c) < 60) return "blue";
    return std::to_string(GetRValue(c)) + "," + std::to_string(GetGValue(c)) + "," + std::to_string(GetBValue(c));
}

}  // namespace

TEST(MainWinPreview, TheViewShowsTheImageAsItWillComeOutTurned) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::wstring folder = root / L"그림";
    makeDirAll(folder);
    writeFile(folder + L"\\halves.png", readFile(fixture(L"redleft.png")));
    writeFile(folder + L"\\disc.webp", readFile(fixture(L"disc.webp")));
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        w.useSourceFolder(folder);
        ASSERT_EQ(w.SourceList().RowCount(), 2);
        ASSERT_EQ(w.SourceList().items[1].Filename, L"halves.png");
        const std::wstring halves = w.SourceList().items[1].FullPath();

        clickRow(w.Ui().sourceTable, 1);
        ASSERT_TRUE(waitForPreview(w, halves));
        EXPECT_EQ(redOrBlue(viewColorAt(w, 0.25, 0.5)), "red");
        EXPECT_EQ(redOrBlue(viewColorAt(w, 0.75, 0.5)), "blue");

        click(button(w, L"회전 ->"));
        EXPECT_EQ(cellText(w.Ui().sourceTable, 1, 3), L"90");
        ASSERT_TRUE(waitForPreview(w, halves, 90));
        EXPECT_EQ(w.ShownImage()->Size().Height, 2 * w.ShownImage()->Size().Width);
        EXPECT_EQ(redOrBlue(viewColorAt(w, 0.5, 0.25)), "red") << "the left half turned right is on top";
        EXPECT_EQ(redOrBlue(viewColorAt(w, 0.5, 0.75)), "blue");

        // A WebP source shows too: a red disc on a transparent square.
        clickRow(w.Ui().sourceTable, 0);
        ASSERT_TRUE(waitForPreview(w, w.SourceList().items[0].FullPath()));
        EXPECT_EQ(redOrBlue(viewColorAt(w, 0.5, 0.5)), "red");
    });
}

TEST(MainWinPreview, RowsShownAlreadyAreNotLoadedAgainAndSelectionsPreviewTheirMovingEnd) {
    Watchdog watchdog(150);
    useRealMagick();
    TempDir root;
    const std::wstring folder = root / L"사진";
    makeDirAll(folder);
    const std::string photo = readFile(fixture(L"photo.jpg"));
    for (int i = 0; i < 8; ++i) writeFile(folder + L"\\" + std::to_wstring(i) + L".jpg", photo);
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        w.useSourceFolder(folder);
        const HWND lv = w.Ui().sourceTable->hwndNormalLV;
        auto path = [&](int row) { return w.SourceList().items[static_cast<size_t>(row)].FullPath(); };

        clickRow(w.Ui().sourceTable, 2);
        ASSERT_TRUE(waitForPreview(w, path(2)));
        const std::shared_ptr<Image> shown = w.ShownImage();
        clickRow(w.Ui().sourceTable, 2);
        pumpFor(300);
        EXPECT_EQ(w.ShownImage(), shown) << "the row already shown is not loaded again";

        // Shift+Down grows the selection at its bottom: the new bottom row.
        {
            HeldKey shift(VK_SHIFT);
            pressKey(lv, VK_DOWN);
        }
        EXPECT_EQ(w.Ui().sourceTable->SelectedIndexes(), (std::vector<int>{2, 3}));
        EXPECT_TRUE(waitForPreview(w, path(3)));
        EXPECT_EQ(w.LastSelection(), (std::vector<int>{2, 3}));

        // Upwards from row 6: the new top row.
        clickRow(w.Ui().sourceTable, 6);
        ASSERT_TRUE(waitForPreview(w, path(6)));
        {
            HeldKey shift(VK_SHIFT);
            pressKey(lv, VK_UP);
            pressKey(lv, VK_UP);
        }
        EXPECT_EQ(w.Ui().sourceTable->SelectedIndexes(), (std::vector<int>{4, 5, 6}));
        EXPECT_TRUE(waitForPreview(w, path(4)));

        // A cleared selection requests nothing and is not remembered.
        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes({}));
        pumpFor(300);
        EXPECT_EQ(w.PreviewedRow(), 4);
        EXPECT_EQ(w.PreviewedPath(), path(4));
        EXPECT_EQ(w.LastSelection(), (std::vector<int>{4, 5, 6}));

        // After a reset the same source is loaded again.
        const std::shared_ptr<Image> before = w.ShownImage();
        click(button(w, L"초기화"));
        EXPECT_EQ(w.SourceList().RowCount(), 0);
        w.useSourceFolder(folder);
        clickRow(w.Ui().sourceTable, 4);
        ASSERT_TRUE(waitForPreview(w, path(4)));
        EXPECT_NE(w.ShownImage(), before);
    });
}

TEST(MainWinPreview, ASourceTheToolCannotReadLeavesTheViewEmptyAndIsNotRetried) {
    Watchdog watchdog(90);
    TempDir root;
    const std::wstring log = root / L"tool.log";
    useFakeMagick(log);
    const std::wstring folder = root / L"src";
    makeDirAll(folder);
    // The stand-in leaves a text where the preview should be: nothing loads it.
    writeFile(folder + L"\\bad.jpg", "x");
    auto runs = [&] {
        size_t n = 0;
        for (const auto& row : readFakeLog(log))
            if (row[0] == "start") ++n;
        return n;
    };
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        w.useSourceFolder(folder);
        clickRow(w.Ui().sourceTable, 0);
        ASSERT_TRUE(pumpUntil([&] { return runs() == 1; }, 10000));
        pumpFor(300);
        EXPECT_EQ(w.PreviewedPath(), w.SourceList().items[0].FullPath());
        EXPECT_EQ(w.ShownImage(), nullptr);
        EXPECT_EQ(w.Ui().previewView->Image(), nullptr);
        clickRow(w.Ui().sourceTable, 0);
        pumpFor(500);
        EXPECT_EQ(runs(), 1u) << "the same source and rotation is not tried again";
    });
    SetEnvironmentVariableW(L"FAKE_MAGICK_LOG", nullptr);
}

TEST(MainWinPreview, ResetWhileAPreviewIsMadeAnswersAtOnceAndLeavesNoPreviewFile) {
    Watchdog watchdog(90);
    TempDir root;
    const std::wstring log = root / L"tool.log";
    useFakeMagick(log);
    // The stand-in takes as long as a very large photo would.
    EnvironmentOverride slow(L"FAKE_MAGICK_SLEEP_MS", std::wstring(L"2500"));
    WorkPaths paths = testWorkPaths();
    paths.workFolder = root / L"temp";
    ASSERT_TRUE(makeDirAll(paths.workFolder));
    const std::wstring src = root / L"src";
    ASSERT_TRUE(makeDirAll(src));
    writeFile(src + L"\\huge.jpg", readFile(fixture(L"photo.jpg")));
    auto runs = [&](const char* what) {
        size_t n = 0;
        for (const auto& row : readFakeLog(log)) n += row[0] == what;
        return n;
    };
    MainWin w(paths);
    w.startPaths = {src};
    runMain(w, [&] {
        const HWND main = w.Builder().Window()->Handle();
        clickRow(w.Ui().sourceTable, 0);
        ASSERT_TRUE(pumpUntil([&] { return runs("start") == 1; }, 10000));

        const ULONGLONG before = GetTickCount64();
        click(button(w, L"초기화"));
        EXPECT_LT(GetTickCount64() - before, 100u) << "초기화 does not wait for the preview";
        EXPECT_EQ(w.SourceList().RowCount(), 0);

        // Until the run has ended, the window answers a message sent from
        // elsewhere as a person's input would be taken.
        std::atomic<ULONGLONG> worst{0};
        std::atomic<bool> done{false}, asked{false};
        std::jthread asker([&] {
            while (!done) {
                const ULONGLONG t = GetTickCount64();
                DWORD_PTR ignored = 0;
                SendMessageTimeoutW(main, WM_NULL, 0, 0, SMTO_NORMAL, 5000, &ignored);
                worst = std::max<ULONGLONG>(worst, GetTickCount64() - t);
                Sleep(20);
            }
            asked = true;
        });
        EXPECT_TRUE(pumpUntil([&] { return runs("end") == 1; }, 10000));
        pumpFor(300);
        done = true;
        // Answering its last message, which a plain join would leave waiting.
        pumpUntil([&] { return asked.load(); }, 10000);
        asker.join();
        EXPECT_LT(worst.load(), 100u);
        EXPECT_TRUE(listFiles(paths.workFolder).empty()) << "the abandoned preview's file is removed";
        EXPECT_EQ(w.Ui().previewView->Image(), nullptr) << "nothing of the old list is shown";
    });
}
