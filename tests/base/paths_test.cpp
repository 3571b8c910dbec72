#include <windows.h>

#include <gtest/gtest.h>

#include "base/paths.h"
#include "support/testsupport.h"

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

}  // namespace
