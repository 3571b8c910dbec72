#include "base/paths.h"

#include <windows.h>

#include <vector>

std::wstring userConfigDir;
std::wstring workTempDir;
std::wstring magickPath;

namespace {

bool isSep(wchar_t c) { return c == L'\\' || c == L'/'; }

// Length of the volume at the start: "C:" or "\\server\share".
size_t volumeLength(const std::wstring& p) {
    if (p.size() >= 2 && p[1] == L':' && iswalpha(p[0])) return 2;
    if (p.size() >= 2 && isSep(p[0]) && isSep(p[1])) {
        size_t i = 2;
        while (i < p.size() && !isSep(p[i])) ++i;  // server
        if (i == 2 || i >= p.size()) return 0;
        ++i;
        size_t share = i;
        while (i < p.size() && !isSep(p[i])) ++i;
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
        if (p.empty()) continue;
        if (!first) joined += L'\\';
        joined += p;
        first = false;
    }
    if (joined.empty()) return {};
    return CleanPath(joined);
}

bool isExistFile(const std::wstring& path) {
    if (GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
    DWORD err = GetLastError();
    return err != ERROR_FILE_NOT_FOUND && err != ERROR_PATH_NOT_FOUND;
}

bool makeDirAll(const std::wstring& path) {
    if (path.empty()) return false;
    DWORD attrs = GetFileAttributesW(path.c_str());
    if (attrs != INVALID_FILE_ATTRIBUTES) return (attrs & FILE_ATTRIBUTE_DIRECTORY) != 0;
    std::wstring clean = CleanPath(path);
    size_t cut = clean.find_last_of(L'\\');
    if (cut != std::wstring::npos && cut > volumeLength(clean)) makeDirAll(clean.substr(0, cut));
    if (CreateDirectoryW(clean.c_str(), nullptr)) return true;
    return GetLastError() == ERROR_ALREADY_EXISTS;
}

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
        if (n < buf.size()) {
            buf.resize(n);
            return buf;
        }
        buf.resize(buf.size() * 2);
    }
}

std::wstring pathExtension(const std::wstring& path) {
    for (size_t i = path.size(); i-- > 0;) {
        if (isSep(path[i])) return {};
        if (path[i] == L'.') return path.substr(i);
    }
    return {};
}
