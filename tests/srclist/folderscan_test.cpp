// The folder scan: which files it takes, in which order, links, and the wait
// dialog that runs while the traversal works off the window thread.

#include <gtest/gtest.h>

#include <windows.h>

#include "base/paths.h"
#include "app/scandialog.h"
#include "srclist/folderscan.h"
#include "srclist/srclistmodel.h"
#include "support/testsupport.h"
#include "support/windowsupport.h"
#include "uibuilder/kelvraui.h"

using namespace testing_support;

namespace {

// Folders come first because the files are written into them. Every file holds just "x", so a scan
// can accept it only by its name, not by its content. The function has to return void for
// ASSERT_TRUE to be usable in it.
void makeTree(const TempDir& root, const std::vector<std::wstring>& files, const std::vector<std::wstring>& folders) {
    for (const auto& f : folders) ASSERT_TRUE(makeDirAll(root / f));
    for (const auto& f : files) writeFile(root / f, "x");
}

// Cuts off the root and the one separator after it. This relies on the root path having no
// trailing separator, or the first letter of each name would be lost.
std::vector<std::wstring> relative(const TempDir& root, const std::vector<std::wstring>& paths) {
    std::vector<std::wstring> out;
    for (const auto& p : paths) out.push_back(p.substr(root.path().size() + 1));
    return out;
}

}  // namespace

