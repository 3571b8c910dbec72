// The real main window driven as a user would: buttons pressed with
// BM_CLICK, the folder picker answering with a prepared folder, message boxes
// read and dismissed as they appear, outputs checked with the real tool.

#include <gtest/gtest.h>

#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstring>

#include <atomic>
#include <chrono>
#include <map>
#include <optional>
#include <mutex>
#include <set>
#include <thread>

#include "app/mainwin_driver.h"
#include "app/startup.h"
#include "base/paths.h"
#include "support/craftedwebp.h"
#include "support/testsupport.h"
#include "support/windowsupport.h"
#include "win32/text.h"

using namespace testing_support;

// Nothing is clicked before these checks and no settings file is given, so they read the window as
// it is first composed.
TEST(MainWin, ComposesEveryCaptionPresetAndDefault) {
    Watchdog watchdog(60);
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        HWND h = w.Builder().Window()->Handle();
        wchar_t title[128];
        GetWindowTextW(h, title, 128);
        EXPECT_STREQ(title, L"TiRVO v0.0.1");
        RECT r, work;
        GetWindowRect(h, &r);
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        // 1500 × 800 does not fit the 1280 × 800 test screen: fitted and centred.
        EXPECT_EQ(r.right - r.left, std::min(1500L, work.right - work.left));
        EXPECT_LE(r.bottom - r.top, std::min(800L, work.bottom - work.top));
        EXPECT_GE(r.left, work.left);
        EXPECT_LE(r.right, work.right);

        // A set, so the order of the controls and a caption used twice make no difference.
        const std::set<std::wstring> shown = captions(h);
        for (const wchar_t* c :
             {L"Zendrik 홈페이지", L"TiRVO는 변환에 ImageMagick를 사용합니다.", L"ImageMagick 홈페이지", L"ImageMagick 라이선스",
              L"원본경로", L"저장경로", L"원본경로사용", L"이미지 사이즈 변경", L"변경없음", L"폭 기준", L"높이 기준",
              L"이미지 폭:", L"이미지 높이:", L"이미지 퀄리티:", L"변환포맷:", L"변환옵션", L"작업명칭:", L"Prefix:",
              L"랜덤값포함", L"카운트포함", L"날짜포함", L"작업스레드수:"})
            EXPECT_TRUE(shown.count(c)) << "missing caption";
        EXPECT_EQ(w.Ui().pickSourceButton->Text(), L"변경");
        EXPECT_EQ(w.Ui().pickTargetButton->Text(), L"변경");
        const std::vector<std::wstring> commands = {L"선택된 파일 리스트에서 삭제", L"체크된 파일에 적용", L"선택된 파일에 적용",
                                                    L"<- 회전", L"회전 ->", L"변환시작", L"초기화"};
        // Asserted, as the loop below indexes seven buttons. Their order is part of what is
        // checked.
        ASSERT_EQ(w.Ui().commandButtons.size(), 7u);
        for (size_t i = 0; i < 7; ++i) EXPECT_EQ(w.Ui().commandButtons[i]->Text(), commands[i]);

        // Other tests choose presets by their place in this list: 0 is 320, 7 is 1280 and 8 is
        // 1366. A new entry in the middle would shift them.
        EXPECT_EQ(w.Ui().widthPresets->Model(), (std::vector<std::wstring>{L"320", L"400", L"480", L"512", L"640", L"800", L"1024",
                                                                    L"1280", L"1366", L"1600", L"1920", L"1980", L"2560"}));
        EXPECT_EQ(w.Ui().heightPresets->Model().size(), 15u);
        EXPECT_EQ(w.Ui().heightPresets->Model().back(), L"1600");
        EXPECT_EQ(w.Ui().qualitySelect->Model().size(), 16u);
        EXPECT_EQ(w.Ui().qualitySelect->Model().back(), L"25");
        EXPECT_EQ(texts({w.Ui().widthPresets, w.Ui().heightPresets, w.Ui().qualitySelect, w.Ui().formatSelect}),
                  (std::vector<std::wstring>{L"320", L"240", L"75", L"WEBP"}));
        const auto limits = MainWin::getThreadLimitSelectStr();
        EXPECT_EQ(limits.front(), L"2");
        EXPECT_EQ(limits.size(), static_cast<size_t>(std::thread::hardware_concurrency()));
        EXPECT_EQ(w.Ui().threadsSelect->Text(), limits.back());

        EXPECT_TRUE(w.Ui().keepSizeRadio->Checked());
        // The button looks checked, but no mode is recorded until the user chooses one; nullopt is
        // not the same as the "none" that a reset records.
        EXPECT_EQ(checkedWorkType(w.Ui().keepSizeRadio), std::nullopt) << "a programmatic check records nothing";
        EXPECT_FALSE(IsWindowEnabled(w.Ui().widthEdit->Handle()) && w.Ui().widthEdit->Enabled());
        EXPECT_FALSE(w.Ui().heightEdit->Enabled());
        EXPECT_EQ(w.Ui().widthEdit->Value(), 0);
        EXPECT_EQ(w.Ui().heightEdit->Value(), 0);
        EXPECT_EQ(w.Ui().sourceFolder->Text(), L"");
        EXPECT_FALSE(w.Ui().randomCheck->Checked() || w.Ui().countCheck->Checked() || w.Ui().dateCheck->Checked());
        EXPECT_EQ(w.Ui().sourceTable->Columns().Len(), 4);
        EXPECT_EQ(w.PreviewedRow(), -1);
        EXPECT_EQ(w.Ui().previewView->Mode(), ImageViewModeScaleToFit);
    });
}

