#pragma once
// Writing files so that an interrupted write never leaves a partial file
// under the final name.

#include <chrono>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Writes data to path through a temporary file in the same folder.
bool writeFileAtomically(const std::wstring& path, std::span<const unsigned char> data);

// Deletes a file the program wrote for itself, read-only or not when it has
// no other name. A failure is recorded in the failure log, unless the file is
// gone already.
void removeOwnFile(const std::wstring& path);

// The moment a file was made as its name tells it, in FILETIME's steps of 100
// nanoseconds since 1601; none when the name tells none.
using NameTime = std::function<std::optional<unsigned long long>(const std::wstring& name)>;

// Deletes the files of folder that match wildcard, that isOurs accepts by name
// and that were made longer ago than olderThan: younger ones may still be in
// use by another instance of the program. A file was made when madeAt reads
// from its name, or else when it was last written. A time still to come is
// never old.
void removeOldFiles(const std::wstring& folder, const std::wstring& wildcard,
                    const std::function<bool(const std::wstring&)>& isOurs, std::chrono::seconds olderThan,
                    const NameTime& madeAt = {});

// True when text holds only lower-case hex digits from at, for digits characters.
bool isHexName(const std::wstring& text, size_t at, size_t digits);

// Removes the temporary files that interrupted writes of path left beside it,
// once they are older than the given age.
void removeStalePartialFiles(const std::wstring& path, std::chrono::seconds olderThan);

// The names of the files (not folders) directly in folder; none when it
// cannot be read.
std::vector<std::wstring> fileNamesIn(const std::wstring& folder);

// Deletes the files directly in folder, then the folder itself. A file that
// another process holds open stays, and so does the folder then: true when
// the folder is gone.
bool removeFolderAndFiles(const std::wstring& folder);

// A file's creation and last write times, in FILETIME's steps of 100
// nanoseconds since 1601.
struct FileTimes {
    unsigned long long created = 0, written = 0;
    bool operator==(const FileTimes&) const = default;
};

// The times of the file at path, for paths of any length; none when they
// cannot be read, with the system's reason as the last error.
std::optional<FileTimes> fileTimesOf(const std::wstring& path);

enum class Placed { Yes, TargetExists, Failed };

// Moves a file to another place, for paths of any length and across volumes:
// copied into the target's folder under a temporary name and renamed there,
// so that the file gets the permissions that folder gives its new files and
// the target's name only ever holds a whole file. An existing target is
// replaced only when replace is set; otherwise it stays and the answer is
// TargetExists. The source is deleted once placed. After Failed, GetLastError
// gives the system's reason. Given times, the file has them before it takes
// its name, so that nothing watching the folder sees it with others.
Placed moveFileIntoPlace(const std::wstring& from, const std::wstring& to, bool replace,
                         const std::optional<FileTimes>& times = std::nullopt);

// Removes the temporary files of placements that a program ended in the
// middle left in folder (exactly the names moveFileIntoPlace gives), once
// older than the given age; any other file stays.
void removeStalePlacements(const std::wstring& folder, std::chrono::seconds olderThan);
