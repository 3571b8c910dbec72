/*
 * Holds the path and file helpers to fixed rules. The string helpers run over tables of inputs and
 * expected results, while those that touch the disk work on real files in a TempDir, several of
 * them with paths longer than MAX_PATH. nameChangesIn watches a folder during a move, so that a
 * test can check how a file arrived there and not just that it did.
 */
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>

#include "base/files.h"
#include "base/paths.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

TEST(JoinPath, JoinsAndCleansByWindowsRules) {
    struct Case {
        // An initializer_list does not own its strings. The arrays behind it live as long as
        // cases, which is initialised in place, so a Case copied out of this test would dangle.
        std::initializer_list<std::wstring> parts;
        std::wstring joined;
    };
    // Empty parts vanish without leaving a separator, so an empty first part does not turn TiRVO
    // into a path from the drive's root. A ".." takes away the part before it: C:\a\.\b, .. and c
    // give C:\a\c. At a drive root it has nothing to take and is dropped, while at the start of a
    // relative path it is kept.
    const Case cases[] = {
        {{L"D:\\out", L"trip"}, L"D:\\out\\trip"},
        {{L"D:\\out\\", L"trip"}, L"D:\\out\\trip"},
        {{L"D:\\out", L"", L"trip"}, L"D:\\out\\trip"},
        {{L"", L"TiRVO"}, L"TiRVO"},
        {{L"C:\\a\\.\\b", L"..", L"c"}, L"C:\\a\\c"},
        {{L"C:\\a\\\\b\\"}, L"C:\\a\\b"},
        {{L"a/b", L"c"}, L"a\\b\\c"},
        {{L"C:\\", L".."}, L"C:\\"},
        {{L"..\\a", L"b"}, L"..\\a\\b"},
        {{L"\\\\server\\share\\x", L"y"}, L"\\\\server\\share\\x\\y"},
        {{L"C:\\사진\\", L"여행.jpg"}, L"C:\\사진\\여행.jpg"},
        {{L"", L""}, L""},
    };
    for (const auto& c : cases) EXPECT_EQ(JoinPath(c.parts), c.joined);
}

TEST(PathExtension, TakesTheLastDotOfTheLastComponent) {
    struct Case {
        std::wstring path, ext;
    };
    // A dot in a folder's name does not count, with either kind of slash. A name that begins with
    // its only dot is all extension, and letter case is kept.
    const Case cases[] = {
        {L"C:\\p\\photo.final.jpg", L".jpg"},
        {L"C:\\a.b\\noext", L""},
        {L"C:\\p\\X.JPG", L".JPG"},
        {L"C:\\p\\.hidden", L".hidden"},
        {L"name", L""},
        {L"C:/a.b/c", L""},
    };
    for (const auto& c : cases) EXPECT_EQ(pathExtension(c.path), c.ext) << c.path;
}

TEST(IsExistFile, FalseOnlyWhenThePathOrAFolderOnTheWayIsMissing) {
    TempDir dir;
    writeFile(dir / L"file.txt", "x");
    EXPECT_TRUE(isExistFile(dir / L"file.txt"));
    EXPECT_TRUE(isExistFile(dir.path())) << "folders count like files";
    EXPECT_FALSE(isExistFile(dir / L"missing.txt"));
    // A missing file and a missing folder on the way give two different system errors, 2 and 3,
    // and both have to read as absent.
    EXPECT_FALSE(isExistFile(dir / L"missing\\deeper\\file.txt"));
    // Any other failure of the query counts as existing.
    EXPECT_TRUE(isExistFile(dir / L"bad<name>.txt"));
}

TEST(MakeDirAll, CreatesEveryMissingParent) {
    TempDir dir;
    const std::wstring deep = dir / L"a\\b\\사진";
    EXPECT_TRUE(makeDirAll(deep));
    EXPECT_TRUE(fileExists(deep));
    EXPECT_TRUE(makeDirAll(deep)) << "an existing folder is fine";
    writeFile(dir / L"plain", "x");
    // CreateDirectoryW reports "already exists" for a file as well as for a folder, so that error
    // alone does not prove success.
    EXPECT_FALSE(makeDirAll(dir / L"plain")) << "a file is not a folder";
}

