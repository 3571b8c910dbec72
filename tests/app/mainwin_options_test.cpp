// The output options a user sets beside the size and the naming, through the
// real main window and the real tool: "확대하지 않음" in jobs and in the
// preview, and "메타데이터 지우기" for every output format.

#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/mainwin_driver.h"
#include "app/sendto.h"
#include "app/startup.h"
#include "base/paths.h"
#include "support/testsupport.h"
#include "support/windowsupport.h"

using namespace testing_support;

namespace {

void setCheck(CheckBox* box, bool on) {
    // A click toggles the box, so it is made only when the state is not yet the wanted one.
    // Clicking regardless would turn a box that is already on off again.
    if (box->Checked() != on) click(box);
    ASSERT_EQ(box->Checked(), on);
}

// Converts the whole list into target\job and answers the end message.
void convertAs(MainWin& w, const std::wstring& target, const std::wstring& job, int rows) {
    // The work name becomes both the job's folder and, with no naming part on, the name of the
    // files in it.
    typeText(w.Ui().workNameEdit, job);
    // Set up before the click, so it is already there when the job shows its message. IDNO is the
    // button it is given for the answer.
    ScreenWatcher watcher(w.Builder().Window()->Handle(), L"변환중...", IDNO);
    click(button(w, L"변환시작"));
    pumpFor(100);
    // Exactly one message is expected, naming the number of rows and the job's folder. An extra
    // box, such as an error, fails here.
    ASSERT_EQ(watcher.texts(), std::vector<std::wstring>{allConverted(rows, target + L"\\" + job)});
}

// The one output of a source in a job folder: the name without its extension
// is the job's name, as no naming part is on.
std::wstring outputOf(const std::wstring& jobFolder, const std::wstring& name) {
    // rfind at position 0 is a test for a leading match. The dot belongs to it: "kept." matches
    // kept.webp but not kept (1).webp, so two outputs of one job stay apart.
    for (const std::wstring& file : listFiles(jobFolder))
        if (file.rfind(name + L".", 0) == 0) return jobFolder + L"\\" + file;
    // An empty path means no such output. Callers see it in their next check instead of reading
    // another file.
    return {};
}

// The null check comes first, since the size is read through the pointer. The view must hold the
// very same image object, not merely one of equal size.
bool previewIs(MainWin& w, int width, int height) {
    return w.ShownImage() && w.Ui().previewView->Image() == w.ShownImage() && w.ShownImage()->Size().Width == width &&
           w.ShownImage()->Size().Height == height;
}

}  // namespace

