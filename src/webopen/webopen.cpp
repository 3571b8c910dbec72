/*
 * Opens web addresses by starting rundll32.exe with the URL protocol handler, and limits how often
 * that happens through a time kept in a JSON file in the temporary folder. The throttled path
 * reads the stored time, compares it with the current one, writes the new time and then goes
 * through openWeb to execCommandStart. The throttle's state lives in that file alone, so it
 * carries over from one run to the next.
 */
#include "webopen/webopen.h"

#include <windows.h>

#include <ctime>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "base/files.h"
#include "base/paths.h"
#include "win32/process.h"
#include "win32/text.h"

namespace {

constexpr wchar_t kChildPath[] = L"Path=C:\\Windows\\system32;C:\\Windows";

// Looks the program up in the folders of our search path only, never in the
// current folder.
std::wstring findOnSearchPath(const std::wstring& program) {
    const std::wstring path = win32::EnvironmentValue(L"PATH");
    if (path.empty()) return {};
    wchar_t found[MAX_PATH];
    DWORD n = SearchPathW(path.c_str(), program.c_str(), nullptr, MAX_PATH, found, nullptr);
    // When the buffer is too small SearchPathW returns the size it needs, so a result of MAX_PATH
    // or more means that found holds no usable path.
    if (n == 0 || n >= MAX_PATH) return {};
    return std::wstring(found, n);
}

}  // namespace

std::int64_t unixNow() { return static_cast<std::int64_t>(std::time(nullptr)); }

std::vector<std::wstring> childEnvironment(const std::vector<std::wstring>& own) {
    std::vector<std::wstring> env;
    for (const auto& entry : own) {
        // Searching from index 1 gives "=C:=C:\dir" the name "=C:"; from 0 its name would be
        // empty.
        const size_t eq = entry.find(L'=', 1);  // "=C:=C:\..." entries start with '='
        const std::wstring name = entry.substr(0, eq);
        if (!win32::EqualPathText(name, L"Path")) env.push_back(entry);
    }
    env.emplace_back(kChildPath);
    return env;
}

void execCommandStart(bool show, const std::wstring& program, const std::vector<std::wstring>& arguments) {
    const std::wstring resolved = findOnSearchPath(program);
    // A program that is not found starts nothing, and the caller is not told.
    if (resolved.empty()) return;
    win32::ProcessOptions options;
    options.hidden = !show;
    options.wait = false;
    options.environment = childEnvironment(win32::CurrentEnvironment());
    win32::RunProcess(resolved, arguments, options);
}

void openWeb(const std::wstring& url) {
    std::wstring escaped;
    for (wchar_t c : url) {
        if (c == L'&') escaped += L'^';
        escaped += c;
    }
    execCommandStart(false, L"rundll32.exe", {L"url.dll,FileProtocolHandler", escaped});
}

std::wstring intervalFilePath(const std::wstring& prefix) {
    return JoinPath({userTempDir(), prefix + L"_openweb_interval.tmp"});
}

std::int64_t loadLastTimeFromTemp(const std::wstring& file) {
    std::ifstream in(file.c_str(), std::ios::binary);
    if (!in) return 0;
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The third argument turns exceptions off: a damaged file gives a discarded value and counts
    // as time 0, just like a missing one.
    const auto json = nlohmann::json::parse(text, nullptr, false);
    if (json.is_discarded() || !json.is_object()) return 0;
    for (const auto& [key, value] : json.items()) {
        if (!win32::EqualPathText(win32::Widen(key), L"LastTime")) continue;
        if (value.is_number_integer()) return value.get<std::int64_t>();
        if (value.is_number_float()) {
            const double d = value.get<double>();
            // A float is taken only when it is whole: 1700000000.0 counts, 1700000000.5 ends as 0.
            if (d == static_cast<double>(static_cast<std::int64_t>(d))) return static_cast<std::int64_t>(d);
        }
        return 0;
    }
    return 0;
}

void saveLastTimeToTemp(const std::wstring& file) {
    const std::string text = nlohmann::json{{"LastTime", unixNow()}}.dump();
    writeFileAtomically(file, {reinterpret_cast<const unsigned char*>(text.data()), text.size()});
}

void intervalOpenWebAt(const std::wstring& prefix, std::int64_t interval, const std::wstring& url, std::int64_t now) {
    const std::wstring file = intervalFilePath(prefix);
    const std::int64_t last = loadLastTimeFromTemp(file);
    // The comparison is strict: with last 1000 and interval 3600, a now of 4600 opens nothing and
    // 4601 opens the page.
    if (now - interval > last) {
        // Recorded before the opening, so the interval starts anew even when execCommandStart
        // finds no program.
        saveLastTimeToTemp(file);
        openWeb(url);
    }
}

void intervalOpenWeb(const std::wstring& prefix, std::int64_t interval, const std::wstring& url) {
    intervalOpenWebAt(prefix, interval, url, unixNow());
}
