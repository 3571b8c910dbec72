#include "convert/naming.h"

#include <cwchar>

#include "base/paths.h"
#include "base/random.h"
#include "win32/text.h"

void OutputNames::AddSource(std::wstring path) { sources_.push_back(std::move(path)); }

bool OutputNames::IsTaken(const std::wstring& path) const {
    for (const auto& g : given_)
        if (g == path) return true;
    for (const auto& s : sources_)
        if (win32::EqualPathText(s, path)) return true;
    return false;
}

std::wstring composeOutputPath(const ConvSettings& settings, const std::wstring& prefix, int count,
                               OutputNames& names) {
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

    std::wstring path = JoinPath({folder, base}) + settings.convExt;
    for (int number = 1; names.IsTaken(path); ++number) {
        path = JoinPath({folder, base + L" (" + std::to_wstring(number) + L")"}) + settings.convExt;
    }
    names.Take(path);
    return path;
}
