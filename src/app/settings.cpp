/*
 * Turns the settings into key=value text and back, and brings a window place back within reach.
 * loadSettings passes at most 64 KB to parseSettings, which starts from the defaults and
 * overwrites a field only when its value passes that key's check. saveSettings writes what
 * formatSettings gives. The two sides must agree on keys and spellings, so a new setting needs a
 * line in each. ontoAMonitor stands apart from the file and works on a place already read.
 */
#include "app/settings.h"

#include <windows.h>

#include <algorithm>
#include <charconv>
#include <fstream>
#include <span>
#include <sstream>

#include "base/files.h"
#include "base/paths.h"
#include "win32/text.h"

namespace {

// The version this program writes. A newer file is read as far as its keys
// mean what they mean here.
constexpr int kVersion = 1;

// The whole text must be one number: from_chars takes no leading space or plus sign, and the end
// check refuses a tail. "75" passes; " 75", "+75", "75px" and a number too large for an int give
// none.
std::optional<int> intIn(std::string_view text, int low, int high) {
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || value < low || value > high) return std::nullopt;
    return value;
}

std::optional<bool> flag(std::string_view text) {
    if (text == "1") return true;
    if (text == "0") return false;
    return std::nullopt;
}

// "a,b,c" as whole numbers each within the range, or none.
std::optional<std::vector<int>> intList(std::string_view text, int low, int high) {
    std::vector<int> values;
    while (true) {
        const size_t comma = text.find(',');
        // Without a comma, substr takes the whole rest. An empty piece is no number, so "10,,20",
        // "10," and an empty text each refuse the whole list rather than drop one entry.
        const auto value = intIn(text.substr(0, comma), low, high);
        if (!value) return std::nullopt;
        values.push_back(*value);
        if (comma == std::string_view::npos) return values;
        text.remove_prefix(comma + 1);
    }
}

// A folder as the file holds it: a full path, nothing that cannot be text.
std::optional<std::wstring> folderText(std::string_view text) {
    const std::wstring folder = win32::Widen(text);
    // A replacement character stands for bytes that were not valid text: the folder's real name is
    // lost, so the entry is refused.
    if (folder.empty() || folder.find(L'\uFFFD') != std::wstring::npos || !isFullPath(folder)) return std::nullopt;
    if (std::any_of(folder.begin(), folder.end(), [](wchar_t c) { return c < 0x20; })) return std::nullopt;
    return folder;
}

}  // namespace

// When a key is repeated, the last valid value wins. Unknown keys are passed over, and so is
// "version", which is written but not acted on here.
Settings parseSettings(const std::string& bytes) {
    Settings s;
    std::istringstream lines(bytes);
    std::string line;
    while (std::getline(lines, line)) {
        // The file is written with CR LF and read in binary, so getline leaves the CR; with it
        // "quality=75" would fail the number check.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // Only the first equals sign splits the line, so a folder such as "C:\a=b" is kept whole.
        const size_t eq = line.find('=');
        if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
        const std::string key = line.substr(0, eq);
        const std::string_view value = std::string_view(line).substr(eq + 1);
        if (key == "source") {
            if (auto v = folderText(value)) s.sourceFolder = *v;
        } else if (key == "target") {
            if (auto v = folderText(value)) s.targetFolder = *v;
        } else if (key == "format") {
            if (value == "JPG" || value == "WEBP" || value == "PNG") s.format = win32::Widen(value);
        } else if (key == "quality") {
            // 72 is within the range, but 72 % 5 is 2, so it is ignored and the quality stays as
            // it was.
            if (auto v = intIn(value, 25, 100); v && *v % 5 == 0) s.quality = *v;
        } else if (key == "resize") {
            if (value == "none") s.resize = ResizeMode::None;
            if (value == "width") s.resize = ResizeMode::Width;
            if (value == "height") s.resize = ResizeMode::Height;
        } else if (key == "width") {
            if (auto v = intIn(value, 0, kMaxSettingsSide)) s.width = *v;
        } else if (key == "height") {
            if (auto v = intIn(value, 0, kMaxSettingsSide)) s.height = *v;
        } else if (key == "threads") {
            // Zero, the default, is refused here; formatSettings leaves the key out instead of
            // writing it.
            if (auto v = intIn(value, 2, 4096); v && *v % 2 == 0) s.threads = *v;
        } else if (key == "noEnlarge") {
            if (auto v = flag(value)) s.noEnlarge = *v;
        } else if (key == "stripMetadata") {
            if (auto v = flag(value)) s.stripMetadata = *v;
        } else if (key == "names") {
            if (value == "work") s.nameFrom = NameFrom::WorkName;
            if (value == "source") s.nameFrom = NameFrom::SourceName;
        } else if (key == "keepFolders") {
            if (auto v = flag(value)) s.keepFolders = *v;
        } else if (key == "keepDates") {
            if (auto v = flag(value)) s.keepDates = *v;
        } else if (key == "maxKB") {
            if (auto v = intIn(value, 0, kMaxSizeLimitKB)) s.maxKB = *v;
        } else if (key == "window") {
            // x, y, width, height, maximised.
            auto v = intList(value, -kMaxSettingsSide, kMaxSettingsSide);
            // The five values stand or fall together: "10,20,800,600,1" gives a maximised window
            // of 800 by 600 at 10,20, while a width of 199 or a missing last value drops the
            // entry. x and y may be negative, since a monitor can lie left of or above the primary
            // one.
            if (v && v->size() == 5 && (*v)[2] >= 200 && (*v)[3] >= 150 && ((*v)[4] == 0 || (*v)[4] == 1))
                s.window = WindowPlace{(*v)[0], (*v)[1], (*v)[2], (*v)[3], (*v)[4] == 1};
        } else if (key == "panes") {
            if (auto v = intList(value, 0, kMaxSettingsSide)) s.panes = *v;
        }
    }
    return s;
}

