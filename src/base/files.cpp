#include "base/files.h"

#include <windows.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "base/paths.h"
#include "base/random.h"
#include "base/trace.h"
#include "win32/handles.h"

namespace {

// A copy of a read-only file is read-only too, and so cannot be removed.
// Clears the attribute when the file has no other name: a file of ours alone,
// never a link that shares it with the user's own file. True when it did.
bool clearReadOnlyOfOwnFile(const std::wstring& path) {
    const DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_READONLY)) return false;
    BY_HANDLE_FILE_INFORMATION info{};
    {
        win32::UniqueHandle f(CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                          FILE_FLAG_BACKUP_SEMANTICS, nullptr));
        if (!f || !GetFileInformationByHandle(f.get(), &info) || info.nNumberOfLinks != 1) return false;
    }
    const DWORD rest = attrs & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
    return SetFileAttributesW(path.c_str(), rest ? rest : FILE_ATTRIBUTE_NORMAL) != 0;
}

}  // namespace

void removeOwnFile(const std::wstring& path) {
    if (DeleteFileW(path.c_str())) return;
    DWORD code = GetLastError();
    if (code == ERROR_ACCESS_DENIED && clearReadOnlyOfOwnFile(path)) {
        if (DeleteFileW(path.c_str())) return;
        code = GetLastError();
    }
    // A file already gone is the normal case of a cleanup, not a failure.
    if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND)
        logFailure(L"removing " + path + L": DeleteFileW", code);
}

bool writeFileAtomically(const std::wstring& path, std::span<const unsigned char> data) {
    std::wstring temp = path + L"." + randByte(4) + L".part";
    {
        win32::UniqueHandle f(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) return false;
        size_t done = 0;
        while (done < data.size()) {
            DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 24));
            DWORD wrote = 0;
            if (!WriteFile(f.get(), data.data() + done, chunk, &wrote, nullptr) || wrote == 0) break;
            done += wrote;
        }
        if (done != data.size() || !FlushFileBuffers(f.get())) {
            f.reset();
            removeOwnFile(temp);
            return false;
        }
    }
    if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        removeOwnFile(temp);
        return false;
    }
    return true;
}

std::vector<std::wstring> fileNamesIn(const std::wstring& folder) {
    std::vector<std::wstring> names;
    const std::wstring pattern = LongPath(folder.empty() || folder.back() == L'\\' ? folder + L"*" : folder + L"\\*");
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &found, FindExSearchNameMatch, nullptr, 0);
    if (find == INVALID_HANDLE_VALUE) return names;
    const std::unique_ptr<void, decltype(&FindClose)> closer(find, &FindClose);
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names.emplace_back(found.cFileName);
    } while (FindNextFileW(find, &found));
    return names;
}

bool removeFolderAndFiles(const std::wstring& folder) {
    for (const std::wstring& name : fileNamesIn(folder)) DeleteFileW(LongPath(folder + L"\\" + name).c_str());
    return RemoveDirectoryW(LongPath(folder).c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND ||
           GetLastError() == ERROR_PATH_NOT_FOUND;
}

namespace {

// A placement's temporary name: this, 16 hex digits, ".part".
constexpr wchar_t kPlacementPrefix[] = L"tirvo_";

}  // namespace

namespace {

FILETIME asFileTime(unsigned long long ticks) {
    return FILETIME{static_cast<DWORD>(ticks & 0xFFFFFFFFu), static_cast<DWORD>(ticks >> 32)};
}

unsigned long long ticksOf(const FILETIME& t) {
    return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

bool setFileTimes(const std::wstring& path, const FileTimes& times) {
    win32::UniqueHandle file(CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                         FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return false;
    const FILETIME created = asFileTime(times.created), written = asFileTime(times.written);
    return SetFileTime(file.get(), &created, nullptr, &written) != 0;
}

}  // namespace

std::optional<FileTimes> fileTimesOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (!GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &data)) return std::nullopt;
    return FileTimes{ticksOf(data.ftCreationTime), ticksOf(data.ftLastWriteTime)};
}

Placed moveFileIntoPlace(const std::wstring& from, const std::wstring& to, bool replace,
                         const std::optional<FileTimes>& times) {
    const size_t cut = to.find_last_of(L'\\');
    if (cut == std::wstring::npos) return Placed::Failed;
    const std::wstring source = LongPath(from), target = LongPath(to);
    // A copy made in the target's folder: a file renamed in from another
    // folder of the same volume would keep the permissions of where it was
    // written, which a shared folder's other users may not have.
    const std::wstring part = LongPath(to.substr(0, cut + 1) + kPlacementPrefix + randByte(8) + L".part");
    // The reason of a failure stays the last error for the caller.
    auto failed = [&part](DWORD code) {
        removeOwnFile(part);
        SetLastError(code);
        return Placed::Failed;
    };
    if (!CopyFileW(source.c_str(), part.c_str(), TRUE)) return failed(GetLastError());
    // On the copy: a copy is made now, whatever the times of its source.
    if (times && !setFileTimes(part, *times)) return failed(GetLastError());
    const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
    if (!MoveFileExW(part.c_str(), target.c_str(), flags)) {
        const DWORD code = GetLastError();
        if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
            removeOwnFile(part);
            return Placed::TargetExists;
        }
        return failed(code);
    }
    removeOwnFile(source);
    return Placed::Yes;
}

