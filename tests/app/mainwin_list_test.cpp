// The list commands through the real main window: rows deleted, prefixed and
// turned with the buttons and the keys, and what the table and the preview
// show afterwards.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>

#include <functional>
#include <map>
#include <optional>

#include "app/mainwin_driver.h"
#include "base/paths.h"
#include "support/testsupport.h"
#include "support/windowsupport.h"

using namespace testing_support;

namespace {

// A folder of ten small photos, 00.jpg to 09.jpg.
std::wstring tenPhotos(const TempDir& root) {
    const std::wstring folder = root / L"사진";
    makeDirAll(folder);
    const std::string photo = readFile(fixture(L"photo.jpg"));
    // The single digit behind a fixed 0 keeps name order equal to number order. An eleventh file
    // would be 010.jpg, which sorts before 02.jpg and would break the row numbers used below.
    for (int i = 0; i < 10; ++i) writeFile(folder + L"\\0" + std::to_wstring(i) + L".jpg", photo);
    return folder;
}

// Reads the list behind the table, not the table itself. Tests that care about what is on screen
// pair it with shownRows or cellText.
std::vector<std::wstring> fileNames(const MainWin& w) {
    std::vector<std::wstring> names;
    for (const auto& item : w.SourceList().items) names.push_back(item.Filename);
    return names;
}

// Builds names the way tenPhotos does, in the order given: names({0, 2}) gives 00.jpg and 02.jpg.
std::vector<std::wstring> names(std::initializer_list<int> rows) {
    std::vector<std::wstring> out;
    for (int r : rows) out.push_back(L"0" + std::to_wstring(r) + L".jpg");
    return out;
}

}  // namespace

TEST(MainWinList, DeletingRowsKeepsTheRestInOrderAndPreviewsTheRightRow) {
    Watchdog watchdog(150);
    useRealMagick();
    TempDir root;
    const std::wstring folder = tenPhotos(root);
    struct Case {
        // Row numbers as they are before the deletion.
        std::vector<int> selected;
        bool byKey;
        std::vector<std::wstring> left;
        int previewed;  // -1: none requested any more
        int current;    // the table's current row afterwards; -2: not looked at
    };
    // The row expected in the preview is the one above the first removed row: with 3 and 5 gone
    // that is 2. With 0 gone there is none above, so it is row 0 of what is left, which is 01.jpg.
    // With all ten gone no row remains and -1 is expected.
    const Case cases[] = {
        {{3, 5}, false, names({0, 1, 2, 4, 6, 7, 8, 9}), 2, 2},
        {{0, 4}, true, names({1, 2, 3, 5, 6, 7, 8, 9}), 0, -2},
        {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}, true, {}, -1, -2},
    };
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.selected.size());
            // Loading the folder again undoes the previous case's deletions, so every case starts
            // from ten rows.
            w.useSourceFolder(folder);
            ASSERT_EQ(w.SourceList().RowCount(), 10);
            // The preview starts on row 7, away from every expected result. In the first case that
            // row survives the deletion and the preview must still move to row 2.
            clickRow(w.Ui().sourceTable, 7);
            ASSERT_TRUE(waitForPreview(w, w.SourceList().items[7].FullPath()));
            // Copied before the deletion, because the last case empties the list and the path
            // could no longer be read from it.
            const std::wstring seventh = w.SourceList().items[7].FullPath();
            // A result that tests false counts as success for the table's setters, hence
            // ASSERT_FALSE here and on similar calls.
            ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes(c.selected));
            if (c.byKey) pressKey(w.Ui().sourceTable->hwndNormalLV, VK_DELETE);
            else click(button(w, L"선택된 파일 리스트에서 삭제"));
            EXPECT_EQ(fileNames(w), c.left);
            // The table must have dropped its rows too, not just the list behind it.
            EXPECT_EQ(shownRows(w.Ui().sourceTable).size(), c.left.size());
            EXPECT_EQ(w.PreviewedRow(), c.previewed);
            if (c.current != -2) {
                EXPECT_EQ(w.Ui().sourceTable->CurrentIndex(), c.current);
            }
            if (c.previewed >= 0) {
                // The index counts in the shortened list. In the second case items[0] is now
                // 01.jpg, so a preview still showing 00.jpg would not pass.
                EXPECT_TRUE(waitForPreview(w, w.SourceList().items[static_cast<size_t>(c.previewed)].FullPath()));
            } else {
                // Messages run on for a while so that a late change to the preview would show
                // before the checks.
                pumpFor(200);
                EXPECT_EQ(w.PreviewedPath(), seventh) << "the last image stays in the preview";
                EXPECT_NE(w.Ui().previewView->Image(), nullptr);
            }
        }
        // Nothing selected: nothing deleted.
        w.useSourceFolder(folder);
        // The selection is emptied explicitly, so the click below cannot act on rows left
        // selected.
        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes({}));
        click(button(w, L"선택된 파일 리스트에서 삭제"));
        EXPECT_EQ(w.SourceList().RowCount(), 10);
    });
}