// The extension is whatever follows the last dot of the last component, compared without regard to
// case. So x.bak.png counts and x.png.bak does not, and a dot in a folder name is ignored with
// either kind of slash. A name that is only .jpg is taken, while one with a trailing space is not.
TEST(FolderScan, ExtensionFilter) {
    struct Case {
        const wchar_t* path;
        bool taken;
    } cases[] = {
        {L"C:\\a\\a.jpg", true},      {L"C:\\a\\B.JPEG", true},    {L"C:\\a\\c.Webp", true},
        {L"C:\\a\\p.PnG", true},      {L"C:\\a\\b.bmp", true},     {L"C:\\a\\d.gif", false},
        {L"C:\\a\\e.tif", false},     {L"C:\\a\\f", false},        {L"C:\\a\\x.png.bak", false},
        {L"C:\\a\\x.bak.png", true},  {L"C:\\a.jpg\\f", false},    {L"C:/a.jpg/g", false},
        {L"C:\\a\\.jpg", true},       {L"C:\\a\\j.jpg ", false},   {L"C:\\a\\사진.JPG", true},
        {L"C:\\a\\k.jpgx", false},    {L"C:\\a\\ß.ẞMP", false},    {L"C:\\a\\q.jpe", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isSourceImagePath(c.path), c.taken) << c.path;
}

TEST(FolderScan, NamesInByteOrder) {
    EXPECT_TRUE(nameBefore(L"Z.jpg", L"a.jpg"));
    // The names part at the second character, where the space (0x20) sorts before the dot (0x2E).
    EXPECT_TRUE(nameBefore(L"a b.png", L"a.jpg"));
    EXPECT_TRUE(nameBefore(L"a", L"ab"));
    // Equal names must give false. Sorting needs a strict order, and a comparison that called
    // equal names ordered would break it.
    EXPECT_FALSE(nameBefore(L"ab", L"ab"));
    EXPECT_TRUE(nameBefore(L"빈", L"사"));
    // U+FF21 (three UTF-8 bytes starting EF) sorts before U+1F600 (four bytes starting F0).
    EXPECT_TRUE(nameBefore(L"\uFF21", L"\U0001F600"));
    // Comparing wchar_t values would give the opposite answer: the second name starts with the
    // surrogate D83D, which is below FF21. The order has to follow UTF-8 bytes or whole code
    // points.
    EXPECT_FALSE(nameBefore(L"\U0001F600", L"\uFF21"));
}

TEST(FolderScan, TakesTheImagesDepthFirstInByteOrder) {
    TempDir root;
    makeTree(root,
             {L"a.jpg", L"B.JPEG", L"c.Webp", L"d.gif", L"e.tif", L"f", L"x.png.bak", L"x.bak.png", L"Z.jpg",
              L"pics.jpg\\in.png", L"사진.png", L"빈 칸.bmp", L"a b.png", L"sub\\r.webp", L"sub\\deeper\\q.PNG",
              L"sub\\deeper\\note.txt"},
             {L"pics.jpg", L"sub\\deeper", L"empty"});
    // Folders are sorted among the files by name and entered in their turn, so pics.jpg\in.png
    // follows c.Webp and deeper comes before r.webp. The folder pics.jpg is not listed itself
    // despite its extension, and the empty folder adds nothing.
    const std::vector<std::wstring> expected = {
        L"B.JPEG",           L"Z.jpg",      L"a b.png",   L"a.jpg",     L"c.Webp",   L"pics.jpg\\in.png",
        L"sub\\deeper\\q.PNG", L"sub\\r.webp", L"x.bak.png", L"빈 칸.bmp", L"사진.png",
    };
    EXPECT_EQ(relative(root, scanImageFiles(root.path())), expected);
    // A trailing separator on the folder gives the same paths, with one separator.
    EXPECT_EQ(relative(root, scanImageFiles(root.path() + L"\\")), expected);
}

TEST(FolderScan, MissingFolderGivesNothingAndAStopEndsEarly) {
    TempDir root;
    EXPECT_TRUE(scanImageFiles(root / L"missing").empty());
    EXPECT_TRUE(scanImageFiles(L"").empty());
    makeTree(root, {L"a.jpg", L"b.jpg"}, {});
    std::stop_source stop;
    // The stop is requested before the scan starts, so the result does not depend on timing: even
    // the two images at the top must not be returned.
    stop.request_stop();
    EXPECT_TRUE(scanImageFiles(root.path(), stop.get_token()).empty());
}

TEST(FolderScan, LinksAreListedAsFilesAndNeverFollowed) {
    TempDir root;
    makeTree(root, {L"target\\in.jpg", L"real.png"}, {L"target"});
    // The unprivileged flag allows links without administrator rights where developer mode is on.
    // Elsewhere the call may fail, and the test is skipped rather than failed.
    if (!CreateSymbolicLinkW((root / L"folderlink.jpg").c_str(), (root / L"target").c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE) ||
        !CreateSymbolicLinkW((root / L"filelink.png").c_str(), (root / L"real.png").c_str(),
                             SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE)) {
        GTEST_SKIP() << "this system makes no symbolic links: " << GetLastError();
    }
    // Wine answers success and makes nothing.
    if (GetFileAttributesW((root / L"filelink.png").c_str()) == INVALID_FILE_ATTRIBUTES)
        GTEST_SKIP() << "symbolic links reported made but absent (Wine)";
    // The folder link is listed under its own name because that ends in .jpg, and in.jpg appears
    // once, under the real folder. Following links could list files twice or never end if one
    // pointed to a parent.
    const std::vector<std::wstring> expected = {L"filelink.png", L"folderlink.jpg", L"real.png", L"target\\in.jpg"};
    EXPECT_EQ(relative(root, scanImageFiles(root.path())), expected);
}

TEST(FolderScan, SplitsPathsKeepingTheSeparator) {
    std::wstring folder, name;
    splitSourcePath(L"C:\\사진\\바다.jpg", folder, name);
    EXPECT_EQ(folder, L"C:\\사진\\");
    EXPECT_EQ(name, L"바다.jpg");
    EXPECT_EQ(JoinPath({folder, name}), L"C:\\사진\\바다.jpg");
}

TEST(FolderScan, WaitDialogCannotBeClosedAndTheListIsResetOnce) {
    // Ends a run that hangs, since a wait dialog that never closed would otherwise block the test
    // for good.
    Watchdog watchdog(30);
    TempDir root;
    makeTree(root, {L"b.png", L"a.jpg", L"sub\\c.bmp"}, {L"sub"});
    auto main = NewWin(L"주 창", 600, 400);
    main->Window()->Show();
    SrcListModel model;
    model.items.push_back({L"C:\\old\\", L"old.jpg", L"", 0, false});
    int resets = 0;
    std::vector<int> rowsAtReset;
    model.listener.rowsReset = [&] {
        ++resets;
        rowsAtReset.push_back(model.RowCount());
    };

    // Queued before the scan, so it runs in the wait dialog's own loop,
    // ahead of the traversal's close.
    bool sawDialog = false, mainDisabled = false, stayedOpen = false;
    std::wstring label;
    main->Sync([&] {
        HWND dlg = findOwnWindow(nullptr, L"원본 파일 목록 생성중");
        sawDialog = dlg != nullptr;
        if (!dlg) return;
        mainDisabled = !IsWindowEnabled(main->Window()->Handle());
        // SendMessageW returns only once the message has been handled, so the dialog's state can
        // be checked right afterwards. Both messages are tried because a close may arrive directly
        // or through the system menu.
        SendMessageW(dlg, WM_CLOSE, 0, 0);
        SendMessageW(dlg, WM_SYSCOMMAND, SC_CLOSE, 0);
        stayedOpen = IsWindow(dlg) && IsWindowVisible(dlg);
        RECT r;
        GetWindowRect(dlg, &r);
        EXPECT_EQ(r.right - r.left, 350);
        EXPECT_EQ(r.bottom - r.top, 150);
    });
    // Returns only after the dialog's loop has ended, so the values captured by the queued closure
    // are set by the time they are checked.
    buildSrcList(model, scanWaitDialog(main->Window()), root.path());

    EXPECT_TRUE(sawDialog);
    EXPECT_TRUE(mainDisabled);
    EXPECT_TRUE(stayedOpen);
    EXPECT_TRUE(IsWindowEnabled(main->Window()->Handle()));
    EXPECT_EQ(resets, 2);
    // The first reset is published with the old row gone, the second with the three found files in
    // place. A listener therefore never sees old and new rows together.
    EXPECT_EQ(rowsAtReset, (std::vector<int>{0, 3}));
    ASSERT_EQ(model.RowCount(), 3);
    EXPECT_EQ(model.items[0].Path, root.path() + L"\\");
    EXPECT_EQ(model.items[0].Filename, L"a.jpg");
    EXPECT_EQ(model.items[1].Filename, L"b.png");
    EXPECT_EQ(model.items[2].Path, root.path() + L"\\sub\\");
    EXPECT_EQ(model.items[2].Filename, L"c.bmp");
    for (const auto& item : model.items) {
        EXPECT_EQ(item.Prefix, L"");
        EXPECT_EQ(item.Rotate, 0);
        EXPECT_FALSE(item.checked);
    }

    // A folder without images: one reset only, and the list stays empty.
    TempDir bare;
    resets = 0;
    buildSrcList(model, scanWaitDialog(main->Window()), bare.path());
    // With nothing to add, only the emptying is published. The three rows from the scan before
    // must be gone all the same.
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(model.RowCount(), 0);
    main->Window()->Dispose();
}

TEST(AddSourceFiles, AddsImageFilesOnceAndGivesBackTheOthers) {
    TempDir dir;
    for (const wchar_t* name : {L"a.jpg", L"B.PNG", L"c.webp", L"notes.txt"}) writeFile(dir / name, "x");
    makeDirAll(dir / L"folder.png");
    SrcListModel model;
    SrcListItem listed;
    splitSourcePath(dir / L"c.webp", listed.Path, listed.Filename);
    model.items.push_back(listed);
    std::vector<std::pair<std::int64_t, std::int64_t>> inserted;
    model.listener.rowsInserted = [&](std::int64_t from, std::int64_t to) { inserted.emplace_back(from, to); };
    // Of the seven paths, a.jpg and b.png are added. C.WEBP and A.jpg differ only in case from
    // rows already there, so they are dropped and not given back. The text file, the folder named
    // like an image and the missing file come back in the order given.
    const auto others = addSourceFiles(model, {dir / L"a.jpg", dir / L"notes.txt", dir / L"b.png", dir / L"C.WEBP",
                                               dir / L"A.jpg", dir / L"folder.png", dir / L"missing.jpg"});
    EXPECT_EQ(others, (std::vector<std::wstring>{dir / L"notes.txt", dir / L"folder.png", dir / L"missing.jpg"}));
    ASSERT_EQ(model.items.size(), 3u);
    EXPECT_EQ(model.items[1].FullPath(), dir / L"a.jpg");
    EXPECT_EQ(model.items[2].FullPath(), dir / L"b.png") << "as given";
    // The range counts from 0 and includes both ends: row 0 was there before, and rows 1 and 2 are
    // new.
    EXPECT_EQ(inserted, (std::vector<std::pair<std::int64_t, std::int64_t>>{{1, 2}})) << "published once";
    EXPECT_TRUE(addSourceFiles(model, {dir / L"a.jpg"}).empty());
    EXPECT_EQ(inserted.size(), 1u) << "nothing added, nothing published";
}