void removeOldFiles(const std::wstring& folder, const std::wstring& wildcard,
                    const std::function<bool(const std::wstring&)>& isOurs, std::chrono::seconds olderThan,
                    const NameTime& madeAt) {
    const std::wstring dir = folder.empty() || folder.back() == L'\\' ? folder : folder + L'\\';
    WIN32_FIND_DATAW found{};
    std::unique_ptr<void, decltype(&FindClose)> find(FindFirstFileW(LongPath(dir + wildcard).c_str(), &found),
                                                     &FindClose);
    if (find.get() == INVALID_HANDLE_VALUE) {
        find.release();
        return;
    }
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](FILETIME t) { return (static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime; };
    // FILETIME counts steps of 100 nanoseconds.
    const unsigned long long limit = static_cast<unsigned long long>(olderThan.count()) * 10'000'000ull;
    do {
        if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY || !isOurs(found.cFileName)) continue;
        // The time its name tells over its write time, which a link or a copy
        // takes from its source.
        std::optional<unsigned long long> named;
        if (madeAt) named = madeAt(found.cFileName);
        const unsigned long long made = named.value_or(ticks(found.ftLastWriteTime));
        // A time to come (another computer's clock) is never old.
        if (made >= ticks(now) || ticks(now) - made <= limit) continue;
        removeOwnFile(LongPath(dir + found.cFileName));
    } while (FindNextFileW(find.get(), &found));
}

bool isHexName(const std::wstring& text, size_t at, size_t digits) {
    return text.size() >= at + digits &&
           text.substr(at, digits).find_first_not_of(L"0123456789abcdef") == std::wstring::npos;
}

namespace {

// Removes the files of folder named exactly stem, the given number of hex
// digits and ".part", once older than the given age.
void removeOldPartFiles(const std::wstring& folder, const std::wstring& stem, size_t digits,
                        std::chrono::seconds olderThan) {
    removeOldFiles(
        folder, stem + L"*.part",
        [&](const std::wstring& name) {
            return name.size() == stem.size() + digits + 5 && name.compare(0, stem.size(), stem) == 0 &&
                   isHexName(name, stem.size(), digits) && name.compare(stem.size() + digits, 5, L".part") == 0;
        },
        olderThan);
}

}  // namespace

void removeStalePartialFiles(const std::wstring& path, std::chrono::seconds olderThan) {
    const size_t cut = path.find_last_of(L'\\');
    const std::wstring folder = cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
    // Exactly the names writeFileAtomically gives: the name, ".", 8 hex digits, ".part".
    removeOldPartFiles(folder, path.substr(folder.size()) + L".", 8, olderThan);
}

void removeStalePlacements(const std::wstring& folder, std::chrono::seconds olderThan) {
    removeOldPartFiles(folder, kPlacementPrefix, 16, olderThan);
}
