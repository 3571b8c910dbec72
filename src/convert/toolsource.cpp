#include "convert/toolsource.h"

#include <windows.h>

#include <cwchar>
#include <iterator>
#include <utility>

#include "base/files.h"
#include "base/paths.h"
#include "base/random.h"
#include "base/trace.h"

namespace {

// A short source name: "tirvo_src_", the moment it was made as 16 hex digits
// of FILETIME, "_", 8 random hex digits, then the source's extension. A link
// or a copy keeps the photo's write time, so only the name tells its age.
constexpr size_t kStampAt = 10, kStampDigits = 16, kStampedLength = kStampAt + kStampDigits + 1 + 8;

std::wstring stampedSourceName(const std::wstring& extension) {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    wchar_t stamp[kStampDigits + 1];
    swprintf(stamp, std::size(stamp), L"%08lx%08lx", now.dwHighDateTime, now.dwLowDateTime);
    return L"tirvo_src_" + std::wstring(stamp) + L"_" + randByte(4) + extension;
}

// Beyond this many characters a source goes to the tool by a short name:
// below the system's 260, with room for what the tool adds to a path.
constexpr size_t kToolSourceLimit = 240;

}  // namespace

std::optional<unsigned long long> shortSourceNameStamp(const std::wstring& name) {
    const bool stamped = name.size() >= kStampedLength && isHexName(name, kStampAt, kStampDigits) &&
                         name[kStampAt + kStampDigits] == L'_' && isHexName(name, kStampAt + kStampDigits + 1, 8) &&
                         (name.size() == kStampedLength || name[kStampedLength] == L'.');
    if (!stamped) return std::nullopt;
    return std::stoull(name.substr(kStampAt, kStampDigits), nullptr, 16);
}


ToolSourceName::ToolSourceName(const ToolPlace& tool, const std::wstring& source) : path_(source) {
    if (source.size() < kToolSourceLimit || tool.empty()) return;
    const std::wstring link = JoinPath({tool.Folder(), stampedSourceName(pathExtension(source))});
    const std::wstring from = LongPath(source), to = LongPath(link);
    // A read-only file's link shares its attribute and could not be removed
    // without changing the user's file: such a source is copied.
    const DWORD attrs = GetFileAttributesW(from.c_str());
    const bool linkable = attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_READONLY);
    if ((linkable && CreateHardLinkW(to.c_str(), from.c_str(), nullptr)) || CopyFileW(from.c_str(), to.c_str(), TRUE)) {
        path_ = link;
        own_ = true;
        return;
    }
    // The tool is given the long path and fails on it as it would have.
    logLastError(L"giving the tool a short name for " + source);
}

ToolSourceName::ToolSourceName(ToolSourceName&& other) noexcept
    : path_(std::move(other.path_)), own_(std::exchange(other.own_, false)) {}

ToolSourceName::~ToolSourceName() {
    if (own_) removeOwnFile(LongPath(path_));
}