TEST(MainWinList, PrefixesGoToTheSelectedOrTheCheckedRows) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::wstring folder = tenPhotos(root);
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        // One watcher lives through the whole body and its boxes add up. The counts further down
        // rely on that.
        ScreenWatcher watcher(w.Builder().Window()->Handle());
        w.useSourceFolder(folder);
        const HWND lv = w.Ui().sourceTable->hwndNormalLV;
        // Reads column 2 of every row as the table shows it, so a prefix stored in the list but
        // not displayed would fail the comparison.
        auto prefixes = [&] {
            std::vector<std::wstring> p;
            for (int row = 0; row < w.SourceList().RowCount(); ++row) p.push_back(cellText(w.Ui().sourceTable, row, 2));
            return p;
        };
        // Ten empty strings, one for each row of the folder.
        const std::vector<std::wstring> none(10);

        // Enter with nothing selected changes nothing.
        typeText(w.Ui().prefixEdit, L"beach");
        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes({}));
        pressKey(lv, VK_RETURN);
        EXPECT_EQ(prefixes(), none);

        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes({1, 2}));
        pressKey(lv, VK_RETURN);
        // The expected column is carried on from step to step and compared whole, so a prefix
        // landing on a wrong row is caught as well as a missing one.
        std::vector<std::wstring> expected = none;
        expected[1] = expected[2] = L"beach";
        EXPECT_EQ(prefixes(), expected);

        // Rows 0 and 4 are checked while 1 and 2 stay selected. The two sets do not overlap, so
        // the result tells which of them a button used.
        clickCheckBox(w.Ui().sourceTable, 0);
        clickCheckBox(w.Ui().sourceTable, 4);
        ASSERT_TRUE(w.SourceList().items[0].checked && w.SourceList().items[4].checked);
        typeText(w.Ui().prefixEdit, L"바다");
        click(button(w, L"체크된 파일에 적용"));
        expected[0] = expected[4] = L"바다";
        EXPECT_EQ(prefixes(), expected) << "the selection does not matter";
        // Rows 1 and 2 must still be selected here: ticking the boxes of 0 and 4 may not have
        // changed the selection.
        click(button(w, L"선택된 파일에 적용"));
        expected[1] = expected[2] = L"바다";
        EXPECT_EQ(prefixes(), expected);

        // Texts that cannot name a sub-folder are refused and change nothing.
        const std::pair<const wchar_t*, const wchar_t*> refused[] = {
            {L"2023/07", L"Prefix에는 \\ / : * ? \" < > | 문자와 제어 문자를 쓸 수 없습니다."},
            {L"a:b", L"Prefix에는 \\ / : * ? \" < > | 문자와 제어 문자를 쓸 수 없습니다."},
            {L"trip.", L"Prefix는 공백이나 점(.)으로 끝날 수 없습니다."},
            {L"trip ", L"Prefix는 공백이나 점(.)으로 끝날 수 없습니다."},
            {L"..", L"Prefix는 점(.)이나 공백만으로 지을 수 없습니다."},
            {L"CON", L"Prefix \"CON\"은(는) 폴더 이름으로 쓸 수 없습니다."},
        };
        // Counts the refusals so far and also picks the button: even counts use the one for
        // selected rows, odd counts the one for checked rows. So 2023/07 goes through the first,
        // a:b through the second, and the two bad endings take one each.
        size_t boxes = 0;
        for (auto [text, message] : refused) {
            typeText(w.Ui().prefixEdit, text);
            click(boxes % 2 ? button(w, L"체크된 파일에 적용") : button(w, L"선택된 파일에 적용"));
            ++boxes;
            // Compares for equality, so a refusal that raised two boxes would not slip through in
            // the end. The newest box is then the one for this text.
            ASSERT_TRUE(pumpUntil([&] { return watcher.boxes().size() == boxes; }, 10000));
            EXPECT_EQ(watcher.boxes().back().text, message);
            EXPECT_TRUE(watcher.boxes().back().owned);
            EXPECT_EQ(prefixes(), expected) << "refused: nothing changed";
        }

        // An empty prefix clears the checked rows' prefixes.
        typeText(w.Ui().prefixEdit, L"");
        click(button(w, L"체크된 파일에 적용"));
        // Rows 1 and 2 keep their prefix, since they are selected but not checked.
        expected[0] = expected[4] = L"";
        EXPECT_EQ(prefixes(), expected);
        // The count is still that of the six refusals: an empty text raises no box.
        EXPECT_EQ(watcher.boxes().size(), boxes);
    });
}