TEST(MakeDirAll, RefusesNamesWindowsWouldAlterAndReachesBeyondTheShortLimit) {
    TempDir dir;
    // Windows strips trailing blanks and dots, reads a:b as a stream of the file a, and may take
    // CON or com1.txt for a device, so a plain call could succeed on something other than what was
    // asked for.
    for (const wchar_t* bad : {L"trail ", L"dot.", L"what?", L"a:b", L"CON", L"x\\com1.txt"}) {
        EXPECT_FALSE(makeDirAll(dir / bad)) << win32::Narrow(bad);
    }
    EXPECT_TRUE(listFiles(dir.path()).empty()) << "nothing made under another name";
    std::wstring deep = dir.path();
    while (deep.size() < 300) deep += L"\\" + std::wstring(50, L'f');
    EXPECT_TRUE(makeDirAll(deep));
    EXPECT_TRUE(isExistFolder(deep));
}

TEST(IsExistFolder, TrueOnlyForAnExistingFolder) {
    TempDir dir;
    writeFile(dir / L"file.txt", "x");
    makeDirAll(dir / L"sub");
    struct Case {
        std::wstring path;
        bool folder;
    };
    // "sub " is the subtle case: Windows drops the trailing blank and would find sub, so the name
    // has to be checked as well as the disk.
    const Case cases[] = {
        {dir.path(), true},           {dir / L"sub", true},          {dir / L"file.txt", false},
        {dir / L"missing", false},    {dir / L"bad?name", false},    {dir / L"bad<name>", false},
        {dir / L"a:b", false},        {dir / L"sub ", false},        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isExistFolder(c.path), c.folder) << win32::Narrow(c.path);
    // The same name is false for isExistFolder and true here, so one function cannot stand in for
    // the other.
    EXPECT_TRUE(isExistFile(dir / L"bad?name")) << "the start-up rule stays as it is";
}