TEST(MainWin, PickedSourceFolderListsItsImagesInByteOrder) {
    Watchdog watchdog(60);
    TempDir root;
    // A folder named like an image must not be listed itself, while the image in it must be.
    for (const wchar_t* d : {L"pics.jpg", L"sub\\deeper"}) ASSERT_TRUE(makeDirAll(root / d));
    // Every file gets the bytes of the same JPEG, so the name alone decides. Of the 13 files, 9
    // are listed; d.gif, e.tif, f and x.png.bak are not.
    for (const wchar_t* f : {L"a.jpg", L"B.JPEG", L"c.Webp", L"d.gif", L"e.tif", L"f", L"x.png.bak", L"x.bak.png",
                             L"Z.jpg", L"pics.jpg\\in.png", L"사진.png", L"빈 칸.bmp", L"sub\\deeper\\q.PNG"})
        writeFile(root / f, readFile(fixture(L"photo.jpg")));
    MainWin w(testWorkPaths());
    std::vector<std::wstring> asked;
    // The picker reads this through a reference at each click, so the test changes the answer
    // between clicks. An empty optional is a cancelled picker.
    std::optional<std::wstring> answer = root.path();
    w.pickFolder = [&](const std::wstring& title) {
        asked.push_back(title);
        return answer;
    };
    runMain(w, [&] {
        ScreenWatcher watcher(w.Builder().Window()->Handle(), L"원본 파일 목록 생성중");
        click(w.Ui().pickSourceButton);
        EXPECT_EQ(w.Ui().sourceFolder->Text(), root.path());
        const std::wstring dir = root.path() + L"\\";
        // Sorted by character code over the whole path: B (0x42) and Z (0x5A) come before a
        // (0x61), and the Korean names come after the Latin ones. A sort that ignores case would
        // put a.jpg first.
        EXPECT_EQ(shownRows(w.Ui().sourceTable),
                  (std::vector<std::wstring>{dir + L"B.JPEG", dir + L"Z.jpg", dir + L"a.jpg", dir + L"c.Webp",
                                             dir + L"pics.jpg\\in.png", dir + L"sub\\deeper\\q.PNG", dir + L"x.bak.png",
                                             dir + L"빈 칸.bmp", dir + L"사진.png"}));
        // The buttons and the window must be usable again once the scan is over.
        for (auto* b : w.Ui().commandButtons) EXPECT_TRUE(IsWindowEnabled(b->Handle()));
        EXPECT_TRUE(IsWindowEnabled(w.Builder().Window()->Handle()));

        // Cancelling leaves the list and the path as they were.
        answer.reset();
        click(w.Ui().pickSourceButton);
        EXPECT_EQ(w.Ui().sourceFolder->Text(), root.path());
        EXPECT_EQ(w.SourceList().RowCount(), 9);
        for (auto* b : w.Ui().commandButtons) EXPECT_TRUE(IsWindowEnabled(b->Handle()));

        // The target picker: a choice sets the path, a cancel keeps it.
        answer = root / L"sub";
        click(w.Ui().pickTargetButton);
        EXPECT_EQ(w.Ui().targetFolder->Text(), root / L"sub");
        answer.reset();
        click(w.Ui().pickTargetButton);
        EXPECT_EQ(w.Ui().targetFolder->Text(), root / L"sub");
    });
    // Four clicks, four questions: the cancelled ones asked too, and each button asked under its
    // own title.
    EXPECT_EQ(asked, (std::vector<std::wstring>{L"원본경로 선택", L"원본경로 선택", L"저장경로 선택", L"저장경로 선택"}));
}

// The recorded resize mode decides which edit is enabled and which preset list has an effect. The
// steps build on each other: values set under one mode are looked for again under the next and
// after the reset.
TEST(MainWin, ResizeModePresetsPathsAndReset) {
    Watchdog watchdog(60);
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        // A preset while no mode is recorded changes nothing.
        ASSERT_FALSE(w.Ui().widthPresets->SetCurrentIndex(8));
        EXPECT_EQ(w.Ui().widthEdit->Value(), 0);

        click(w.Ui().byWidthRadio);
        EXPECT_TRUE(w.Ui().widthEdit->Enabled());
        EXPECT_FALSE(w.Ui().heightEdit->Enabled());
        EXPECT_EQ(w.Ui().widthEdit->Value(), 0) << "the mode alone does not fill the edit";
        EXPECT_FALSE(w.Ui().keepSizeRadio->Checked());
        ASSERT_FALSE(w.Ui().widthEdit->SetValue(777));
        // Entry 8 is still selected from the first step. Going to 0 in between makes the next line
        // a real change, which must then replace the 777 with 1366.
        ASSERT_FALSE(w.Ui().widthPresets->SetCurrentIndex(0));
        ASSERT_FALSE(w.Ui().widthPresets->SetCurrentIndex(8));
        EXPECT_EQ(w.Ui().widthEdit->Value(), 1366);
        ASSERT_FALSE(w.Ui().heightPresets->SetCurrentIndex(3));
        EXPECT_EQ(w.Ui().heightEdit->Value(), 0) << "the height preset waits for its own mode";

        click(w.Ui().byHeightRadio);
        EXPECT_FALSE(w.Ui().widthEdit->Enabled());
        EXPECT_TRUE(w.Ui().heightEdit->Enabled());
        EXPECT_EQ(w.Ui().widthEdit->Value(), 1366) << "a disabled edit keeps its value";
        ASSERT_FALSE(w.Ui().heightPresets->SetCurrentIndex(12));
        EXPECT_EQ(w.Ui().heightEdit->Value(), 1200);

        // "원본경로사용" copies whatever the source path holds, empty included.
        typeText(w.Ui().targetFolder, L"C:\\somewhere");
        click(w.Ui().sourceAsTargetButton);
        EXPECT_EQ(w.Ui().targetFolder->Text(), L"");
        typeText(w.Ui().sourceFolder, L"D:\\손으로 쓴 경로");
        click(w.Ui().sourceAsTargetButton);
        EXPECT_EQ(w.Ui().targetFolder->Text(), L"D:\\손으로 쓴 경로");

        // Reset: the list and prefix emptied, "변경없음" recorded and shown.
        w.SourceList().items.push_back({L"C:\\a\\", L"x.jpg", L"", 90, false});
        // The row was put straight into items, which the table does not notice by itself; this
        // tells it to read the rows again. The row's 90 is the rotation that the preview reports
        // below.
        w.SourceList().PublishRowsReset();
        typeText(w.Ui().prefixEdit, L"beach");
        typeText(w.Ui().workNameEdit, L"trip");
        // A preview asked for, of a file that is not there: the row and its
        // turn are remembered all the same.
        w.updatePreview(0);
        // The preview's path is set some time after the call. The result is not looked at here, as
        // the assertion after it fails if the path never came.
        pumpUntil([&] { return !w.PreviewedPath().empty(); });
        ASSERT_EQ(w.PreviewedPath(), L"C:\\a\\x.jpg");
        ASSERT_EQ(w.PreviewedRotation(), 90);
        click(button(w, L"초기화"));
        EXPECT_EQ(w.SourceList().RowCount(), 0);
        // Asks the native list control itself, so the rows have gone from the screen as well as
        // from the model.
        EXPECT_EQ(SendMessageW(w.Ui().sourceTable->hwndNormalLV, LVM_GETITEMCOUNT, 0, 0), 0);
        EXPECT_EQ(w.Ui().prefixEdit->Text(), L"");
        // The reset has its limits: the work name, the target and the height of 1200 stay.
        EXPECT_EQ(w.Ui().workNameEdit->Text(), L"trip");
        EXPECT_EQ(w.Ui().targetFolder->Text(), L"D:\\손으로 쓴 경로");
        EXPECT_TRUE(w.Ui().keepSizeRadio->Checked());
        EXPECT_FALSE(w.Ui().byWidthRadio->Checked());
        EXPECT_FALSE(w.Ui().byHeightRadio->Checked());
        // Recorded as "none", not back to the unrecorded state of a fresh window.
        EXPECT_EQ(checkedWorkType(w.Ui().keepSizeRadio), L"none");
        EXPECT_FALSE(w.Ui().widthEdit->Enabled());
        EXPECT_FALSE(w.Ui().heightEdit->Enabled());
        EXPECT_EQ(w.Ui().heightEdit->Value(), 1200);
        EXPECT_EQ(w.PreviewedPath(), L"");
        EXPECT_EQ(w.PreviewedRotation(), 0);
        ASSERT_FALSE(w.Ui().heightPresets->SetCurrentIndex(0));
        EXPECT_EQ(w.Ui().heightEdit->Value(), 1200) << "the presets follow the recorded mode, now none";
    });
}