TEST(MainWinList, TurnsStayWithinAWholeTurnAndTheTableKeepsTheFocus) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::wstring folder = tenPhotos(root);
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        w.useSourceFolder(folder);
        const HWND lv = w.Ui().sourceTable->hwndNormalLV;
        // Row 3 selected, row 5 previewed after it (as the list's commands
        // ask for it).
        clickRow(w.Ui().sourceTable, 3);
        ASSERT_TRUE(waitForPreview(w, w.SourceList().items[3].FullPath()));
        // Moves the preview without touching the selection. The turned row and the previewed row
        // now differ, which the next steps need.
        w.updatePreview(5);
        ASSERT_EQ(w.Ui().sourceTable->SelectedIndexes(), std::vector<int>{3});
        const std::wstring first = w.SourceList().items[5].FullPath();
        ASSERT_TRUE(waitForPreview(w, first));

        // Row 3 alone turned: the preview stays on row 5, the row shown last.
        std::vector<std::wstring> shown;
        // Four quarter turns go 90, 180, 270 and then 360, which is brought back to 0.
        for (int i = 0; i < 4; ++i) {
            click(button(w, L"회전 ->"));
            shown.push_back(cellText(w.Ui().sourceTable, 3, 3));
        }
        EXPECT_EQ(shown, (std::vector<std::wstring>{L"90", L"180", L"270", L"0"}));
        EXPECT_EQ(w.PreviewedRow(), 5);
        // Gives a wrongly requested preview time to arrive. Checking at once could pass merely
        // because the new image was not ready.
        pumpFor(200);
        EXPECT_EQ(w.PreviewedPath(), first);
        EXPECT_EQ(w.PreviewedRotation(), 0);

        shown.clear();
        // Turning left counts downwards from 0 and keeps the sign: -90 is shown as such, not as
        // 270, and the fourth step, -360, becomes 0.
        for (int i = 0; i < 4; ++i) {
            pressKey(lv, VK_LEFT);
            shown.push_back(cellText(w.Ui().sourceTable, 3, 3));
        }
        EXPECT_EQ(shown, (std::vector<std::wstring>{L"-90", L"-180", L"-270", L"0"}));

        // Mixed: 270 turned left gives 180, -90 turned right gives 0; both
        // rows at once, the keys reaching the main window acting as in the list.
        w.SourceList().items[3].Rotate = 270;
        // Set directly in the list to reach a mix of signs without many clicks. The cell is read
        // further down, after a command has turned the row.
        w.SourceList().items[5].Rotate = -90;
        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes({3}));
        click(button(w, L"<- 회전"));
        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes({5}));
        // Sent to the main window's handle instead of the list view's. Row 5 goes from -90 to 0,
        // while row 3 was turned by the button just before, from 270 to 180.
        pressKey(w.Builder().Window()->Handle(), VK_RIGHT);
        EXPECT_EQ(w.SourceList().items[3].Rotate, 180);
        EXPECT_EQ(w.SourceList().items[5].Rotate, 0);
        EXPECT_EQ(cellText(w.Ui().sourceTable, 3, 3), L"180");

        // Without a selection nothing turns, but the table takes the focus.
        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes({}));
        // The focus is first moved away to the prefix box. Otherwise finding it on the list view
        // afterwards would prove nothing.
        SetFocus(w.Ui().prefixEdit->Handle());
        click(button(w, L"회전 ->"));
        EXPECT_EQ(GetFocus(), lv);
        int sum = 0;
        // Absolute values, because a wrong 90 on one row and -90 on another would cancel out in a
        // plain sum.
        for (const auto& item : w.SourceList().items) sum += std::abs(item.Rotate);
        EXPECT_EQ(sum, 180) << "only row 3's 180";

        // The previewed row turned: shown again at its new rotation.
        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes({5}));
        pressKey(lv, VK_RIGHT);
        // The path is the one shown before, so it is the rotation, 90, that tells the new preview
        // from the old one.
        EXPECT_TRUE(waitForPreview(w, first, 90));

        // Enter and Left with the focus on the main window itself act on the
        // list as well, and Delete deletes the selection.
        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes({2}));
        typeText(w.Ui().prefixEdit, L"창");
        pressKey(w.Builder().Window()->Handle(), VK_RETURN);
        pressKey(w.Builder().Window()->Handle(), VK_LEFT);
        EXPECT_EQ(cellText(w.Ui().sourceTable, 2, 2), L"창");
        EXPECT_EQ(cellText(w.Ui().sourceTable, 2, 3), L"-90");
        ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes({0, 1}));
        pressKey(w.Builder().Window()->Handle(), VK_DELETE);
        EXPECT_EQ(w.SourceList().RowCount(), 8);
    });
}

