// The user's own files and the values on screen, through the real main window
// and the real tool: files already at the outputs' names are replaced, kept
// or left alone as the user answers; a folder given relative to where the
// program started converts; a relative target is refused; a width pasted with
// decimals converts to the width shown.

#include <gtest/gtest.h>

#include <windows.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>

#include "app/mainwin_driver.h"
#include "app/openfolder.h"
#include "app/startup.h"
#include "base/paths.h"
#include "support/testsupport.h"
#include "support/windowsupport.h"
#include "win32/text.h"

using namespace testing_support;

namespace {

// Every file under a folder, by its path below it, with its bytes.
std::map<std::wstring, std::string> snapshot(const std::wstring& folder, const std::wstring& below = L"") {
    std::map<std::wstring, std::string> out;
    for (const std::wstring& name : listFiles(folder)) {
        const std::wstring path = folder + L"\\" + name;
        const DWORD attrs = GetFileAttributesW(path.c_str());
        // A failed lookup gives INVALID_FILE_ATTRIBUTES, which has the directory bit set like the
        // rest, so it is ruled out before that bit is tested.
        if (attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY)) {
            // Keys grow by one folder name on the way down, as in fresh\fresh.webp, so files of
            // different folders cannot collide in the merge. A folder adds no key of its own: an
            // empty one does not show.
            out.merge(snapshot(path, below + name + L"\\"));
        } else {
            out[below + name] = readFile(path);
        }
    }
    return out;
}

// Presses "변환시작" with the boxes answered by answer; what they said.
std::vector<SeenBox> startConversion(MainWin& w, int answer = IDOK) {
    // The watcher is set up before the click because it answers the boxes the click brings up. One
    // answer serves the question and the closing box alike, so IDNO both keeps the files and
    // declines to open the folder.
    ScreenWatcher watcher(w.Builder().Window()->Handle(), L"", answer);
    click(button(w, L"변환시작"));
    pumpFor(100);
    return watcher.boxes();
}

std::vector<std::wstring> texts(const std::vector<SeenBox>& boxes) {
    std::vector<std::wstring> out;
    for (const SeenBox& b : boxes) out.push_back(b.text);
    return out;
}

}  // namespace

