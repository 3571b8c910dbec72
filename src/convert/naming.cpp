#include "convert/naming.h"

#include <cwchar>

#include "base/paths.h"
#include "base/random.h"

void OutputNames::AddSource(const std::wstring& path) { taken_.insert(foldPathCase(path)); }

bool OutputNames::IsTaken(const std::wstring& path) const { return taken_.contains(foldPathCase(path)); }

bool OutputNames::isFree(const std::wstring& path, const std::wstring& key) const {
    return !taken_.contains(key) && !(filesOnDiskAreTaken_ && isExistFile(path));
}

std::wstring OutputNames::Give(const std::wstring& folder, const std::wstring& base, const std::wstring& ext) {
    std::wstring path = JoinPath({folder, base}) + ext;
    std::wstring key = foldPathCase(path);
    const std::wstring firstKey = key;
    if (!isFree(path, key)) {
        int& next = nextNumber_.try_emplace(firstKey, 1).first->second;
        for (;; ++next) {
            path = JoinPath({folder, base + L" (" + std::to_wstring(next) + L")"}) + ext;
            key = foldPathCase(path);
            if (isFree(path, key)) break;
        }
    }
    taken_.insert(key);
    given_.insert_or_assign(std::move(key), Parts{folder, base, ext});
    return path;
}

std::wstring OutputNames::GiveAgain(const std::wstring& given) {
    const auto it = given_.find(foldPathCase(given));
    if (it == given_.end()) return {};
    const Parts parts = it->second;
    return Give(parts.folder, parts.base, parts.ext);
}

std::wstring composeOutputPath(const ConvSettings& settings, const std::wstring& prefix, int count,
                               OutputNames& names) {
    // The work name names the job's folder; the prefix names a sub-folder.
    if (!isValidFileName(settings.workName) || (!prefix.empty() && !isValidFileName(prefix))) return {};
    const std::wstring folder = prefix.empty() ? settings.targetPath : JoinPath({settings.targetPath, prefix});

    std::wstring base = settings.workName;
    if (!prefix.empty()) base += L"_" + prefix;
    if (settings.hasRandName) base += L"_" + randByte(4);
    if (settings.hasDate) base += L"_" + dateString();
    if (settings.hasCount) {
        wchar_t num[16];
        std::swprintf(num, 16, L"%04d", count);
        base = num + (L"_" + base);
    }

    const std::wstring path = names.Give(folder, base, settings.convExt);
    if (!isValidFileName(path.substr(path.find_last_of(L'\\') + 1))) return {};
    return path;
}