TEST(MainWinList, PickCheckPrefixTurnAndConvertTheWholeWay) {
    Watchdog watchdog(150);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"원본";
    makeDirAll(src + L"\\b");
    writeFile(src + L"\\halves.png", readFile(fixture(L"redleft.png")));
    writeFile(src + L"\\photo.jpg", readFile(fixture(L"photo.jpg")));
    // Placed in a sub-folder, so the three rows expected below need the scan to go into folders.
    writeFile(src + L"\\b\\photo.webp", readFile(fixture(L"photo.webp")));
    // The original bytes are kept for the comparison after the job, at the end of the test.
    std::map<std::wstring, std::string> before;
    for (const wchar_t* f : {L"\\halves.png", L"\\photo.jpg", L"\\b\\photo.webp"}) before[f] = readFile(src + f);
    const std::wstring out = root / L"out";
    MainWin w(testWorkPaths());
    // Stands in for the folder dialog. The title tells the two buttons apart: the source title
    // gives src, any other title gives the output folder.
    w.pickFolder = [&](const std::wstring& title) {
        return std::optional<std::wstring>(title == L"원본경로 선택" ? src : out);
    };
    runMain(w, [&] {
        // Ended before the job: two watchers would race for its box.
        std::optional<ScreenWatcher> setup(std::in_place, w.Builder().Window()->Handle());
        const HWND lv = w.Ui().sourceTable->hwndNormalLV;
        click(w.Ui().pickSourceButton);
        click(w.Ui().pickTargetButton);
        ASSERT_EQ(w.SourceList().RowCount(), 3);
        // Finds a row by name, so the test does not depend on the order in which the scan lists
        // the files.
        auto rowOf = [&](const std::wstring& name) {
            for (int row = 0; row < 3; ++row)
                if (w.SourceList().items[static_cast<size_t>(row)].Filename == name) return row;
            // The non-fatal kind of failure, as gtest's fatal macros need a function returning
            // void. Row 0 then lets the test run on with the failure recorded.
            ADD_FAILURE() << "no row";
            return 0;
        };
        const int halves = rowOf(L"halves.png"), jpg = rowOf(L"photo.jpg"), webp = rowOf(L"photo.webp");

        clickCheckBox(w.Ui().sourceTable, halves);
        clickCheckBox(w.Ui().sourceTable, jpg);
        typeText(w.Ui().prefixEdit, L"선물");
        click(button(w, L"체크된 파일에 적용"));
        clickRow(w.Ui().sourceTable, webp);
        typeText(w.Ui().prefixEdit, L"web");
        pressKey(lv, VK_RETURN);
        pressKey(lv, VK_LEFT);
        clickRow(w.Ui().sourceTable, halves);
        pressKey(lv, VK_RIGHT);
        EXPECT_EQ(cellText(w.Ui().sourceTable, halves, 2), L"선물");
        EXPECT_EQ(cellText(w.Ui().sourceTable, halves, 3), L"90");
        EXPECT_EQ(cellText(w.Ui().sourceTable, webp, 2), L"web");
        EXPECT_EQ(cellText(w.Ui().sourceTable, webp, 3), L"-90");

        typeText(w.Ui().workNameEdit, L"job");
        // Index 2 is PNG, as the expected names and formats below show.
        ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(2));
        // Turns on the running number that output() puts at the front of the file names.
        click(w.Ui().countCheck);
        EXPECT_TRUE(setup->texts().empty());
        setup.reset();
        {
            ScreenWatcher job(w.Builder().Window()->Handle(), L"변환중...");
            click(button(w, L"변환시작"));
            EXPECT_TRUE(job.sawDialog());
            EXPECT_EQ(job.texts(), std::vector<std::wstring>{allConverted(3, out + L"\\job")});
        }

        // The prefix is both the folder and the end of the name, and the number counts rows from
        // 1. Row 0 with the prefix web would be job\web\0001_job_web.png.
        auto output = [&](int row, const std::wstring& prefix) {
            wchar_t count[8];
            swprintf(count, 8, L"%04d", row + 1);
            return out + L"\\job\\" + prefix + L"\\" + count + L"_job_" + prefix + L".png";
        };
        const std::wstring turnedRight = output(halves, L"선물");
        // A quarter turn swaps the sides, so the output is higher than wide. Turned clockwise, the
        // left edge comes to the top: red near y = 10, blue near y = 190.
        EXPECT_EQ(identify(turnedRight), "PNG 100 200");
        EXPECT_EQ(pixelAt(turnedRight, 50, 10), "255,0,0,255") << "the left half turned right is on top";
        EXPECT_EQ(pixelAt(turnedRight, 50, 190), "0,0,255,255");
        // This row was not turned and stays wider than high. The WebP below was turned left and
        // has its sides swapped.
        EXPECT_EQ(identify(output(jpg, L"선물")), "PNG 64 32");
        EXPECT_EQ(identify(output(webp, L"web")), "PNG 32 64");
        EXPECT_EQ(listFiles(out + L"\\job").size(), 2u) << "only the two prefix folders";
    });
    for (const auto& [f, bytes] : before) EXPECT_EQ(readFile(src + f), bytes) << "sources untouched";
}