TEST(MainWinOptions, NotEnlargingKeepsASmallImageAndStillShrinksALargeOnePreviewIncluded) {
    Watchdog watchdog(150);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"사진";
    const std::wstring target = root / L"결과";
    makeDirAll(src);
    // The scan lists them by name: the large one first.
    writeFile(src + L"\\a_large.png", readFile(fixture(L"red800x400.png")));
    // Row 1 in the list. Both outputs take the job's name, so this one, coming second, gets " (1)"
    // added.
    writeFile(src + L"\\b_small.png", readFile(fixture(L"red100x100.png")));
    MainWin w(testWorkPaths());
    runMain(w, [&] {
        w.useSourceFolder(src);
        ASSERT_EQ(w.SourceList().RowCount(), 2);
        typeText(w.Ui().targetFolder, target);
        EXPECT_FALSE(w.Ui().noEnlargeCheck->Checked()) << "off by default";
        click(w.Ui().byWidthRadio);
        // Choosing a preset has to fill in the width box as well, which the next line confirms.
        ASSERT_FALSE(w.Ui().widthPresets->SetCurrentIndex(1));  // 400
        ASSERT_EQ(w.Ui().widthEdit->Value(), 400);

        // Off: the small one is enlarged, in the preview (1024 wide) as in the job.
        clickRow(w.Ui().sourceTable, 1);
        // The preview does not use the 400 set for the job: a 100 x 100 source is enlarged to 1024
        // x 1024 here and to 400 x 400 in the job.
        ASSERT_TRUE(pumpUntil([&] { return previewIs(w, 1024, 1024); }, 20000));
        convertAs(w, target, L"enlarged", 2);
        // 800 x 400 brought to a width of 400 is halved to 400 x 200.
        EXPECT_EQ(identify(outputOf(target + L"\\enlarged", L"enlarged")), "WEBP 400 200");
        EXPECT_EQ(identify(outputOf(target + L"\\enlarged", L"enlarged (1)")), "WEBP 400 400");

        // On: the preview shown is made again without enlarging, at once.
        click(w.Ui().noEnlargeCheck);
        ASSERT_TRUE(w.Ui().noEnlargeCheck->Checked());
        ASSERT_TRUE(pumpUntil([&] { return previewIs(w, 100, 100); }, 20000)) << "the small image kept its size";
        clickRow(w.Ui().sourceTable, 0);
        // 800 is below the preview's 1024, so with the option on the large image keeps its size in
        // the preview, although the job still shrinks it to 400.
        ASSERT_TRUE(pumpUntil([&] { return previewIs(w, 800, 400); }, 20000));
        convertAs(w, target, L"kept", 2);
        EXPECT_EQ(identify(outputOf(target + L"\\kept", L"kept")), "WEBP 400 200") << "the large one still shrinks";
        EXPECT_EQ(identify(outputOf(target + L"\\kept", L"kept (1)")), "WEBP 100 100") << "the small one keeps its size";

        // By height too, and off again gives the enlarged preview back.
        click(w.Ui().byHeightRadio);
        // With a height of 300 the large image is scaled by 0.75, from 800 x 400 to 600 x 300. The
        // small one, 100 high, would have to grow and is left alone.
        ASSERT_FALSE(w.Ui().heightEdit->SetValue(300));
        convertAs(w, target, L"tall", 2);
        EXPECT_EQ(identify(outputOf(target + L"\\tall", L"tall")), "WEBP 600 300");
        EXPECT_EQ(identify(outputOf(target + L"\\tall", L"tall (1)")), "WEBP 100 100");
        click(w.Ui().noEnlargeCheck);
        // Row 0 was the last one clicked, so the small image has to be chosen again before its
        // enlarged preview can be expected.
        clickRow(w.Ui().sourceTable, 1);
        ASSERT_TRUE(pumpUntil([&] { return previewIs(w, 1024, 1024); }, 20000));
    });
}