// Empty folders, a zero thread limit, an absent window and an empty pane list get no line, so
// reading the text back gives their defaults.
std::string formatSettings(const Settings& s) {
    std::string out = "# TiRVO settings\r\nversion=" + std::to_string(kVersion) + "\r\n";
    auto put = [&](const char* key, const std::string& value) { out += std::string(key) + "=" + value + "\r\n"; };
    if (!s.sourceFolder.empty()) put("source", win32::Narrow(s.sourceFolder));
    if (!s.targetFolder.empty()) put("target", win32::Narrow(s.targetFolder));
    put("format", win32::Narrow(s.format));
    put("quality", std::to_string(s.quality));
    put("resize", s.resize == ResizeMode::Width ? "width" : s.resize == ResizeMode::Height ? "height" : "none");
    put("width", std::to_string(s.width));
    put("height", std::to_string(s.height));
    if (s.threads > 0) put("threads", std::to_string(s.threads));
    put("noEnlarge", s.noEnlarge ? "1" : "0");
    put("stripMetadata", s.stripMetadata ? "1" : "0");
    put("names", s.nameFrom == NameFrom::SourceName ? "source" : "work");
    put("keepFolders", s.keepFolders ? "1" : "0");
    put("keepDates", s.keepDates ? "1" : "0");
    put("maxKB", std::to_string(s.maxKB));
    if (s.window)
        put("window", std::to_string(s.window->x) + "," + std::to_string(s.window->y) + "," +
                          std::to_string(s.window->width) + "," + std::to_string(s.window->height) + "," +
                          (s.window->maximized ? "1" : "0"));
    if (!s.panes.empty()) {
        std::string panes;
        for (int p : s.panes) panes += (panes.empty() ? "" : ",") + std::to_string(p);
        put("panes", panes);
    }
    return out;
}

Settings loadSettings(const std::wstring& path) {
    removeStalePartialFiles(path, std::chrono::hours(1));
    std::ifstream in(path.c_str(), std::ios::binary);
    if (!in) return {};
    // A settings file is a few hundred bytes; more is not ours.
    std::string bytes(64 * 1024, '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A file shorter than the buffer puts the stream in a failed state, but gcount still tells how
    // much was read; the unused zeros are cut off.
    bytes.resize(static_cast<size_t>(in.gcount()));
    return parseSettings(bytes);
}

bool saveSettings(const std::wstring& path, const Settings& settings) {
    const std::string text = formatSettings(settings);
    return writeFileAtomically(path, std::span(reinterpret_cast<const unsigned char*>(text.data()), text.size()));
}

WindowPlace ontoAMonitor(const WindowPlace& place) {
    RECT r{place.x, place.y, place.x + place.width, place.y + place.height};
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromRect(&r, MONITOR_DEFAULTTONEAREST), &info)) return place;
    const RECT& work = info.rcWork;
    // Enough of the title bar to take hold of: the place stays as it is.
    RECT title{r.left, r.top, r.right, r.top + 30}, seen;
    // A window 800 wide at x = -720, on a work area starting at 0, shows only 80 pixels of its
    // title strip and is moved; at -700 exactly 100 show and it may stay. The height seen must
    // also reach 20 of the strip's 30 pixels.
    if (IntersectRect(&seen, &title, &work) && seen.right - seen.left >= 100 && seen.bottom - seen.top >= 20 &&
        MonitorFromRect(&r, MONITOR_DEFAULTTONULL))
        return place;
    WindowPlace moved = place;
    // Shrunk before it is centred, as the position depends on the new size: 2400 by 900 on a work
    // area of 1920 by 1040 becomes 1920 by 900, set 0 across and 70 down from the area's corner.
    moved.width = std::min<int>(place.width, work.right - work.left);
    moved.height = std::min<int>(place.height, work.bottom - work.top);
    moved.x = work.left + (work.right - work.left - moved.width) / 2;
    moved.y = work.top + (work.bottom - work.top - moved.height) / 2;
    return moved;
}