TEST(IsExistFolder, AnAnswerIsWaitedForAtMostTheBound) {
    TempDir dir;
    using namespace std::chrono_literals;
    struct Case {
        const char* what;
        // A question that misses its bound may still be running after answerWithin returns, so it
        // must not refer to locals of its caller. These capture nothing.
        std::function<bool()> question;
        // nullopt means that no answer came in time, which is not the same as a "no".
        std::optional<bool> answer;
    };
    // The slow question stands for a share whose server does not answer.
    const Case cases[] = {
        {"quick yes", [] { return true; }, true},
        {"quick no", [] { return false; }, false},
        {"slow", [] { std::this_thread::sleep_for(5s); return true; }, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(answerWithin(c.question, 300ms), c.answer) << c.what;
        // The slow question takes 5 s and its bound is 300 ms. Returning within 2 s proves that
        // the call does not wait for the question to finish, and leaves room for a busy machine.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 2s) << c.what;
    }
    EXPECT_EQ(isExistFolderWithin(dir.path(), 3s), true);
    EXPECT_EQ(isExistFolderWithin(dir / L"missing", 3s), false);
}

TEST(FileSizeOf, IsARealAttributeQuery) {
    TempDir dir;
    writeFile(dir / L"five.bin", "12345");
    writeFile(dir / L"empty.bin", "");
    std::wstring deep = dir.path();
    while (deep.size() < 280) deep += L"\\" + std::wstring(50, L'g');
    ASSERT_TRUE(makeDirAll(deep));
    writeFile(dir / L"seven.bin", "1234567");
    // The file reaches the deep folder through moveFileIntoPlace, so a fault in that helper shows
    // up here too.
    ASSERT_EQ(moveFileIntoPlace(dir / L"seven.bin", deep + L"\\seven.bin", true), Placed::Yes);
    EXPECT_EQ(fileSizeOf(dir / L"five.bin"), std::optional<std::uint64_t>(5));
    // An empty file has a size of 0, which callers must not mistake for the nullopt of a missing
    // one.
    EXPECT_EQ(fileSizeOf(dir / L"empty.bin"), std::optional<std::uint64_t>(0));
    EXPECT_EQ(fileSizeOf(deep + L"\\seven.bin"), std::optional<std::uint64_t>(7));
    // A search such as FindFirstFileW would read the ? as a wildcard and could match another file;
    // an attribute query rejects it. A folder has no size to give either.
    for (const std::wstring& none : {dir / L"missing.bin", dir / L"bad?name.png", dir / L"bad<name>.png", dir.path()})
        EXPECT_EQ(fileSizeOf(none), std::nullopt) << win32::Narrow(none);
}

TEST(LongPath, PrefixesAbsolutePathsOnly) {
    struct Case {
        std::wstring path, want;
    };
    const Case cases[] = {
        {L"C:\\a\\b.jpg", L"\\\\?\\C:\\a\\b.jpg"},
        {L"C:/a/./b.jpg", L"\\\\?\\C:\\a\\b.jpg"},
        {L"\\\\server\\share\\x", L"\\\\?\\UNC\\server\\share\\x"},
        {L"\\\\?\\C:\\already", L"\\\\?\\C:\\already"},
        {L"relative\\x", L"relative\\x"},
        {L"C:drive-relative", L"C:drive-relative"},
    };
    for (const auto& c : cases) EXPECT_EQ(LongPath(c.path), c.want) << win32::Narrow(c.path);
}

TEST(IsValidFileName, AcceptsExactlyWhatWindowsKeepsAsWritten) {
    // Near misses that are allowed: only trailing blanks are lost, not leading ones, CONSOLE
    // merely begins with a device name, and com0 is none.
    for (const wchar_t* good : {L"trip", L"trip_A (1).jpg", L"사진", L" lead", L"CONSOLE", L"com0", L"a.b.c", L"50%"})
        EXPECT_TRUE(isValidFileName(good)) << win32::Narrow(good);
    // Device names are refused in any letter case and with an extension, even with a blank before
    // the dot as in "AUX .txt".
    for (const wchar_t* bad : {L"", L"trail ", L"dot.", L".", L"..", L"2023/07", L"a\\b", L"a:b", L"a*b", L"a?b",
                               L"a\"b", L"<a>", L"a|b", L"tab\t", L"CON", L"con.jpg", L"Nul", L"COM1", L"lpt9.png",
                               L"AUX .txt"})
        EXPECT_FALSE(isValidFileName(bad)) << win32::Narrow(bad);
    EXPECT_TRUE(isValidFileName(std::wstring(255, L'n')));
    EXPECT_FALSE(isValidFileName(std::wstring(256, L'n')));
}

TEST(MoveFileIntoPlace, ReplacesWholeFilesOnlyWhenToldAndAtAnyLength) {
    TempDir dir;
    writeFile(dir / L"new.bin", "new");
    // The old content is longer than the new, so overwriting it in place would leave a tail;
    // reading back exactly "new" shows that the whole file was replaced.
    writeFile(dir / L"target.bin", "old and longer");
    EXPECT_EQ(moveFileIntoPlace(dir / L"new.bin", dir / L"TARGET.BIN", false), Placed::TargetExists)
        << "letter case ignored, as the file system compares names";
    EXPECT_EQ(readFile(dir / L"target.bin"), "old and longer");
    EXPECT_TRUE(fileExists(dir / L"new.bin"));
    EXPECT_EQ(moveFileIntoPlace(dir / L"new.bin", dir / L"target.bin", true), Placed::Yes);
    EXPECT_EQ(readFile(dir / L"target.bin"), "new");
    EXPECT_FALSE(fileExists(dir / L"new.bin"));
    writeFile(dir / L"again.bin", "x");
    EXPECT_EQ(moveFileIntoPlace(dir / L"again.bin", dir / L"missing\\target.bin", true), Placed::Failed);
    EXPECT_EQ(moveFileIntoPlace(dir / L"again.bin", dir / L"bad?name.bin", true), Placed::Failed);
    EXPECT_TRUE(fileExists(dir / L"again.bin")) << "a failed move leaves the file where it was";
    // The two are target.bin and again.bin; a leftover partial file would make three.
    EXPECT_EQ(listFiles(dir.path()).size(), 2u) << "no temporary copy left behind";
}

// The names the folder's file-name notifications report while f runs, with
// their actions, in order.
std::vector<std::pair<DWORD, std::wstring>> nameChangesIn(const std::wstring& folder, const std::function<void()>& f) {
    std::vector<std::pair<DWORD, std::wstring>> changes;
    // FILE_FLAG_BACKUP_SEMANTICS is what lets CreateFileW open a folder, and the overlapped mode
    // is what lets the wait below time out.
    HANDLE dir = CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                             nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (dir == INVALID_HANDLE_VALUE) return changes;
    HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // ReadDirectoryChangesW needs a DWORD-aligned buffer. The system may write to it and to ov
    // while a read is pending, so both must outlive that read.
    alignas(DWORD) unsigned char buffer[16384];
    OVERLAPPED ov{};
    ov.hEvent = event;
    auto arm = [&] {
        // The event is manual-reset and would otherwise stay signalled from the previous read.
        ResetEvent(event);
        return ReadDirectoryChangesW(dir, buffer, sizeof buffer, FALSE, FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &ov,
                                     nullptr);
    };
    if (arm()) {
        f();
        // Read until the notifications stop for half a second.
        while (WaitForSingleObject(event, 500) == WAIT_OBJECT_0) {
            DWORD got = 0;
            // Success with 0 bytes means that there were too many changes for the buffer and their
            // details were lost.
            if (!GetOverlappedResult(dir, &ov, &got, FALSE) || got == 0) break;
            for (size_t at = 0;;) {
                const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(buffer + at);
                // The name has no closing null and its length is in bytes: photo.jpg takes 18,
                // which gives 9 characters.
                changes.emplace_back(info->Action, std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t)));
                if (info->NextEntryOffset == 0) break;
                // The offset counts from the current record, not from the start of the buffer, and
                // is 0 in the last one.
                at += info->NextEntryOffset;
            }
            if (!arm()) break;
        }
        // After a time-out a read is still pending. It is cancelled and then waited for, or the
        // system could write into buffer and ov after the function has returned.
        CancelIoEx(dir, &ov);
        DWORD ignored = 0;
        GetOverlappedResult(dir, &ov, &ignored, TRUE);
    }
    CloseHandle(event);
    CloseHandle(dir);
    return changes;
}

