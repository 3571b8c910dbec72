// The folder offered at the end of a job reaches Explorer as exactly one
// folder, whatever characters its name holds.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/openfolder.h"
#include "win32/text.h"

namespace {

// Explorer's reading of its command line: items separated by commas (and
// blanks around them dropped), where a quoted stretch is kept whole and its
// quotes are not part of the item.
std::vector<std::wstring> explorerItems(const std::wstring& args) {
    std::vector<std::wstring> items(1);
    bool quoted = false;
    for (wchar_t c : args) {
        if (c == L'"') quoted = !quoted;
        else if (c == L',' && !quoted) items.emplace_back();
        else items.back() += c;
    }
    for (auto& item : items) {
        while (!item.empty() && item.front() == L' ') item.erase(item.begin());
        while (!item.empty() && item.back() == L' ') item.pop_back();
    }
    return items;
}

TEST(OpenFolder, EveryFolderReachesExplorerAsOneFolder) {
    const std::vector<std::wstring> folders = {
        L"C:\\oc\\trip",           L"C:\\oc\\trip,2024",     L"C:\\oc\\a,b,c",  L"C:\\oc\\trip;2024",
        L"C:\\oc\\my trip",        L"C:\\oc\\50% off",       L"C:\\oc\\%TEMP%", L"C:\\사진\\여행, 2024",
        L"\\\\server\\share\\a,b", L"C:\\oc\\trip\\",
    };
    for (const std::wstring& folder : folders) {
        std::vector<std::pair<std::wstring, std::wstring>> started;
        openFolderInExplorer(folder, [&](const std::wstring& program, const std::wstring& arguments) {
            started.emplace_back(program, arguments);
        });
        ASSERT_EQ(started.size(), 1u) << win32::Narrow(folder);
        EXPECT_EQ(started[0].first, L"explorer.exe");
        const std::wstring want = folder.back() == L'\\' ? folder.substr(0, folder.size() - 1) : folder;
        EXPECT_EQ(explorerItems(started[0].second), std::vector<std::wstring>{want}) << win32::Narrow(folder);
    }
}

}  // namespace
