/*
 * Handles Windows paths as text and asks the system about what they name. The text side rests on
 * splitting off a volume, after which CleanPath rebuilds the remaining components without touching
 * the disk; JoinPath, makeDirAll and LongPath all start from its result. Most of the disk queries,
 * and the folder creation, pass their path through LongPath just before the system call. Failures
 * come back as return values. The one piece of state shared between threads is the locked answer
 * that answerWithin hands to its detached thread.
 */
#include "base/paths.h"

#include <windows.h>

#include <condition_variable>
#include <cwchar>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "base/error.h"

namespace {

bool isSep(wchar_t c) { return c == L'\\' || c == L'/'; }

// Length of the volume at the start: "C:" or "\\server\share".
size_t volumeLength(const std::wstring& p) {
    // The drive alone is the volume, so "C:a" leaves "a" as an unrooted rest, relative to that
    // drive's current folder.
    if (p.size() >= 2 && p[1] == L':' && iswalpha(p[0])) return 2;
    if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) {
        size_t i = 2;
        while (i < p.size() && !isSep(p[i])) ++i;  // server
        if (i == 2 || i >= p.size()) return 0;
        ++i;
        size_t share = i;
        while (i < p.size() && !isSep(p[i])) ++i;
        // The length ends before the separator that follows the share: "\\server\share\dir" gives
        // 14. A missing or empty share gives 0, so the text then counts as having no volume.
        return i > share ? i : 0;
    }
    return 0;
}

}  // namespace

std::wstring CleanPath(const std::wstring& path) {
    size_t vol = volumeLength(path);
    std::wstring volume = path.substr(0, vol);
    for (auto& c : volume)
        if (c == L'/') c = L'\\';
    std::wstring rest = path.substr(vol);
    // Taken before the split, since the loop below discards separators and "C:\a" could no longer
    // be told from "C:a".
    const bool rooted = !rest.empty() && isSep(rest[0]);

    std::vector<std::wstring> parts;
    size_t i = 0;
    while (i < rest.size()) {
        while (i < rest.size() && isSep(rest[i])) ++i;
        size_t start = i;
        while (i < rest.size() && !isSep(rest[i])) ++i;
        std::wstring part = rest.substr(start, i - start);
        if (part.empty() || part == L".") continue;
        if (part == L"..") {
            // A ".." removes the part before it, unless that is itself a kept "..". With nothing
            // to remove it vanishes under a root but stays in a relative path: "C:\..\a" becomes
            // "C:\a", while "a\..\..\b" becomes "..\b".
            if (!parts.empty() && parts.back() != L"..") {
                parts.pop_back();
            } else if (!rooted) {
                parts.push_back(part);
            }
            continue;
        }
        parts.push_back(std::move(part));
    }

    std::wstring out = volume;
    if (rooted) out += L'\\';
    for (size_t k = 0; k < parts.size(); ++k) {
        if (k) out += L'\\';
        out += parts[k];
    }
    if (out.empty()) out = L".";
    return out;
}

std::wstring JoinPath(std::initializer_list<std::wstring> parts) {
    std::wstring joined;
    bool first = true;
    for (const auto& p : parts) {
        // Skipping empty parts keeps an empty first one from putting a backslash in front, which
        // would turn a relative path into a rooted one.
        if (p.empty()) continue;
        if (!first) joined += L'\\';
        joined += p;
        first = false;
    }
    // CleanPath would turn the empty text into ".", the current folder.
    if (joined.empty()) return {};
    return CleanPath(joined);
}

bool isExistFile(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    DWORD err = GetLastError();
    return err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND;
}