TEST(MainWinOptions, LeavingMetadataOutRemovesPlaceCameraAndCommentAndKeepsTheColourProfile) {
    Watchdog watchdog(200);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"휴가";
    const std::wstring target = root / L"공유";
    makeDirAll(src);
    const std::string photo = withPlaceAndCamera(readFile(fixture(L"photo4x3.jpg")));
    writeFile(src + L"\\phone.jpg", photo);
    // The fixture carries what the option is to leave out, as the tool sees it.
    const std::string source = describeFully(src + L"\\phone.jpg");
    // Without these checks, a fixture lacking the metadata would let the later tests for its
    // absence pass with nothing removed.
    ASSERT_NE(source.find(kTestCamera), std::string::npos) << source;
    ASSERT_NE(source.find("GPSLatitude"), std::string::npos) << source;
    ASSERT_NE(source.find(kTestComment), std::string::npos) << source;
    ASSERT_NE(source.find(kTestProfileName), std::string::npos) << source;

    MainWin w(testWorkPaths());
    runMain(w, [&] {
        w.useSourceFolder(src);
        ASSERT_EQ(w.SourceList().RowCount(), 1);
        typeText(w.Ui().targetFolder, target);
        EXPECT_FALSE(w.Ui().stripMetadataCheck->Checked()) << "off by default";
        click(w.Ui().byWidthRadio);
        // A width of 64 on a 4:3 photo gives the 64 x 48 expected of every output.
        ASSERT_FALSE(w.Ui().widthEdit->SetValue(64));
        // The order must follow the entries of the format box, since the loop uses one index for
        // the box and for both arrays.
        const wchar_t* const formats[] = {L"jpg", L"webp", L"png"};
        const char* const kFormatNames[] = {"JPEG", "WEBP", "PNG"};
        for (int format = 0; format < 3; ++format) {
            // Each format is converted without and then with the option. The kept run shows that
            // the metadata would have come through, so its absence in the other is the option's
            // doing.
            for (const bool strip : {false, true}) {
                // A different job name for each run, such as jpg_stripped, gives each its own
                // folder, so outputOf cannot pick up an earlier result.
                const std::wstring job = std::wstring(formats[format]) + (strip ? L"_stripped" : L"_kept");
                SCOPED_TRACE(::testing::PrintToString(job));
                ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(format));
                setCheck(w.Ui().stripMetadataCheck, strip);
                convertAs(w, target, job, 1);
                const std::wstring out = outputOf(target + L"\\" + job, job);
                ASSERT_FALSE(out.empty());
                const std::string seen = describeFully(out);
                // The raw bytes are searched besides the tool's description, which would miss text
                // left in the file that the tool does not report.
                const std::string bytes = readFile(out);
                // Checked for both settings: the option must not take the colour profile along
                // with the rest.
                EXPECT_NE(seen.find(kTestProfileName), std::string::npos) << "the colour profile stays\n" << seen;
                EXPECT_EQ(identify(out), std::string(kFormatNames[format]) + " 64 48");
                if (strip) {
                    for (const char* gone : {"GPS", "exif:", "Profile-exif", "Profile-xmp", kTestCamera, kTestComment})
                        EXPECT_EQ(seen.find(gone), std::string::npos) << gone << "\n" << seen;
                    EXPECT_EQ(bytes.find(kTestCamera), std::string::npos);
                    EXPECT_EQ(bytes.find(kTestComment), std::string::npos);
                } else {
                    // What the tool carries by itself: the place and the camera
                    // in every format.
                    EXPECT_NE(seen.find("GPSLatitude"), std::string::npos) << seen;
                    EXPECT_NE(seen.find(kTestCamera), std::string::npos) << seen;
                }
            }
        }
    });
    EXPECT_EQ(readFile(src + L"\\phone.jpg"), photo) << "the source untouched";
}

// The match is exact and depends on case: Width and the empty text give no mode at all, not a
// default one.
TEST(MainWinOptions, OnlyTheThreeResizeButtonValuesAreResizeModes) {
    const struct {
        const wchar_t* value;
        std::optional<ResizeMode> mode;
    } cases[] = {{L"none", ResizeMode::None},    {L"width", ResizeMode::Width}, {L"height", ResizeMode::Height},
                 {L"other", std::nullopt},       {L"Width", std::nullopt},      {L"", std::nullopt}};
    for (const auto& c : cases) EXPECT_EQ(resizeModeOf(c.value), c.mode) << ::testing::PrintToString(c.value);
}

TEST(MainWinOptions, TheSendToBoxShowsAddsReplacesAndRemovesTheShortcut) {
    Watchdog watchdog(60);
    // Shell shortcuts are read and written through COM, which has to be set up on this thread
    // before the first shortcut call.
    ComOnThisThread com;
    TempDir root;
    const std::wstring sendTo = root / L"SendTo";
    ASSERT_TRUE(makeDirAll(sendTo));
    const std::wstring exe = executablePath();
    // A shortcut left by another copy of the program.
    ASSERT_TRUE(addSendToShortcut(sendTo, root / L"old\\TiRVO.exe").has_value());
    MainWin w(testWorkPaths());
    // Set before the window runs, so that the box reads and changes the temporary folder and not
    // the user's own SendTo menu.
    w.sendToFolderOf = [&] { return sendTo; };
    runMain(w, [&] {
        EXPECT_FALSE(w.Ui().sendToCheck->Checked()) << "another copy's shortcut is not ours";
        click(w.Ui().sendToCheck);
        EXPECT_TRUE(w.Ui().sendToCheck->Checked());
        // Windows paths ignore case, so both sides are folded before they are compared.
        EXPECT_EQ(foldPathCase(shortcutTarget(sendTo + L"\\TiRVO.lnk")), foldPathCase(exe));
        click(w.Ui().sendToCheck);
        EXPECT_FALSE(w.Ui().sendToCheck->Checked());
        EXPECT_FALSE(fileExists(sendTo + L"\\TiRVO.lnk"));
        // The third click leaves the shortcut in place for the second window below to find.
        click(w.Ui().sendToCheck);
        EXPECT_TRUE(fileExists(sendTo + L"\\TiRVO.lnk"));
    });
    // The next start shows it as it is.
    MainWin again(testWorkPaths());
    again.sendToFolderOf = [&] { return sendTo; };
    runMain(again, [&] { EXPECT_TRUE(again.Ui().sendToCheck->Checked()); });
    EXPECT_EQ(listFiles(sendTo), std::vector<std::wstring>{L"TiRVO.lnk"}) << "nothing else written there";
}