// Each step repairs what the press before it complained about, so the next check in the row is
// reached: size, work name, its last character, target, and at last the making of the job folder.
TEST(MainWin, StartChecksShowTheirMessagesInOrderWithTheirOwners) {
    Watchdog watchdog(90);
    TempDir root;
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        HWND main = w.Builder().Window()->Handle();
        // Given the main window, so that each box seen can tell whether that window owned it and
        // whether it was enabled at the time.
        ScreenWatcher watcher(main);
        Button* start = button(w, L"변환시작");
        // A box is modal: the click returns once the watcher has read and
        // dismissed it, so each press has shown exactly one more.
        size_t shown = 0;
        auto pressStart = [&](const char* step) {
            click(start);
            // Counts up once a press. A press that shows no box, or two, fails at its own step and
            // not only in the comparison at the end.
            EXPECT_EQ(watcher.boxes().size(), ++shown)
                << step << ": " << ::testing::PrintToString(watcher.texts()) << " mode "
                << ::testing::PrintToString(checkedWorkType(w.Ui().keepSizeRadio)) << " button enabled "
                << IsWindowEnabled(start->Handle());
        };
        click(w.Ui().byWidthRadio);
        // Shown as 0, so held as 0.
        ASSERT_FALSE(w.Ui().widthEdit->SetValue(0.4));
        // An edit set to 0.4 has to be treated as empty, with the same message that a width of 0
        // would bring.
        pressStart("width 0.4");
        click(w.Ui().byHeightRadio);
        pressStart("height 0");
        // A valid height clears the last size complaint; the presses from here on are about the
        // name and the target.
        ASSERT_FALSE(w.Ui().heightEdit->SetValue(300));
        pressStart("no work name");
        // Windows drops a dot at the end of a folder's name, so such a job would land in a folder
        // named otherwise than the user typed.
        typeText(w.Ui().workNameEdit, L"trip.");
        pressStart("trailing dot");
        typeText(w.Ui().workNameEdit, L"trip");
        pressStart("no target");
        // A file where the target folder should be.
        writeFile(root / L"file", "x");
        typeText(w.Ui().targetFolder, root / L"file");
        pressStart("target is a file");
        ASSERT_EQ(watcher.boxes().size(), 6u);
        const auto boxes = watcher.boxes();
        const std::vector<std::wstring> expected = {L"변환할 폭 값을 입력하세요.", L"변환할 높이 값을 입력하세요.", L"작업명칭을 입력하세요.",
                                                    L"작업명칭은 공백이나 점(.)으로 끝날 수 없습니다.", L"대상 폴더를 선택하세요."};
        // Only the first five texts are fixed word for word. The sixth holds the path and possibly
        // more after it, so it is compared by its beginning further down.
        for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(boxes[i].text, expected[i]) << i;
        EXPECT_FALSE(boxes[0].owned);
        EXPECT_TRUE(boxes[0].mainEnabled) << "the size messages leave the main window usable";
        EXPECT_FALSE(boxes[1].owned);
        // From the work name on, the boxes are owned by the main window, which is disabled while
        // they are open.
        for (size_t i = 2; i < 6; ++i) {
            EXPECT_TRUE(boxes[i].owned) << i;
            EXPECT_FALSE(boxes[i].mainEnabled) << i;
        }
        // rfind from position 0 is a test for "starts with": it gives 0 only when the text begins
        // with the expected part.
        EXPECT_EQ(boxes[5].text.rfind(L"작업 폴더를 만들 수 없습니다.\n" + root / L"file\\trip", 0), 0u) << boxes[5].text;
        EXPECT_FALSE(isExistFile(root / L"trip.")) << "nothing created for a refused work name";
    });
}

// With a valid name and target the folder is made before the list is found empty, so the message
// can offer to open it.
TEST(MainWin, EmptyListStillCreatesTheJobFolderAndSaysSo) {
    Watchdog watchdog(60);
    TempDir root;
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        ScreenWatcher watcher(w.Builder().Window()->Handle());
        typeText(w.Ui().workNameEdit, L"빈 작업");
        typeText(w.Ui().targetFolder, root / L"out");
        click(button(w, L"변환시작"));
        EXPECT_TRUE(isExistFolder(root / L"out\\빈 작업"));
        // Gives a second box time to come; the comparison with a list of one text would then fail.
        pumpFor(200);
        EXPECT_EQ(watcher.texts(), std::vector<std::wstring>{L"목록에 이미지가 없어 변환하지 않았습니다.\n" + root / L"out\\빈 작업" +
                                                             L"\n\n작업 폴더를 열까요?"});
        EXPECT_TRUE(IsWindowEnabled(w.Builder().Window()->Handle()));
    });
}

namespace {

// One job of the test below: what to set in the window, and what each output must then be.
// identified is written as identify answers, with the format, the width and the height.
struct ConvCase {
    int format;  // index in the format list
    int mode;    // 0 none, 1 width, 2 height
    bool rand, count, date;
    std::string identified;  // of a 64 × 32 source
    // Tells the outputs of this case from the other files in the job folder.
    const wchar_t* ext;
};

}  // namespace

