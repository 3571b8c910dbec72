#include <windows.h>

#include <gtest/gtest.h>

#include "base/files.h"
#include "base/paths.h"
#include "support/testsupport.h"
#include "win32/text.h"

namespace {

using namespace testing_support;

TEST(JoinPath, JoinsAndCleansByWindowsRules) {
    struct Case {
        std::initializer_list<std::wstring> parts;
        std::wstring joined;
    };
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
    EXPECT_FALSE(makeDirAll(dir / L"plain")) << "a file is not a folder";
}

TEST(MakeDirAll, RefusesNamesWindowsWouldAlterAndReachesBeyondTheShortLimit) {
    TempDir dir;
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
    const Case cases[] = {
        {dir.path(), true},           {dir / L"sub", true},          {dir / L"file.txt", false},
        {dir / L"missing", false},    {dir / L"bad?name", false},    {dir / L"bad<name>", false},
        {dir / L"a:b", false},        {dir / L"sub ", false},        {L"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(isExistFolder(c.path), c.folder) << win32::Narrow(c.path);
    EXPECT_TRUE(isExistFile(dir / L"bad?name")) << "the start-up rule stays as it is";
}

TEST(FileSizeOf, IsARealAttributeQuery) {
    TempDir dir;
    writeFile(dir / L"five.bin", "12345");
    writeFile(dir / L"empty.bin", "");
    std::wstring deep = dir.path();
    while (deep.size() < 280) deep += L"\\" + std::wstring(50, L'g');
    ASSERT_TRUE(makeDirAll(deep));
    writeFile(dir / L"seven.bin", "1234567");
    ASSERT_TRUE(moveFileIntoPlace(dir / L"seven.bin", deep + L"\\seven.bin"));
    EXPECT_EQ(fileSizeOf(dir / L"five.bin"), std::optional<std::uint64_t>(5));
    EXPECT_EQ(fileSizeOf(dir / L"empty.bin"), std::optional<std::uint64_t>(0));
    EXPECT_EQ(fileSizeOf(deep + L"\\seven.bin"), std::optional<std::uint64_t>(7));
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
    for (const wchar_t* good : {L"trip", L"trip_A (1).jpg", L"사진", L" lead", L"CONSOLE", L"com0", L"a.b.c", L"50%"})
        EXPECT_TRUE(isValidFileName(good)) << win32::Narrow(good);
    for (const wchar_t* bad : {L"", L"trail ", L"dot.", L".", L"..", L"2023/07", L"a\\b", L"a:b", L"a*b", L"a?b",
                               L"a\"b", L"<a>", L"a|b", L"tab\t", L"CON", L"con.jpg", L"Nul", L"COM1", L"lpt9.png",
                               L"AUX .txt"})
        EXPECT_FALSE(isValidFileName(bad)) << win32::Narrow(bad);
    EXPECT_TRUE(isValidFileName(std::wstring(255, L'n')));
    EXPECT_FALSE(isValidFileName(std::wstring(256, L'n')));
}

TEST(MoveFileIntoPlace, ReplacesWholeFilesAtAnyLength) {
    TempDir dir;
    writeFile(dir / L"new.bin", "new");
    writeFile(dir / L"target.bin", "old and longer");
    EXPECT_TRUE(moveFileIntoPlace(dir / L"new.bin", dir / L"target.bin"));
    EXPECT_EQ(readFile(dir / L"target.bin"), "new");
    EXPECT_FALSE(fileExists(dir / L"new.bin"));
    writeFile(dir / L"again.bin", "x");
    EXPECT_FALSE(moveFileIntoPlace(dir / L"again.bin", dir / L"missing\\target.bin"));
    EXPECT_FALSE(moveFileIntoPlace(dir / L"again.bin", dir / L"bad?name.bin"));
    EXPECT_TRUE(fileExists(dir / L"again.bin")) << "a failed move leaves the file where it was";
}

}  // namespace
