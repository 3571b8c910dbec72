/*
 * Builds the output path of each job item and keeps those paths distinct. composeOutputPath
 * assembles folder and base name from the settings and the item, then asks OutputNames::Give for a
 * variant nobody holds yet. Names are compared by their folded form, which keys all the tables of
 * OutputNames. Sources must be added before Give is called, since it avoids only what is recorded
 * by then. An empty string means a refused name, an unexpected value a system error.
 */
#include "convert/naming.h"

#include <algorithm>
#include <cwchar>

#include "base/paths.h"
#include "base/random.h"

void OutputNames::AddSource(const std::wstring& path) { taken_.insert(foldPathCase(path)); }

bool OutputNames::IsTaken(const std::wstring& path) const { return taken_.contains(foldPathCase(path)); }

std::expected<bool, unsigned long> OutputNames::isFree(const std::wstring& path, const std::wstring& key) const {
    // The recorded paths come first, so a known clash costs no disk access.
    if (taken_.contains(key)) return false;
    if (!filesOnDiskAreTaken_) return true;
    const auto there = pathExists(path);
    if (!there) return std::unexpected(there.error());
    return !*there;
}

std::expected<std::wstring, unsigned long> OutputNames::Give(const std::wstring& folder, const std::wstring& base,
                                                             const std::wstring& ext) {
    std::wstring path = JoinPath({folder, base}) + ext;
    std::wstring key = foldPathCase(path);
    const std::wstring firstKey = key;
    auto free = isFree(path, key);
    if (!free) return std::unexpected(free.error());
    if (!*free) {
        // The counter outlives the call and stays on the number just given: after "a (1)", the
        // next clash on "a" tests 1 again, finds it taken and gives "a (2)".
        int& next = nextNumber_.try_emplace(firstKey, 1).first->second;
        for (;; ++next) {
            path = JoinPath({folder, base + L" (" + std::to_wstring(next) + L")"}) + ext;
            key = foldPathCase(path);
            free = isFree(path, key);
            if (!free) return std::unexpected(free.error());
            if (*free) break;
        }
    }
    taken_.insert(key);
    // This moves key away, so taken_ has to get its copy first.
    given_.insert_or_assign(std::move(key), Parts{folder, base, ext});
    return path;
}

std::expected<std::wstring, unsigned long> OutputNames::GiveAgain(const std::wstring& given) {
    const auto it = given_.find(foldPathCase(given));
    if (it == given_.end()) return std::wstring();
    // The parts hold the unnumbered base, so "a (1)" is followed by "a (2)", not "a (1) (1)".
    const Parts parts = it->second;
    return Give(parts.folder, parts.base, parts.ext);
}

std::wstring fileStem(const std::wstring& filename) {
    const size_t dot = filename.find_last_of(L'.');
    if (dot == std::wstring::npos || dot == 0) return filename;
    return filename.substr(0, dot);
}

std::wstring folderBelow(const std::wstring& root, const std::wstring& folder) {
    auto trimmed = [](std::wstring path) {
        path = CleanPath(path);
        while (!path.empty() && path.back() == L'\\') path.pop_back();
        return path;
    };
    const std::wstring base = trimmed(root), path = trimmed(folder);
    // The separator test keeps C:\pics2\a from counting as below C:\pics: the character at index 7
    // is "2".
    if (base.empty() || path.size() <= base.size() + 1 || path[base.size()] != L'\\') return {};
    if (foldPathCase(path.substr(0, base.size())) != foldPathCase(base)) return {};
    return path.substr(base.size() + 1);
}

std::expected<std::wstring, unsigned long> composeOutputPath(const ConvSettings& settings, const SrcListItem& item,
                                                             int count, OutputNames& names) {
    const std::wstring& prefix = item.Prefix;
    // The work name names the job's folder; the prefix names a sub-folder.
    if (!isValidFileName(settings.workName) || (!prefix.empty() && !isValidFileName(prefix))) return std::wstring();
    std::wstring folder = prefix.empty() ? settings.targetPath : JoinPath({settings.targetPath, prefix});
    if (settings.keepFolders) {
        const std::wstring below = folderBelow(settings.sourceRoot, item.Path);
        // A source folder Windows cannot name as written (a device name
        // reached through the long-path form) would put the output elsewhere.
        for (size_t at = 0; at < below.size();) {
            // Without a further separator, find gives npos, and the minimum ends the last piece at
            // the string's end.
            const size_t end = std::min(below.find(L'\\', at), below.size());
            if (!isValidFileName(below.substr(at, end - at))) return std::wstring();
            at = end + 1;
        }
        folder = JoinPath({folder, below});
    }

    std::wstring base = settings.nameFrom == NameFrom::SourceName ? fileStem(item.Filename) : settings.workName;
    if (!prefix.empty()) base += L"_" + prefix;
    if (settings.hasRandName) base += L"_" + randByte(4);
    if (settings.hasDate) base += L"_" + dateString();
    if (settings.hasCount) {
        wchar_t num[16];
        std::swprintf(num, 16, L"%04d", count);
        // With count 7, work name "trip" and prefix "x" alone, this gives "0007_trip_x".
        base = num + (L"_" + base);
    }

    auto path = names.Give(folder, base, extensionOf(settings.convExt));
    // Checked last, because numbering and extension change the name; a refused path stays recorded
    // as taken.
    if (path && !isValidFileName(path->substr(path->find_last_of(L'\\') + 1))) return std::wstring();
    return path;
}