// Three jobs go into the same folder, which is at once the job's folder and a sub-folder of the
// source. That puts the outputs next to the source c.webp, which must neither be counted as an
// output nor changed.
TEST(MainWin, ConvertsThePickedFolderToEachFormatAndMode) {
    Watchdog watchdog(240);
    useRealMagick();
    const std::wstring realTool = testTool().exe;
    TempDir root;
    const std::wstring src = root / L"원본";
    ASSERT_TRUE(makeDirAll(src + L"\\beach"));
    // Named like the job, to show the work name and a sub-folder do not mix up.
    writeFile(src + L"\\a.jpg", readFile(fixture(L"photo.jpg")));
    writeFile(src + L"\\b.png", readFile(fixture(L"photo.png")));
    writeFile(src + L"\\beach\\c.webp", readFile(fixture(L"photo.webp")));
    std::map<std::wstring, std::string> before;
    // Kept to be compared byte for byte after the last job.
    for (const wchar_t* f : {L"\\a.jpg", L"\\b.png", L"\\beach\\c.webp"}) before[f] = readFile(src + f);

    // The side that is not given follows from the 64 × 32 source: a width of 32 gives a height of
    // 16, and a height of 20 gives a width of 40.
    const ConvCase cases[] = {
        {0, 0, false, false, false, "JPEG 64 32", L".jpg"},
        {1, 1, false, true, false, "WEBP 32 16", L".webp"},
        {2, 2, true, false, true, "PNG 40 20", L".png"},
    };
    // The window's tool is the stand-in, which hands every run to the real
    // tool; the first job's runs wait for the close to be tried first.
    useFakeMagick(root / L"tool.log");
    const WorkPaths standIn = testWorkPaths();
    useRealMagick();
    const EnvironmentOverride thenRun(L"FAKE_MAGICK_THEN_RUN", realTool);
    MainWin w(standIn);
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(src); };
    runMain(w, [&] {
        {
            // Ended before the jobs: a box there is the job's watcher's alone.
            ScreenWatcher setup(w.Builder().Window()->Handle());
            click(w.Ui().pickSourceButton);
            ASSERT_EQ(w.SourceList().RowCount(), 3);
            // Into the source folder itself, under a work name equal to a sub-folder's.
            click(w.Ui().sourceAsTargetButton);
            typeText(w.Ui().workNameEdit, L"beach");
            EXPECT_TRUE(setup.texts().empty());
        }
        int n = 0;
        for (const ConvCase& c : cases) {
            SCOPED_TRACE(n);
            ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(c.format));
            click(c.mode == 0 ? w.Ui().keepSizeRadio : c.mode == 1 ? w.Ui().byWidthRadio : w.Ui().byHeightRadio);
            if (c.mode == 1) {
                ASSERT_FALSE(w.Ui().widthEdit->SetValue(32));
            }
            if (c.mode == 2) {
                ASSERT_FALSE(w.Ui().heightEdit->SetValue(20));
            }
            // The boxes keep their state from case to case, so one is clicked only when it
            // differs. The third case, for example, has to turn the count off again and the random
            // part on.
            if (w.Ui().randomCheck->Checked() != c.rand) click(w.Ui().randomCheck);
            if (w.Ui().countCheck->Checked() != c.count) click(w.Ui().countCheck);
            if (w.Ui().dateCheck->Checked() != c.date) click(w.Ui().dateCheck);
            const std::wstring job = src + L"\\beach";
            // Removes the outputs of the job before, so that each job starts with only the source
            // file in its folder.
            for (const auto& f : listFiles(job))
                if (f.find(L'.') != std::wstring::npos && f != L"c.webp") DeleteFileW((job + L"\\" + f).c_str());
            {
                // The first job's tool waits for the close to be tried, then
                // does the real work: the close certainly meets a job at work.
                const std::wstring gate = root / L"close tried";
                // An optional, so that the variable is set for the first job only and is taken
                // back when the block ends.
                std::optional<EnvironmentOverride> waitFor;
                if (n == 0) waitFor.emplace(L"FAKE_MAGICK_WAIT_FOR", gate);
                // Made before the click, since the click returns only after the job. The callback
                // writes the file that the first job's tool waits for; without it that job would
                // not go on.
                ScreenWatcher watcher(w.Builder().Window()->Handle(), L"변환중...", IDOK,
                                      [&] { writeFile(gate, "tried"); });
                click(button(w, L"변환시작"));
                EXPECT_TRUE(watcher.sawDialog());
                EXPECT_TRUE(watcher.mainDisabledDuringDialog());
                EXPECT_TRUE(watcher.dialogRefusedClose());
                pumpFor(100);
                EXPECT_EQ(watcher.texts(), std::vector<std::wstring>{allConverted(3, job)});
                if (n == 0) {
                    EXPECT_TRUE(fileExists(gate)) << "the job waited for the close";
                }
            }
            EXPECT_TRUE(IsWindowEnabled(w.Builder().Window()->Handle()));
            std::vector<std::wstring> outputs;
            // In the WebP case the source c.webp has the same extension as the outputs and would
            // make a fourth.
            for (const auto& f : listFiles(job))
                if (f.ends_with(c.ext) && f != L"c.webp") outputs.push_back(f);
            ASSERT_EQ(outputs.size(), 3u) << "three outputs into " << n;
            for (const auto& f : outputs) {
                EXPECT_EQ(identify(job + L"\\" + f), c.identified);
                // With the count on, the names begin with the number and not with the work name.
                EXPECT_EQ(f.rfind(c.count ? L"000" : L"beach", 0), 0u);
                // Checked only by the start of the year, so the day on which the test runs does
                // not matter.
                if (c.date) {
                    EXPECT_NE(f.find(L"_20"), std::wstring::npos);
                }
            }
            ++n;
        }
    });
    for (const auto& [f, bytes] : before) EXPECT_EQ(readFile(src + f), bytes) << "sources untouched";
}

// Two sound images among four that fail, each in its own way: an empty file, half a PNG, plain
// text named as a PNG and an SVG drawing named as a JPEG. One bad image must not keep the others
// from being converted.
TEST(MainWin, FailedImagesAreNamedAfterTheProgressDialogCloses) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::string jpg = readFile(fixture(L"photo.jpg"));
    writeFile(root / L"good1.jpg", jpg);
    writeFile(root / L"good2.png", readFile(fixture(L"photo.png")));
    writeFile(root / L"zero.jpg", "");
    const std::string png = readFile(fixture(L"photo.png"));
    writeFile(root / L"truncated.png", png.substr(0, png.size() / 2));
    writeFile(root / L"text.png", "this is text, not an image");
    writeFile(root / L"vector.jpg", "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"10\" height=\"10\"/>");
    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(root.path()); };
    runMain(w, [&] {
        click(w.Ui().pickSourceButton);
        // All six are listed, because the scan goes by the name; the bad ones come to light only
        // in the job.
        ASSERT_EQ(w.SourceList().RowCount(), 6);
        typeText(w.Ui().workNameEdit, L"out");
        click(w.Ui().sourceAsTargetButton);
        ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(2));
        ScreenWatcher watcher(w.Builder().Window()->Handle(), L"변환중...");
        click(button(w, L"변환시작"));
        ASSERT_TRUE(pumpUntil([&] { return !watcher.boxes().empty(); }, 10000));
        const SeenBox box = watcher.boxes()[0];
        EXPECT_TRUE(box.owned);
        // The box has been read at this point, so a progress dialog still there would have been
        // open together with it.
        EXPECT_EQ(findOwnWindow(nullptr, L"변환중..."), nullptr) << "the dialog closed first";
        EXPECT_EQ(box.text.rfind(L"이미지 6개 중 2개를 변환했습니다.\n" + root / L"out" + L"\n\n4개를 변환하지 못했습니다.", 0), 0u)
            << box.text;
        // The line break before the name and the colon after it make sure that each image has a
        // line of its own with a reason.
        for (const wchar_t* bad : {L"\ntext.png: ", L"\ntruncated.png: ", L"\nvector.jpg: ", L"\nzero.jpg: "})
            EXPECT_NE(box.text.find(bad), std::wstring::npos) << bad;
        EXPECT_EQ(box.text.find(L"good"), std::wstring::npos);
        const auto outputs = listFiles(root / L"out");
        // The four failures must leave no empty or half-written file in the job folder.
        EXPECT_EQ(outputs.size(), 2u);
    });
}

