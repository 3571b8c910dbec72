/*
 * Checks that arguments joined into one Windows command line come apart again unchanged. One test
 * sends difficult strings through BuildCommandLine and the system's CommandLineToArgvW, and the
 * others compare the quoted text itself.
 */
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include "win32/process.h"

namespace {

std::vector<std::wstring> splitLikeWindows(const std::wstring& line) {
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &argc);
    // The strings are copied before LocalFree releases the single block that holds the pointers
    // and their text.
    std::vector<std::wstring> out(argv, argv + argc);
    LocalFree(argv);
    return out;
}

TEST(QuoteArgument, RoundTripsThroughTheSystemSplitter) {
    const std::vector<std::wstring> cases = {
        L"plain",
        L"two words",
        L"tab\there",
        L"",
        L"say \"hi\"",
        L"C:\\path with space\\",
        L"C:\\trailing\\",
        L"\\\\server\\share\\",
        L"back\\\\\"quote",
        L"ends with quote\"",
        L"\"",
        L"\\",
        L"\\\\",
        L" ",
        L"D:\\사진 폴더\\여행.jpg",
        L"-rotate",
        L"-90",
        L"x600",
        L"a\\\\b c\\",
    };
    for (const auto& arg : cases) {
        const std::wstring line = win32::BuildCommandLine(L"C:\\tool.exe", {L"first", arg, L"last"});
        const auto back = splitLikeWindows(line);
        // Program plus three arguments. This must be an ASSERT because the indexes below rely on
        // it; the neighbours show whether a bad quote swallowed or split something.
        ASSERT_EQ(back.size(), 4u) << line;
        EXPECT_EQ(back[1], L"first");
        EXPECT_EQ(back[2], arg) << "line: " << line;
        EXPECT_EQ(back[3], L"last");
    }
}

TEST(QuoteArgument, FollowsTheUsualWindowsRules) {
    struct Case {
        std::wstring in, out;
    };
    // Backslashes are doubled only before a quote, including the closing one added around blanks.
    // So a\b stays as it is, while a\"b gets three backslashes: two for the original and one for
    // the quote.
    const Case cases[] = {
        {L"", L"\"\""},
        {L"abc", L"abc"},
        {L"a b", L"\"a b\""},
        {L"a\tb", L"\"a\tb\""},
        {L"a\"b", L"a\\\"b"},
        {L"a\\b", L"a\\b"},
        {L"a b\\", L"\"a b\\\\\""},
        {L"a\\\"b", L"a\\\\\\\"b"},
    };
    for (const auto& c : cases) EXPECT_EQ(win32::QuoteArgument(c.in), c.out) << c.in;
}

TEST(CommandLine, SeparatesArgumentsWithSingleBlanks) {
    EXPECT_EQ(win32::BuildCommandLine(L"C:\\m.exe", {L"a", L"b c", L""}), L"C:\\m.exe a \"b c\" \"\"");
}

}  // namespace