// Four conversions run in one window, and the first three share a job folder, so their order
// matters: cancelling must leave it untouched for the second, and the third replaces what the
// second kept.
TEST(MainWinUserFiles, FilesInTheWayAreReplacedKeptOrLeftAsTheUserAnswers) {
    Watchdog watchdog(150);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"src";
    ASSERT_TRUE(makeDirAll(src));
    writeFile(src + L"\\a.jpg", readFile(fixture(L"photo.jpg")));
    writeFile(src + L"\\b.png", readFile(fixture(L"photo.png")));
    const std::wstring target = root / L"out";
    const std::wstring job = target + L"\\ow";
    ASSERT_TRUE(makeDirAll(job));
    // What Explorer gives files renamed together, one in other letter case.
    writeFile(job + L"\\ow.webp", "mine, first");
    writeFile(job + L"\\OW (1).WEBP", "mine, second");
    writeFile(job + L"\\notes.txt", "kept");
    const auto before = snapshot(job);

    MainWin w(testWorkPaths());
    w.pickFolder = [&](const std::wstring&) { return std::optional<std::wstring>(src); };
    std::vector<std::wstring> opened;
    w.openFolder = [&](const std::wstring& folder) { opened.push_back(folder); };
    runMain(w, [&] {
        click(w.Ui().pickSourceButton);
        // A failed ASSERT leaves only the lambda, not the test, so in the tests with code after
        // runMain that code still runs.
        ASSERT_EQ(w.SourceList().RowCount(), 2);
        ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(1));
        typeText(w.Ui().targetFolder, target);
        typeText(w.Ui().workNameEdit, L"ow");

        // Cancel: nothing written, the folder as it was, byte for byte.
        auto boxes = startConversion(w, IDCANCEL);
        ASSERT_EQ(boxes.size(), 1u) << "only the question";
        EXPECT_TRUE(boxes[0].owned) << "asked over the main window";
        // The two sources would become ow.webp and ow (1).webp. The second is taken by OW (1).WEBP
        // because Windows file names ignore letter case, so the count is 2, and the box lists the
        // output's spelling, not the one on disk.
        EXPECT_NE(boxes[0].text.find(L"2개"), std::wstring::npos) << ::testing::PrintToString(boxes[0].text);
        EXPECT_NE(boxes[0].text.find(L"\now.webp"), std::wstring::npos);
        EXPECT_NE(boxes[0].text.find(L"\now (1).webp"), std::wstring::npos);
        EXPECT_EQ(snapshot(job), before);

        // Keep: the user's files stay, the outputs take the numbers after them.
        boxes = startConversion(w, IDNO);
        ASSERT_EQ(boxes.size(), 2u) << "the question and the end";
        EXPECT_EQ(boxes[1].text, allConverted(2, job));
        auto now = snapshot(job);
        EXPECT_EQ(now.size(), 5u);
        for (const auto& [name, bytes] : before) EXPECT_EQ(now[name], bytes) << ::testing::PrintToString(name);
        // ow and ow (1) are taken, the latter in other letter case, so the first free numbers are
        // 2 and 3.
        EXPECT_EQ(identify(job + L"\\ow (2).webp"), "WEBP 64 32");
        EXPECT_EQ(identify(job + L"\\ow (3).webp"), "WEBP 64 32");

        // Replace: the Part's behaviour, by the user's word; the others stay.
        boxes = startConversion(w, IDYES);
        ASSERT_EQ(boxes.size(), 2u);
        // Still 2, though the folder now holds four WEBP names: ow (2) and ow (3) are not names
        // this run would write.
        EXPECT_NE(boxes[0].text.find(L"2개"), std::wstring::npos);
        now = snapshot(job);
        // Replacing adds no file, so the 5 stays. A total of 7 would mean that new numbers were
        // taken again.
        EXPECT_EQ(now.size(), 5u);
        EXPECT_EQ(identify(job + L"\\ow.webp"), "WEBP 64 32");
        EXPECT_EQ(identify(job + L"\\ow (1).webp"), "WEBP 64 32");
        EXPECT_EQ(now[L"notes.txt"], "kept");
        // One entry after three runs: the cancelled one had no closing box, and the IDNO of the
        // second declined the folder.
        EXPECT_EQ(opened, std::vector<std::wstring>{job}) << "예 at the end opens the job folder";

        // Nothing in the way: no question.
        typeText(w.Ui().workNameEdit, L"fresh");
        // A cancelled question would also count as one box, so it is the two files identified next
        // that show the conversion went through without one.
        EXPECT_EQ(startConversion(w, IDCANCEL).size(), 1u) << "only the end";
        EXPECT_EQ(identify(target + L"\\fresh\\fresh.webp"), "WEBP 64 32");
        EXPECT_EQ(identify(target + L"\\fresh\\fresh (1).webp"), "WEBP 64 32");
    });
}

TEST(MainWinUserFiles, AFolderGivenRelativeToWhereTheProgramStartedConverts) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::wstring pics = root / L"pics";
    ASSERT_TRUE(makeDirAll(pics));
    for (const wchar_t* name : {L"1.jpg", L"2.jpg", L"3.jpg"}) writeFile(pics + L"\\" + name, readFile(fixture(L"photo.jpg")));
    std::vector<std::wstring> start;
    {
        // The relative name is resolved while this folder is current. The block then ends, before
        // the window is made, so start has to carry full paths by itself.
        CurrentFolder there(root.path());
        start = startPathsOf(L"TiRVO.exe pics");
    }
    ASSERT_EQ(start, std::vector<std::wstring>{pics});

    MainWin w(testWorkPaths());
    w.startPaths = start;
    runMain(w, [&] {
        ASSERT_EQ(w.SourceList().RowCount(), 3);
        typeText(w.Ui().targetFolder, root / L"out");
        typeText(w.Ui().workNameEdit, L"p");
        EXPECT_EQ(texts(startConversion(w)), std::vector<std::wstring>{allConverted(3, root / L"out\\p")});
    });
    for (const wchar_t* name : {L"p.webp", L"p (1).webp", L"p (2).webp"})
        EXPECT_EQ(identify(root / (std::wstring(L"out\\p\\") + name)), "WEBP 64 32") << ::testing::PrintToString(name);
}

