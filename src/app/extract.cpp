#include "app/extract.h"

#include <windows.h>

#include "app/assets.h"
#include "base/files.h"
#include "base/paths.h"
#include "convert/toolcleanup.h"
#include "convert/toolpolicy.h"

namespace {

// Older than any write or tool run of a program instance still at work.
constexpr std::chrono::hours kStaleAge{1};
// Older than any run still starting: a run at work holds its files open.
constexpr std::chrono::minutes kRunStartAge{1};

}  // namespace

void extractMagick(const ToolPlace& place) {
    if (place.empty()) return;
    const std::wstring policy = magickPolicyPath(place);
    // Left by an earlier run that was cut short; nothing else removes them.
    removeStalePartialFiles(place.exe, kStaleAge);
    removeStalePartialFiles(policy, kStaleAge);
    removeStaleToolOutputs(place, kStaleAge);
    // Its files are the largest a run leaves, gigabytes for a large image:
    // gone at the next start, not an hour later.
    removeStaleToolTemporaries(place, kRunStartAge);

    auto tool = magickExeData();
    if (tool.empty()) return;

    // One attribute query tells both whether the tool is there and whether an
    // earlier write was cut short.
    WIN32_FILE_ATTRIBUTE_DATA attrs{};
    bool write = false;
    if (GetFileAttributesExW(place.exe.c_str(), GetFileExInfoStandard, &attrs)) {
        const unsigned long long size =
            (static_cast<unsigned long long>(attrs.nFileSizeHigh) << 32) | attrs.nFileSizeLow;
        write = size != tool.size();
    } else {
        write = !isExistFile(place.exe);
    }
    if (write) writeFileAtomically(place.exe, tool);

    if (!magickPolicyIsOwn(policy)) writeFileAtomically(policy, magickPolicyBytes());
}