TEST(MainWin, CraftedWebpFilesOfTheHuffmanOverflowKindFailCleanlyInThePreviewAndTheJob) {
    // Lossless WebP files whose Huffman tables overflowed the buffer of
    // decoders before libwebp 1.3.2; this suite runs under Wine's heap
    // checking, which the tool's runs inherit, and fails on any heap error.
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    // The row numbers and totals below count on two variants. Sorted by name the rows are control,
    // crafted0, crafted1 and good, which puts the crafted files at rows 1 and 2.
    for (int v = 0; v < kCraftedWebpVariants; ++v)
        writeFile(root / (L"crafted" + std::to_wstring(v) + L".webp"), craftedHuffmanOverflowWebp(v));
    // Must be shown and converted, so that the failure of the crafted files cannot be put down to
    // the way all of these files are built.
    writeFile(root / L"control.webp", craftedControlWebp());
    writeFile(root / L"good.jpg", readFile(fixture(L"photo.jpg")));
    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(root.path()); };
    runMain(w, [&] {
        click(w.Ui().pickSourceButton);
        ASSERT_EQ(w.SourceList().RowCount(), 4);
        for (int row : {1, 2}) {
            ASSERT_EQ(w.SourceList().items[static_cast<size_t>(row)].Filename, L"crafted" + std::to_wstring(row - 1) + L".webp");
            // Tried once, and nothing to show.
            EXPECT_TRUE(clickRowAndSeeNoPreview(w, row)) << row;
        }
        // The same stream with a sound last code is shown.
        clickRow(w.Ui().sourceTable, 0);
        // Also shows that the preview still works after the two files it could not show.
        ASSERT_TRUE(waitForPreview(w, w.SourceList().items[0].FullPath()));
        EXPECT_NE(w.Ui().previewView->Image(), nullptr);

        typeText(w.Ui().workNameEdit, L"out");
        click(w.Ui().sourceAsTargetButton);
        ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(2));
        ScreenWatcher watcher(w.Builder().Window()->Handle(), L"변환중...");
        click(button(w, L"변환시작"));
        ASSERT_TRUE(pumpUntil([&] { return !watcher.boxes().empty(); }, 30000));
        const std::wstring text = watcher.boxes()[0].text;
        // The control and the JPEG are converted and the two crafted files are not: 2 of 4.
        EXPECT_EQ(text.rfind(L"이미지 4개 중 2개를 변환했습니다.\n" + root / L"out" + L"\n\n2개를 변환하지 못했습니다.", 0), 0u)
            << text;
        for (const wchar_t* bad : {L"\ncrafted0.webp: ", L"\ncrafted1.webp: "})
            EXPECT_NE(text.find(bad), std::wstring::npos) << bad;
        EXPECT_EQ(listFiles(root / L"out").size(), 2u);
    });
}

// Watches, until it goes, the folders where the tool's temporary files can
// go: the largest file seen there and any file of the tool's naming.
class TemporaryFilesWatch {
public:
    // The thread starts inside the initializer list and uses the other members at once. That works
    // only because thread_ is declared last and they are all built before it.
    explicit TemporaryFilesWatch(std::vector<std::wstring> folders)
        : folders_(std::move(folders)), thread_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  for (const std::wstring& folder : folders_) look(folder, 0);
                  // A file that comes and goes between two looks is not seen, so the watch is a
                  // sample and not a full record.
                  Sleep(50);
              }
          }) {}
    std::uint64_t Largest() const { return largest_.load(); }
    // A copy made under the lock, since the thread may be adding to the set at the same time.
    std::vector<std::wstring> ToolFiles() {
        std::lock_guard lock(mutex_);
        return std::vector<std::wstring>(toolFiles_.begin(), toolFiles_.end());
    }

private:
    // Goes at most three folders down: a file in folder\a\b\c is seen, one in folder\a\b\c\d is
    // not.
    void look(const std::wstring& folder, int depth) {
        WIN32_FIND_DATAW found{};
        HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &found);
        // A folder that is not there, or went away since it was listed, is passed over; temporary
        // folders do that at any time.
        if (find == INVALID_HANDLE_VALUE) return;
        do {
            const std::wstring name = found.cFileName;
            if (name == L"." || name == L"..") continue;
            if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                if (depth < 3) look(folder + L"\\" + name, depth + 1);
                continue;
            }
            // Widened to 64 bits before the shift, as shifting a 32-bit value by 32 is undefined.
            // A file of 5 GiB has 1 in the high part and 1073741824 in the low part.
            const std::uint64_t size = (std::uint64_t{found.nFileSizeHigh} << 32) | found.nFileSizeLow;
            std::uint64_t was = largest_.load();
            // A failed exchange loads the present value into was, so the loop ends when size is
            // stored or is no longer the larger one.
            while (size > was && !largest_.compare_exchange_weak(was, size)) {
            }
            if (name.rfind(L"magick-", 0) == 0) {
                std::lock_guard lock(mutex_);
                toolFiles_.insert(folder + L"\\" + name);
            }
        } while (FindNextFileW(find, &found));
        FindClose(find);
    }
    // Never changed after construction, so the thread reads it without the lock.
    const std::vector<std::wstring> folders_;
    std::atomic<std::uint64_t> largest_{0};
    std::mutex mutex_;
    // A set, because a file that stays is met again at every look.
    std::set<std::wstring> toolFiles_;
    std::jthread thread_;  // last: stopped and joined first
};