TEST(MainWinUserFiles, ARelativeTargetIsRefusedBeforeAnythingIsCreated) {
    Watchdog watchdog(60);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"src";
    ASSERT_TRUE(makeDirAll(src));
    writeFile(src + L"\\a.jpg", readFile(fixture(L"photo.jpg")));
    const std::wstring here = root / L"here";
    ASSERT_TRUE(makeDirAll(here));
    // Declared after root, so it is destroyed first. Windows will not delete a folder that is some
    // process's current one, and here lies inside root.
    CurrentFolder current(here);
    MainWin w(testWorkPaths());
    w.startPaths = {src};
    runMain(w, [&] {
        typeText(w.Ui().workNameEdit, L"job");
        // The last two look rooted but are not full paths: C:out depends on the current folder of
        // drive C, and \out on the current drive.
        for (const wchar_t* relative : {L"out", L"out\\sub", L"C:out", L"\\out"}) {
            typeText(w.Ui().targetFolder, relative);
            const auto boxes = startConversion(w);
            ASSERT_EQ(boxes.size(), 1u) << ::testing::PrintToString(std::wstring(relative));
            EXPECT_TRUE(boxes[0].owned);
            EXPECT_NE(boxes[0].text.find(L"전체 경로"), std::wstring::npos) << ::testing::PrintToString(boxes[0].text);
        }
    });
    EXPECT_TRUE(listFiles(here).empty()) << "nothing created under the current folder";
}

TEST(MainWinUserFiles, APastedWidthWithDecimalsConvertsToTheWidthShown) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"src";
    ASSERT_TRUE(makeDirAll(src));
    writeFile(src + L"\\a.jpg", readFile(fixture(L"photo.jpg")));
    MainWin w(testWorkPaths());
    w.startPaths = {src};
    runMain(w, [&] {
        click(w.Ui().byWidthRadio);
        const HWND edit = w.Ui().widthEdit->edit->Handle();
        // EmptyClipboard makes the window named here the clipboard's owner; with no owner window,
        // SetClipboardData would fail.
        ASSERT_TRUE(OpenClipboard(w.Builder().Window()->Handle()));
        EmptyClipboard();
        const std::wstring pasted = L"1279.9";
        // The clipboard takes movable memory, and CF_UNICODETEXT ends at a null, so the terminator
        // is copied too: 6 characters plus 1, at 2 bytes each, make 14 bytes.
        HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (pasted.size() + 1) * sizeof(wchar_t));
        std::memcpy(GlobalLock(g), pasted.c_str(), (pasted.size() + 1) * sizeof(wchar_t));
        GlobalUnlock(g);
        // Once this succeeds the system owns the block, so g must not be freed or written to by
        // the test.
        SetClipboardData(CF_UNICODETEXT, g);
        CloseClipboard();
        // Selects the whole field, so that the paste replaces the old number rather than landing
        // inside it.
        SendMessageW(edit, EM_SETSEL, 0, -1);
        SendMessageW(edit, WM_PASTE, 0, 0);
        // 1279.9 goes to the nearest whole number; cutting off the decimals would give 1279. Text
        // and Value are both checked because the conversion has to use what the user sees.
        EXPECT_EQ(w.Ui().widthEdit->Text(), L"1280");
        EXPECT_EQ(w.Ui().widthEdit->Value(), 1280);

        typeText(w.Ui().targetFolder, root / L"out");
        typeText(w.Ui().workNameEdit, L"w");
        EXPECT_EQ(texts(startConversion(w)), std::vector<std::wstring>{allConverted(1, root / L"out\\w")});
        // The picture is twice as wide as high, so a width of 1280 gives a height of 640.
        EXPECT_EQ(identify(root / L"out\\w\\w.webp"), "WEBP 1280 640");
    });
}

TEST(MainWinUserFiles, AnUnreachableTargetIsNamedWithinSecondsAndNothingIsCreated) {
    Watchdog watchdog(90);
    TempDir root;
    const std::wstring src = root / L"src";
    ASSERT_TRUE(makeDirAll(src));
    writeFile(src + L"\\a.png", readFile(fixture(L"photo.png")));
    writeFile(src + L"\\b.png", readFile(fixture(L"photo.png")));
    const std::wstring log = root / L"tool.log";
    // The fake tool writes log when it runs, so a missing log at the end means that it was not
    // started.
    useFakeMagick(log);
    MainWin w(testWorkPaths());
    w.startPaths = {src};
    runMain(w, [&] {
        ASSERT_EQ(w.SourceList().RowCount(), 2);
        typeText(w.Ui().targetFolder, L"\\\\no-such-host\\share");
        typeText(w.Ui().workNameEdit, L"trip");
        ScreenWatcher watcher(w.Builder().Window()->Handle(), L"변환중...");
        const auto started = std::chrono::steady_clock::now();
        click(button(w, L"변환시작"));
        const auto took = std::chrono::steady_clock::now() - started;
        pumpFor(100);
        EXPECT_LT(took, std::chrono::seconds(10));
        EXPECT_FALSE(watcher.sawDialog()) << "no job started";
        const auto boxes = watcher.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_TRUE(boxes[0].owned);
        const std::wstring head = L"작업 폴더를 만들 수 없습니다.\n\\\\no-such-host\\share\\trip\n\n";
        // rfind with position 0 can only match at the very start, so this is a test for the
        // prefix: the message, the full job folder and a blank line.
        ASSERT_EQ(boxes[0].text.rfind(head, 0), 0u) << ::testing::PrintToString(boxes[0].text);
        // The system's reason with its code.
        EXPECT_GT(boxes[0].text.size(), head.size() + 4);
        EXPECT_EQ(boxes[0].text.back(), L')');
    });
    EXPECT_FALSE(fileExists(log)) << "the tool never ran";
    EXPECT_EQ(listFiles(src), (std::vector<std::wstring>{L"a.png", L"b.png"})) << "nothing created";
}