namespace {

// Whether the list view shows what it would show drawn anew: the pixels it
// holds now against those after every part of it was repainted.
bool showsWhatItHolds(HWND lv) {
    RECT r;
    GetClientRect(lv, &r);
    // Taken before anything is invalidated. The order matters: once the repaint has run, stale
    // pixels are gone and both captures would agree.
    const Capture now(lv);
    // RDW_UPDATENOW paints before the call returns, and RDW_ERASE has the background cleared too,
    // so leftovers in the area below the last row disappear as well.
    RedrawWindow(lv, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    pumpFor(100);
    const Capture anew(lv);
    // Stops at the first differing pixel, which keeps a wrong table from adding thousands of
    // failures.
    for (int y = 0; y < r.bottom; ++y)
        for (int x = 0; x < r.right; ++x)
            if (now.at(lv, x, y) != anew.at(lv, x, y)) {
                ADD_FAILURE() << "the list view at " << x << "," << y << " is not what it holds";
                return false;
            }
    return true;
}

}  // namespace

TEST(MainWinList, EveryCommandLeavesTheTableShowingTheRowsAsTheyAre) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::wstring folder = tenPhotos(root);
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        w.useSourceFolder(folder);
        const HWND lv = w.Ui().sourceTable->hwndNormalLV;
        pumpFor(200);
        // A freshly loaded table has to pass first. Only then does a later difference point to the
        // command that ran.
        ASSERT_TRUE(showsWhatItHolds(lv));
        struct Step {
            const char* what;
            std::vector<int> selected;
            std::function<void()> act;
        };
        // The steps build on each other, and the row numbers are those at the time of each step.
        // Ten rows become eight after the first removal and seven after the second.
        const Step steps[] = {
            {"a prefix", {1, 2, 6}, [&] {
                 typeText(w.Ui().prefixEdit, L"바다");
                 click(button(w, L"선택된 파일에 적용"));
             }},
            {"a turn", {2, 3, 8}, [&] { click(button(w, L"회전 ->")); }},
            // The rows below the removed ones move up, and the last two go.
            {"a removal", {3, 5}, [&] { click(button(w, L"선택된 파일 리스트에서 삭제")); }},
            {"a removal from the top", {0}, [&] { pressKey(lv, VK_DELETE); }},
        };
        for (const Step& step : steps) {
            SCOPED_TRACE(step.what);
            ASSERT_FALSE(w.Ui().sourceTable->SetSelectedIndexes(step.selected));
            // Lets the new selection be painted before the command runs, so that its drawing is
            // not mixed up with the command's.
            pumpFor(100);
            step.act();
            pumpFor(200);
            EXPECT_TRUE(showsWhatItHolds(lv));
        }
        EXPECT_EQ(w.SourceList().RowCount(), 7);
    });
}