// The refusal is checked in both places that would decode an image, the preview and the job, while
// the watch looks for files that a decoding would have left on the disk.
TEST(MainWin, ImagesClaimingFarMorePixelsThanTheirFilesCarryAreNamedAsTooLargeWithinSeconds) {
    // A JPEG of 309 bytes and a PNG of 1.16 MB, both claiming 20000 x 20000:
    // decoded, either would fill gigabytes of memory and disk.
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    writeFile(root / L"bomb.jpg", withClaimedJpegSize(readFile(fixture(L"photo.jpg")), 20000, 20000));
    writeFile(root / L"bomb.png", blackPng(20000, 20000));
    writeFile(root / L"good.jpg", readFile(fixture(L"photo.jpg")));
    // Started before the window and still running at the last checks, so it covers the previews as
    // well as the job.
    TemporaryFilesWatch watch({testWorkFolder(), userTempDir()});
    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(root.path()); };
    runMain(w, [&] {
        click(w.Ui().pickSourceButton);
        ASSERT_EQ(w.SourceList().RowCount(), 3);
        // Rows 0 and 1 are the two bombs in name order; the sound image is row 2 and must still be
        // shown.
        for (int row : {0, 1}) EXPECT_TRUE(clickRowAndSeeNoPreview(w, row)) << row;
        clickRow(w.Ui().sourceTable, 2);
        ASSERT_TRUE(waitForPreview(w, w.SourceList().items[2].FullPath()));
        EXPECT_NE(w.Ui().previewView->Image(), nullptr);

        typeText(w.Ui().workNameEdit, L"out");
        click(w.Ui().sourceAsTargetButton);
        ScreenWatcher watcher(w.Builder().Window()->Handle(), L"변환중...");
        // Taken before the click, because the job runs within it. The wait below allows 20
        // seconds, so a job that is merely too slow fails at the 10 second limit and not as a
        // missing box.
        const auto start = std::chrono::steady_clock::now();
        click(button(w, L"변환시작"));
        ASSERT_TRUE(pumpUntil([&] { return !watcher.boxes().empty(); }, 20000));
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
        const std::wstring text = watcher.boxes()[0].text;
        EXPECT_EQ(text.rfind(L"이미지 3개 중 1개를 변환했습니다.\n" + root / L"out" + L"\n\n2개를 변환하지 못했습니다.", 0), 0u)
            << win32::Narrow(text);
        // The reason must give the size that the file claims, not only say that the image failed.
        for (const wchar_t* name : {L"bomb.jpg", L"bomb.png"})
            EXPECT_NE(text.find(std::wstring(L"\n") + name +
                                L": 파일 크기에 비해 너무 큰 그림이라고 되어 있어 변환하지 않았습니다 (20000×20000 픽셀)"),
                      std::wstring::npos)
                << win32::Narrow(text);
        // The number in the name is the image's place in the list, counted from 0, and no file of
        // any kind is left for the two refused ones.
        EXPECT_EQ(listFiles(root / L"out"), std::vector<std::wstring>{L"out (2).webp"});
    });
    EXPECT_EQ(watch.ToolFiles(), std::vector<std::wstring>{});
    // 100 shifted left by 20 is 104857600 bytes, or 100 MiB.
    EXPECT_LT(watch.Largest(), 100u << 20);
}

TEST(MainWin, FolderDroppedOnTheWindowIsTakenAsTheSourceFolder) {
    Watchdog watchdog(60);
    TempDir root;
    writeFile(root / L"dropped.png", readFile(fixture(L"photo.png")));
    writeFile(root / L"file.jpg", readFile(fixture(L"photo.jpg")));
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        // A file alone is not a source folder.
        SendMessageW(w.Builder().Window()->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({root / L"file.jpg"})), 0);
        EXPECT_EQ(w.Ui().sourceFolder->Text(), L"");
        // Sent, so the folder has been scanned when the call returns and the rows can be read
        // without waiting.
        SendMessageW(w.Builder().Window()->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({root.path()})), 0);
        EXPECT_EQ(w.Ui().sourceFolder->Text(), root.path());
        // file.jpg was dropped alone before, yet it appears once: the folder's own scan makes the
        // list.
        EXPECT_EQ(shownRows(w.Ui().sourceTable),
                  (std::vector<std::wstring>{root.path() + L"\\dropped.png", root.path() + L"\\file.jpg"}));
    });
}

TEST(MainWin, DropsWhileAFolderIsScannedAreTakenInTurnOnceTheScanHasEnded) {
    Watchdog watchdog(60);
    TempDir root;
    ASSERT_TRUE(makeDirAll(root / L"first") && makeDirAll(root / L"second"));
    writeFile(root / L"first\\a.jpg", readFile(fixture(L"photo.jpg")));
    writeFile(root / L"second\\c.webp", readFile(fixture(L"photo.webp")));
    writeFile(root / L"b.png", readFile(fixture(L"photo.png")));
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        const HWND main = w.Builder().Window()->Handle();
        // Queued before the scan starts, so they come while its dialog holds
        // the window: a folder, then a file.
        PostMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({root / L"second"})), 0);
        PostMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({root / L"b.png"})), 0);
        w.useSourceFolder(root / L"first");
        // The first folder gives one row, the second replaces it with its own one, and the file
        // adds the second row. The last checks tell this order from others that would also end at
        // two.
        EXPECT_TRUE(pumpUntil([&] { return w.SourceList().RowCount() == 2; }, 10000)) << w.SourceList().RowCount();
        pumpFor(200);
        EXPECT_EQ(w.Ui().sourceFolder->Text(), root / L"second");
        EXPECT_EQ(shownRows(w.Ui().sourceTable), (std::vector<std::wstring>{root / L"second\\c.webp", root / L"b.png"}));
    });
}

TEST(MainWin, FoldersAndFilesDroppedTogetherMakeTheListInTheirOrder) {
    Watchdog watchdog(60);
    TempDir root;
    ASSERT_TRUE(makeDirAll(root / L"one") && makeDirAll(root / L"two"));
    writeFile(root / L"one\\a.jpg", readFile(fixture(L"photo.jpg")));
    writeFile(root / L"two\\b.png", readFile(fixture(L"photo.png")));
    writeFile(root / L"c.bmp", readFile(fixture(L"photo.bmp")));
    writeFile(root / L"listed.webp", readFile(fixture(L"photo.webp")));
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        // Listed before the drop, to show that a drop with a folder in it starts the list anew:
        // this file is missing from the rows below.
        w.addSourceImages({root / L"listed.webp"});
        SendMessageW(w.Builder().Window()->Handle(), WM_DROPFILES,
                     reinterpret_cast<WPARAM>(dropOf({root / L"c.bmp", root / L"one", root / L"two"})), 0);
        // The source field takes the first folder of the drop, although a file came before it.
        EXPECT_EQ(w.Ui().sourceFolder->Text(), root / L"one");
        EXPECT_EQ(shownRows(w.Ui().sourceTable),
                  (std::vector<std::wstring>{root / L"c.bmp", root / L"one\\a.jpg", root / L"two\\b.png"}));
    });
}