TEST(MainWinOptions, ASendToFolderThatCannotTakeTheShortcutIsNamedAndTheBoxStaysOff) {
    Watchdog watchdog(60);
    TempDir root;
    // A plain file stands where the folder should be, so no shortcut can be created beneath it.
    writeFile(root / L"SendTo", "a file, not a folder");
    MainWin w(testWorkPaths());
    w.sendToFolderOf = [&] { return root / L"SendTo"; };
    runMain(w, [&] {
        ScreenWatcher watcher(w.Builder().Window()->Handle());
        click(w.Ui().sendToCheck);
        pumpFor(200);
        const auto texts = watcher.texts();
        ASSERT_EQ(texts.size(), 1u);
        // Just the opening line of the message is compared. What follows it is left open and is
        // printed if the check fails.
        EXPECT_EQ(texts[0].rfind(L"보내기 메뉴에 넣지 못했습니다.\n", 0), 0u) << ::testing::PrintToString(texts[0]);
        // The click had turned the box on, so it has to be put back to match what is on disk.
        EXPECT_FALSE(w.Ui().sendToCheck->Checked());
    });
}

TEST(MainWinOptions, FilesAndAFolderSentToTheShortcutsTargetAreListed) {
    Watchdog watchdog(60);
    ComOnThisThread com;
    TempDir root;
    const std::wstring sendTo = root / L"SendTo";
    ASSERT_TRUE(makeDirAll(sendTo) && makeDirAll(root / L"photos\\sub"));
    writeFile(root / L"one.jpg", readFile(fixture(L"photo.jpg")));
    writeFile(root / L"two.webp", readFile(fixture(L"photo.webp")));
    writeFile(root / L"photos\\sub\\p.png", readFile(fixture(L"photo.png")));
    ASSERT_TRUE(addSendToShortcut(sendTo, programPath()).has_value());
    // Explorer starts the shortcut's target once, with the selection quoted
    // on its command line.
    const std::wstring target = shortcutTarget(sendTo + L"\\TiRVO.lnk");
    ASSERT_EQ(foldPathCase(target), foldPathCase(programPath()));
    MainWin w(testWorkPaths());
    // Builds a command line of four quoted parts: the program, two files and a folder. The quotes
    // keep a path with spaces in one piece.
    w.startPaths = startPathsOf(L"\"" + target + L"\" \"" + root / L"one.jpg" + L"\" \"" + root / L"two.webp" + L"\" \"" +
                                root / L"photos" + L"\"");
    runMain(w, [&] {
        // Three rows: the two files as given, and p.png, found a level down inside the folder. The
        // program's own path, first on the line, must not turn up as a row.
        ASSERT_TRUE(pumpUntil([&] { return w.SourceList().RowCount() == 3; }, 10000)) << w.SourceList().RowCount();
        EXPECT_EQ(shownRows(w.Ui().sourceTable),
                  (std::vector<std::wstring>{root / L"one.jpg", root / L"two.webp", root / L"photos\\sub\\p.png"}));
        // The source box shows the folder that was sent, not the place of the single files.
        EXPECT_EQ(w.Ui().sourceFolder->Text(), root / L"photos");
    });
}