TEST(MainWinUserFiles, APngNamingAnotherFileGivesNoOutputHoldingItsBytes) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"src";
    ASSERT_TRUE(makeDirAll(src));
    const std::string secret = "TiRVO window test secret 5b1d, private";
    writeFile(root / L"secret.txt", secret);
    const std::string png = readFile(fixture(L"photo.png"));
    writeFile(src + L"\\crafted.png", withPngText(png, "tEXt", "profile", win32::Narrow(root / L"secret.txt")));
    writeFile(src + L"\\good.png", png);
    MainWin w(testWorkPaths());
    w.startPaths = {src};
    runMain(w, [&] {
        ASSERT_EQ(w.SourceList().RowCount(), 2);
        ASSERT_FALSE(w.Ui().formatSelect->SetCurrentIndex(2));  // PNG, which the tool would fill with the file
        typeText(w.Ui().targetFolder, root / L"out");
        typeText(w.Ui().workNameEdit, L"shared");
        const auto boxes = startConversion(w, IDNO);
        ASSERT_EQ(boxes.size(), 1u);
        const std::wstring& text = boxes[0].text;
        EXPECT_EQ(text.rfind(L"이미지 2개 중 1개를 변환했습니다.", 0), 0u) << ::testing::PrintToString(text);
        EXPECT_NE(text.find(L"\ncrafted.png: 다른 파일을 읽어 결과에 넣게 하는 PNG 텍스트(profile)가 있어"), std::wstring::npos)
            << ::testing::PrintToString(text);
    });
    const auto outputs = snapshot(root / L"out");
    // The one output comes from good.png. Without this count, an empty folder would pass the loop
    // below.
    EXPECT_EQ(outputs.size(), 1u);
    for (const auto& [name, bytes] : outputs) EXPECT_EQ(bytes.find(secret), std::string::npos) << win32::Narrow(name);
}

TEST(MainWinUserFiles, TheJobFolderOfferedAtTheEndIsExactlyTheJobsWhateverItsName) {
    Watchdog watchdog(120);
    useRealMagick();
    TempDir root;
    const std::wstring src = root / L"src";
    ASSERT_TRUE(makeDirAll(src));
    writeFile(src + L"\\a.png", readFile(fixture(L"photo.png")));
    // Beside the job folder, the folder an unquoted comma would open.
    ASSERT_TRUE(makeDirAll(root / L"out\\trip"));
    MainWin w(testWorkPaths());
    w.startPaths = {src};
    std::vector<std::wstring> opened;
    w.openFolder = [&](const std::wstring& folder) { opened.push_back(folder); };
    runMain(w, [&] {
        typeText(w.Ui().targetFolder, root / L"out");
        // Each name makes a new job folder, so no question comes up and the one box is the closing
        // one. The names hold characters a command line could split or expand.
        for (const wchar_t* name : {L"trip,2024", L"a;b", L"my trip", L"50%", L"여행, 사진"}) {
            typeText(w.Ui().workNameEdit, name);
            EXPECT_EQ(startConversion(w, IDYES).size(), 1u) << "the end, answered 예";
        }
    });
    ASSERT_EQ(opened.size(), 5u);
    for (const std::wstring& folder : opened) {
        EXPECT_TRUE(isExistFolder(folder)) << win32::Narrow(folder);
        std::vector<std::wstring> arguments;
        openFolderInExplorer(folder, [&](const std::wstring&, const std::wstring& args) { arguments.push_back(args); });
        EXPECT_EQ(arguments, std::vector<std::wstring>{L"\"" + folder + L"\""});
    }
    // out\trip exists as well, so the check for existence alone would let a name cut at the comma
    // pass.
    EXPECT_EQ(opened[0], root / L"out\\trip,2024");
}