TEST(MainWin, DroppedImageFilesAreAddedOnceAndOtherKindsNamed) {
    Watchdog watchdog(60);
    TempDir root;
    writeFile(root / L"a.jpg", readFile(fixture(L"photo.jpg")));
    writeFile(root / L"b.png", readFile(fixture(L"photo.png")));
    writeFile(root / L"notes.txt", "notes");
    writeFile(root / L"readme.md", "read me");
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        const HWND main = w.Builder().Window()->Handle();
        ScreenWatcher watcher(main);
        // The same file twice, once in other letter case.
        SendMessageW(main, WM_DROPFILES,
                     reinterpret_cast<WPARAM>(dropOf({root / L"a.jpg", root / L"notes.txt", root / L"b.png",
                                                      root / L"A.JPG", root / L"readme.md"})),
                     0);
        pumpFor(200);
        // A.JPG is the same file as a.jpg to Windows, so it is listed once, as it was first
        // written.
        EXPECT_EQ(shownRows(w.Ui().sourceTable), (std::vector<std::wstring>{root.path() + L"\\a.jpg", root.path() + L"\\b.png"}));
        const auto boxes = watcher.boxes();
        ASSERT_EQ(boxes.size(), 1u) << "one message for every file not added";
        EXPECT_TRUE(boxes[0].owned);
        EXPECT_EQ(boxes[0].text, L"BMP, JPEG, PNG, WebP 이미지가 아닌 파일 2개는 목록에 넣지 않았습니다.\nnotes.txt\nreadme.md");
        // Already listed: nothing added, nothing said.
        SendMessageW(main, WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({root / L"B.PNG"})), 0);
        pumpFor(200);
        EXPECT_EQ(w.SourceList().RowCount(), 2);
        // Still the one box from the first drop.
        EXPECT_EQ(watcher.boxes().size(), 1u);
    });
}

TEST(MainWin, ImageFilesGivenAtStartAreListed) {
    Watchdog watchdog(60);
    TempDir root;
    writeFile(root / L"one.jpg", readFile(fixture(L"photo.jpg")));
    writeFile(root / L"two.webp", readFile(fixture(L"photo.webp")));
    // Quoted, since the temporary folder's path may hold spaces. The / binds tighter than the +,
    // so each path is joined before the quotes are put around it.
    const std::wstring commandLine = L"TiRVO.exe \"" + root / L"one.jpg" + L"\" \"" + root / L"two.webp" + L"\"";
    MainWin w(testWorkPaths());
    w.startPaths = startPathsOf(commandLine);
    runMain(w, [&] {
        EXPECT_EQ(shownRows(w.Ui().sourceTable), (std::vector<std::wstring>{root.path() + L"\\one.jpg", root.path() + L"\\two.webp"}));
        // Files alone leave the source field empty; only a folder fills it.
        EXPECT_EQ(w.Ui().sourceFolder->Text(), L"");
    });
}

TEST(MainWin, EveryPathGivenAtStartCountsInItsOrderAndWhatIsLeftOutIsNamed) {
    Watchdog watchdog(60);
    TempDir root;
    ASSERT_TRUE(makeDirAll(root / L"photos\\sub") && makeDirAll(root / L"more"));
    writeFile(root / L"a.jpg", readFile(fixture(L"photo.jpg")));
    writeFile(root / L"notes.txt", "notes");
    writeFile(root / L"photos\\p1.png", readFile(fixture(L"photo.png")));
    writeFile(root / L"photos\\sub\\p2.webp", readFile(fixture(L"photo.webp")));
    writeFile(root / L"more\\m1.bmp", readFile(fixture(L"photo.bmp")));
    // Relative paths are taken against the folder the program started in.
    std::vector<std::wstring> paths;
    {
        // Current only within this block, which is why paths is declared outside. The window
        // starts later from another folder, so the paths must be full by then.
        CurrentFolder there(root.path());
        paths = startPathsOf(L"TiRVO.exe a.jpg photos notes.txt \"" + root / L"more" + L"\" missing.png photos\\p1.png");
    }
    // missing.png is passed on too: splitting the command line neither checks that a file exists
    // nor drops repeats. Both are left to the window.
    EXPECT_EQ(paths, (std::vector<std::wstring>{root / L"a.jpg", root / L"photos", root / L"notes.txt", root / L"more",
                                                root / L"missing.png", root / L"photos\\p1.png"}));
    MainWin w(testWorkPaths());
    w.startPaths = paths;
    // Watching from before the window shows: the paths are taken first.
    ScreenWatcher watcher(nullptr);
    runMain(w, [&] {
        // Six paths make four rows: a.jpg, two images from photos and one from more. The p1.png
        // named at the end is in the list already.
        ASSERT_TRUE(pumpUntil([&] { return w.SourceList().RowCount() == 4; }, 10000)) << w.SourceList().RowCount();
        // Each folder scanned, each file as it came, and an image given twice listed once.
        EXPECT_EQ(shownRows(w.Ui().sourceTable), (std::vector<std::wstring>{root / L"a.jpg", root / L"photos\\p1.png",
                                                                  root / L"photos\\sub\\p2.webp", root / L"more\\m1.bmp"}));
        EXPECT_EQ(w.Ui().sourceFolder->Text(), root / L"photos") << "the first folder is the source folder";
        ASSERT_TRUE(pumpUntil([&] { return !watcher.boxes().empty(); }, 10000));
        pumpFor(200);
        const auto boxes = watcher.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        // missing.png has an image's name but is not there, and it is counted in the same message
        // as notes.txt.
        EXPECT_EQ(boxes[0].text, L"BMP, JPEG, PNG, WebP 이미지가 아닌 파일 2개는 목록에 넣지 않았습니다.\nnotes.txt\nmissing.png");
    });
}

TEST(MainWin, ADroppedFolderOfSixHundredCharactersIsScanned) {
    Watchdog watchdog(60);
    TempDir root;
    std::wstring deep = root.path();
    // Each round with a one-digit number adds 50 characters, so the path gets far past the 260 of
    // MAX_PATH while each single name stays short enough for the file system.
    for (int i = 0; deep.size() < 600; ++i) deep += L"\\folder_" + std::to_wstring(i) + L"_" + std::wstring(40, L'x');
    ASSERT_TRUE(makeDirAll(deep));
    writeFile(deep + L"\\deep.png", readFile(fixture(L"photo.png")));
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        SendMessageW(w.Builder().Window()->Handle(), WM_DROPFILES, reinterpret_cast<WPARAM>(dropOf({deep})), 0);
        EXPECT_EQ(w.Ui().sourceFolder->Text(), deep);
        ASSERT_EQ(w.SourceList().RowCount(), 1);
        // The full path must come back unshortened from the drop through the scan to the row.
        EXPECT_EQ(w.SourceList().items[0].FullPath(), deep + L"\\deep.png");
    });
}

