#include "convert/toolcleanup.h"

#include <windows.h>

#include <memory>

#include "base/files.h"
#include "base/paths.h"
#include "convert/imagetool.h"
#include "convert/toolsource.h"

void removeStaleToolTemporaries(const ToolPlace& tool, std::chrono::seconds olderThan) {
    if (tool.empty()) return;
    const std::wstring root = toolTempRoot(tool.Folder());
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileW(LongPath(root + L"\\*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    const std::unique_ptr<void, decltype(&FindClose)> closer(find, &FindClose);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](FILETIME t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // A folder's write time moves whenever a file is made or removed in it.
    // FILETIME counts steps of 100 nanoseconds; a time still to come
    // (another clock) is young.
    const unsigned long long limit = static_cast<unsigned long long>(olderThan.count()) * 10'000'000ull;
    do {
        const std::wstring name = found.cFileName;
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name.size() != 16 || !isHexName(name, 0, 16))
            continue;
        if (ticks(now) < ticks(found.ftLastWriteTime) || ticks(now) - ticks(found.ftLastWriteTime) <= limit) continue;
        // A folder still in use keeps the files its tool holds open.
        removeFolderAndFiles(JoinPath({root, name}));
    } while (FindNextFileW(find, &found));
}

namespace {

// "tirvo_out_" or "tirvo_src_", 16 hex digits, then nothing or an extension:
// an output, or a short source name of an earlier version.
bool isUnstampedName(const std::wstring& name) {
    return isHexName(name, 10, 16) && (name.size() == 26 || name[26] == L'.');
}

}  // namespace

void removeStaleToolOutputs(const ToolPlace& tool, std::chrono::seconds olderThan) {
    if (tool.empty()) return;
    const std::wstring folder = tool.Folder();
    removeOldFiles(folder, L"tirvo_out_*", isUnstampedName, olderThan);
    removeOldFiles(
        folder, L"tirvo_src_*",
        [](const std::wstring& name) { return isUnstampedName(name) || shortSourceNameStamp(name).has_value(); },
        olderThan, shortSourceNameStamp);
}