std::expected<bool, unsigned long> pathExists(const std::wstring& path) {
    if (GetFileAttributesW(LongPath(path).c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    const DWORD code = GetLastError();
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) return false;
    // An error value of 0 would read as success to the caller, so a general failure code takes its
    // place.
    return std::unexpected(code == ERROR_SUCCESS ? ERROR_GEN_FAILURE : code);
}

bool makeDirAll(const std::wstring& path) {
    if (path.empty()) return false;
    const std::wstring clean = CleanPath(path);
    if (isExistFolder(clean)) return true;
    size_t cut = clean.find_last_of(L'\\');
    const size_t volume = volumeLength(clean);
    // A name Windows would silently alter, or could not hold, is never created:
    // the folder made would not be the one asked for.
    if (!isValidFileName(cut == std::wstring::npos ? clean : clean.substr(cut + 1))) return false;
    // Parents are made on the way back from the recursion, after the names of all missing levels
    // have passed the check above, so a bad name leaves no folder behind. For "C:\a\b" the cut is
    // 4 and "C:\a" comes first; there the cut is 2, no greater than the volume, and the recursion
    // ends.
    if (cut != std::wstring::npos && cut > volume && !makeDirAll(clean.substr(0, cut))) return false;
    if (CreateDirectoryW(LongPath(clean).c_str(), nullptr)) return true;
    // Another thread or process may have made the folder since the first test, which is success. A
    // file holding the name gives the same error code, hence the second look.
    return GetLastError() == ERROR_ALREADY_EXISTS && isExistFolder(clean);
}

bool isExistFolder(const std::wstring& path) {
    if (path.empty()) return false;
    const DWORD attrs = GetFileAttributesW(LongPath(path).c_str());
    return attrs != INVALID_FILE_ATTRIBUTES && (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// The question is copied into the thread and can still be running after this returns, so it must
// own what it uses or refer only to things that live long enough. An exception it throws on that
// thread ends the process through threadEntry.
std::optional<bool> answerWithin(const std::function<bool()>& question, std::chrono::milliseconds bound) {
    struct Answer {
        std::mutex mutex;
        std::condition_variable told;
        std::optional<bool> value;
    };
    // Shared with the thread, which may outlive this call.
    const auto answer = std::make_shared<Answer>();
    try {
        std::thread(threadEntry([answer, question] {
            // Asked before the lock is taken: held during a slow question, the mutex would keep
            // the waiter from returning when its time is up.
            const bool value = question();
            const std::lock_guard lock(answer->mutex);
            answer->value = value;
            answer->told.notify_all();
        })).detach();
    } catch (const std::system_error&) {
        // No thread to be had: asked here, as without a bound.
        return question();
    }
    std::unique_lock lock(answer->mutex);
    // The predicate covers an answer given before the wait began, as well as spurious wake-ups.
    answer->told.wait_for(lock, bound, [&] { return answer->value.has_value(); });
    return answer->value;
}

std::optional<bool> isExistFolderWithin(const std::wstring& path, std::chrono::milliseconds bound) {
    return answerWithin([path] { return isExistFolder(path); }, bound);
}

std::optional<std::uint64_t> fileSizeOf(const std::wstring& path) {
    WIN32_FILE_ATTRIBUTE_DATA a{};
    if (path.empty() || !GetFileAttributesExW(LongPath(path).c_str(), GetFileExInfoStandard, &a)) return std::nullopt;
    if (a.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) return std::nullopt;
    return (static_cast<std::uint64_t>(a.nFileSizeHigh) << 32) | a.nFileSizeLow;
}

std::wstring LongPath(const std::wstring& path) {
    if (path.rfind(L"\\\\?\\", 0) == 0) return path;
    const std::wstring clean = CleanPath(path);
    // The prefix turns off the system's own normalising, so the cleaned text must be used:
    // "C:/a/../b" becomes "\\?\C:\b". A share swaps its two leading backslashes for "\\?\UNC\".
    if (clean.size() >= 3 && clean[1] == L':' && iswalpha(clean[0]) && clean[2] == L'\\') return L"\\\\?\\" + clean;
    if (volumeLength(clean) > 2 && clean.rfind(L"\\\\", 0) == 0) return L"\\\\?\\UNC\\" + clean.substr(2);
    return path;
}

bool isValidFileName(const std::wstring& name) {
    if (name.empty() || name.size() > 255) return false;
    for (wchar_t c : name) {
        if (c < 32 || std::wcschr(L"<>:\"/\\|?*", c)) return false;
    }
    // Windows drops a trailing blank or dot, so such a name would land elsewhere.
    if (name.back() == L' ' || name.back() == L'.') return false;
    // Device names stay devices whatever extension follows them.
    std::wstring stem = name.substr(0, name.find(L'.'));
    while (!stem.empty() && stem.back() == L' ') stem.pop_back();
    // Folded so that any letter case matches: "nul.txt" has the stem "nul" and is refused as
    // "NUL".
    std::wstring upper = foldPathCase(stem);
    static const wchar_t* const kDevices[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* d : kDevices)
        if (upper == d) return false;
    // Exactly four characters, so "COM1" is refused while "COM" and "COM10" pass.
    if (upper.size() == 4 && (upper.rfind(L"COM", 0) == 0 || upper.rfind(L"LPT", 0) == 0) &&
        std::wcschr(L"123456789\u00B9\u00B2\u00B3", upper[3]))
        return false;
    return true;
}

std::wstring foldPathCase(const std::wstring& text) {
    if (text.empty()) return text;
    std::wstring out(text.size(), L'\0');
    // Without linguistic casing this is the file system's own case table.
    const int n = LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_UPPERCASE, text.data(), static_cast<int>(text.size()),
                                out.data(), static_cast<int>(out.size()), nullptr, nullptr, 0);
    if (n <= 0) return text;
    out.resize(static_cast<size_t>(n));
    return out;
}

bool isFullPath(const std::wstring& path) {
    // "C:\…" (not "C:" alone, which is relative to that drive's current
    // folder) or "\\server\share…".
    if (path.size() >= 3 && path[1] == L':' && iswalpha(path[0])) return isSep(path[2]);
    return volumeLength(path) > 2;
}

std::wstring fullPathOf(const std::wstring& path) {
    if (path.empty()) return {};
    const DWORD need = GetFullPathNameW(path.c_str(), 0, nullptr, nullptr);
    if (need == 0) return {};
    std::wstring full(need, L'\0');
    const DWORD n = GetFullPathNameW(path.c_str(), need, full.data(), nullptr);
    // The first call counts the terminator and the second does not, so success is below need. A
    // larger result means the current folder changed to a longer one in between.
    if (n == 0 || n >= need) return {};
    full.resize(n);
    return full;
}

// A failed query gives length 0 and so an empty result. Trimming stops at three characters to keep
// the backslash of a root such as "C:\".
std::wstring userTempDir() {
    wchar_t buf[MAX_PATH + 2];
    DWORD n = GetTempPathW(MAX_PATH + 2, buf);
    std::wstring dir(buf, n);
    while (dir.size() > 3 && isSep(dir.back())) dir.pop_back();
    return dir;
}

std::wstring executablePath() {
    std::wstring buf(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
        if (n == 0) return {};
        // A result that fills the buffer was cut short, so only a smaller count is accepted;
        // otherwise the buffer doubles, from 260 to 520 and on.
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

std::wstring pathExtension(const std::wstring& path) {
    for (size_t i = path.size(); i-- > 0;) {
        // Reaching a separator first means the last component has no dot: "C:\a.b\file" gives
        // nothing, while "x.tar.gz" gives ".gz".
        if (isSep(path[i])) return {};
        if (path[i] == L'.') return path.substr(i);
    }
    return {};
}