TEST(MainWin, FolderGivenAtStartIsTakenAsTheSourceFolder) {
    Watchdog watchdog(60);
    TempDir root;
    writeFile(root / L"one.jpg", readFile(fixture(L"photo.jpg")));
    writeFile(root / L"two.txt", "x");
    MainWin w(testWorkPaths());
    w.startPaths = {root.path()};
    runMain(w, [&] {
        EXPECT_EQ(w.Ui().sourceFolder->Text(), root.path());
        // The text file in the folder is left out of the list.
        EXPECT_EQ(shownRows(w.Ui().sourceTable), (std::vector<std::wstring>{root.path() + L"\\one.jpg"}));
    });
}

namespace {

// The visible controls of a window that hold no others, with their screen
// rectangles: what a user sees of it (a part sized to nothing is not seen). A group box's frame, drawn around its
// contents, is no control of its own here.
std::vector<std::pair<HWND, RECT>> visibleLeaves(HWND window) {
    std::vector<std::pair<HWND, RECT>> leaves;
    // Visits children at every depth, so no recursion is needed. The callback can capture nothing,
    // so the vector travels in the LPARAM.
    EnumChildWindows(
        window,
        [](HWND h, LPARAM p) -> BOOL {
            wchar_t cls[64] = {};
            GetClassNameW(h, cls, 64);
            const LONG_PTR style = GetWindowLongPtrW(h, GWL_STYLE);
            // The button's kind is a number in the low bits of the style and not a flag of its
            // own, so it is masked out and compared as a whole.
            const bool frame = std::wstring(cls) == L"Button" && (style & BS_TYPEMASK) == BS_GROUPBOX;
            RECT r;
            GetWindowRect(h, &r);
            // A control with a child window is a container, and its children are visited on their
            // own. Returning TRUE goes on to the next control.
            if (!IsWindowVisible(h) || IsRectEmpty(&r) || frame || GetWindow(h, GW_CHILD)) return TRUE;
            reinterpret_cast<std::vector<std::pair<HWND, RECT>>*>(p)->emplace_back(h, r);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&leaves));
    return leaves;
}

// The width a button's or label's text takes in its own font, with a check
// box's or radio button's box and gap.
int textWidth(HWND control) {
    wchar_t text[256] = {};
    const int n = GetWindowTextW(control, text, 256);
    wchar_t cls[64] = {};
    GetClassNameW(control, cls, 64);
    // 0 for a control without text or of another class, so that the caller's comparison with the
    // control's width holds for it.
    if (n == 0 || (std::wstring(cls) != L"Button" && std::wstring(cls) != L"Static")) return 0;
    HDC dc = GetDC(control);
    // A fresh device context has the system font, which would give another width than the one
    // drawn. The old font goes back in before the context is released.
    const HGDIOBJ old = SelectObject(dc, reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)));
    SIZE size{};
    GetTextExtentPoint32W(dc, text, n, &size);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    const LONG_PTR type = GetWindowLongPtrW(control, GWL_STYLE) & BS_TYPEMASK;
    // Push buttons have no box beside their text; the other kinds of button are taken to have one.
    const bool box = std::wstring(cls) == L"Button" && type != BS_PUSHBUTTON && type != BS_DEFPUSHBUTTON;
    return size.cx + (box ? GetSystemMetricsForDpi(SM_CXMENUCHECK, GetDpiForWindow(control)) : 0);
}

}  // namespace

TEST(MainWin, EveryControlFitsAScreenOf1024By768WithNothingCutOrOverlapping) {
    Watchdog watchdog(60);
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        HWND main = w.Builder().Window()->Handle();
        // Asserted because the sizes below are pixels at 96 DPI; at another scale they would say
        // nothing about this screen.
        ASSERT_EQ(GetDpiForWindow(main), 96u);
        // The work area of a 1024 × 768 screen above a taskbar of 40 pixels.
        SetWindowPos(main, nullptr, 0, 0, 1024, 728, SWP_NOZORDER | SWP_NOACTIVATE);
        // Time for the layout passes to settle before any rectangle is read.
        pumpFor(1500);
        RECT r;
        GetWindowRect(main, &r);
        // A window whose layout needs more room than asked for stays larger than the size set, so
        // an exact match shows that the layout really fits.
        EXPECT_EQ(r.right - r.left, 1024) << "the layout's least width is wider";
        EXPECT_EQ(r.bottom - r.top, 728) << "the layout's least height is taller";
        RECT client;
        GetClientRect(main, &client);
        // From the window's own coordinates to the screen's, in which the controls' rectangles are
        // given. The RECT is passed as its two corner points.
        MapWindowPoints(main, nullptr, reinterpret_cast<POINT*>(&client), 2);
        const auto leaves = visibleLeaves(main);
        // Without enough controls found, the loops below would pass with nothing checked.
        ASSERT_GT(leaves.size(), 30u);
        for (size_t i = 0; i < leaves.size(); ++i) {
            const auto& [h, rect] = leaves[i];
            wchar_t text[256] = {}, cls[64] = {};
            GetWindowTextW(h, text, 256);
            GetClassNameW(h, cls, 64);
            const std::string name = ::testing::PrintToString(std::wstring(cls) + L" " + text) + " at " +
                                     std::to_string(rect.left) + "," + std::to_string(rect.top) + "-" +
                                     std::to_string(rect.right) + "," + std::to_string(rect.bottom);
            RECT inside;
            // The part shared with the client area equals the control's rectangle only when the
            // whole control lies inside.
            EXPECT_TRUE(IntersectRect(&inside, &rect, &client) && EqualRect(&inside, &rect)) << name << " cut by the window";
            EXPECT_LE(textWidth(h), rect.right - rect.left) << name << " cut";
            // Starting at i + 1 takes each pair once and never compares a control with itself.
            for (size_t j = i + 1; j < leaves.size(); ++j) {
                RECT both;
                // Controls that only touch do not count: one ending at x 100 and one starting at x
                // 100 share no pixel, as the right and bottom edges are outside a RECT.
                EXPECT_FALSE(IntersectRect(&both, &rect, &leaves[j].second))
                    << name << " overlaps " << ::testing::PrintToString([&] {
                           // Runs only for a pair that overlaps, because the message is put
                           // together only when the expectation fails.
                           wchar_t other[256] = {};
                           GetWindowTextW(leaves[j].first, other, 256);
                           return std::wstring(other);
                       }());
            }
        }
    });
}