TEST(MoveFileIntoPlace, TheFileIsWrittenInItsNewFolderAndRenamedThere) {
    // A file renamed in from another folder keeps that folder's permissions; one
    // written in the new folder gets the new folder's. Here the name changes
    // in the target folder show where the bytes were written.
    TempDir dir;
    const std::wstring from = dir / L"tool", to = dir / L"shared";
    ASSERT_TRUE(makeDirAll(from));
    ASSERT_TRUE(makeDirAll(to));
    writeFile(from + L"\\out.tmp", "image bytes");
    const auto changes = nameChangesIn(to, [&] {
        EXPECT_EQ(moveFileIntoPlace(from + L"\\out.tmp", to + L"\\photo.jpg", true), Placed::Yes);
    });
    // Asserted because front() and back() need entries; the least to expect is one record for the
    // partial file and one for its new name.
    ASSERT_GE(changes.size(), 2u);
    EXPECT_EQ(changes.front().first, static_cast<DWORD>(FILE_ACTION_ADDED));
    EXPECT_TRUE(changes.front().second.ends_with(L".part")) << win32::Narrow(changes.front().second);
    EXPECT_EQ(changes.back(), (std::pair<DWORD, std::wstring>(FILE_ACTION_RENAMED_NEW_NAME, L"photo.jpg")));
    for (const auto& [action, name] : changes)
        EXPECT_FALSE(action == FILE_ACTION_ADDED && name == L"photo.jpg") << "never moved in whole from elsewhere";
    EXPECT_EQ(readFile(to + L"\\photo.jpg"), "image bytes");
    EXPECT_FALSE(fileExists(from + L"\\out.tmp"));
}

TEST(FullPaths, OnlyADriveRootOrAShareNamesTheSamePlaceEverywhere) {
    for (const wchar_t* full : {L"C:\\", L"C:\\out", L"d:/out", L"\\\\server\\share", L"\\\\server\\share\\x",
                                L"\\\\?\\C:\\long"})
        EXPECT_TRUE(isFullPath(full)) << win32::Narrow(full);
    // C:out depends on drive C's current folder and \out on the current drive, while \\server
    // names no share yet.
    for (const wchar_t* relative : {L"", L"out", L"out\\sub", L"C:", L"C:out", L"\\out", L"\\\\server", L".\\x"})
        EXPECT_FALSE(isFullPath(relative)) << win32::Narrow(relative);

    TempDir dir;
    wchar_t buf[MAX_PATH];
    // GetCurrentDirectoryW returns the length without the closing null, just what the string
    // needs, and buf is filled before the string is built.
    const std::wstring old(buf, GetCurrentDirectoryW(MAX_PATH, buf));
    ASSERT_TRUE(SetCurrentDirectoryW(dir.path().c_str()));
    EXPECT_EQ(fullPathOf(L"pics"), dir / L"pics");
    EXPECT_EQ(fullPathOf(L"pics\\..\\x"), dir / L"x");
    EXPECT_EQ(fullPathOf(L"C:\\a\\b"), L"C:\\a\\b");
    // An empty path stays empty and does not turn into the current folder.
    EXPECT_EQ(fullPathOf(L""), L"");
    SetCurrentDirectoryW(old.c_str());
}

}  // namespace
