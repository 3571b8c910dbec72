#pragma once
// What the user set last, kept per Windows user in a small text file of
// "key=value" lines (UTF-8) in the settings folder. Whatever a file holds,
// reading it gives the defaults for what it cannot read and keeps the rest:
// a missing, cut, binary or newer file is never an error.

#include <optional>
#include <string>
#include <vector>

#include "convert/convsettings.h"
#include "convert/convstart.h"

// The main window's place on the desktop when not maximised, in pixels.
struct WindowPlace {
    int x = 0, y = 0, width = 0, height = 0;
    bool maximized = false;
    bool operator==(const WindowPlace&) const = default;
};

struct Settings {
    std::wstring sourceFolder;
    std::wstring targetFolder;
    std::wstring format = L"WEBP";  // "JPG", "WEBP" or "PNG"
    int quality = 75;               // 25 to 100 in steps of 5
    ResizeMode resize = ResizeMode::None;
    int width = 0;
    int height = 0;
    int threads = 0;  // the worker limit chosen; 0 for the default
    bool noEnlarge = false;
    bool stripMetadata = false;
    NameFrom nameFrom = NameFrom::WorkName;
    bool keepFolders = false;
    bool keepDates = false;
    int maxKB = 0;  // the size limit of JPG and WEBP outputs; 0 for none
    std::optional<WindowPlace> window;
    std::vector<int> panes;  // the splitter's pane sizes, in pixels
    bool operator==(const Settings&) const = default;
};

// The largest width or height the settings keep.
inline constexpr int kMaxSettingsSide = 100000;

// The settings a file's bytes give.
Settings parseSettings(const std::string& bytes);
std::string formatSettings(const Settings& settings);

// The settings of the file at path; the defaults when there is none. Partial
// files of a write cut short beside it are removed.
Settings loadSettings(const std::wstring& path);
// Writes the file whole or not at all: a program ended while writing leaves
// the old file or the new one, never a mix.
bool saveSettings(const std::wstring& path, const Settings& settings);

// A window place that lies on no monitor is moved onto the nearest one, and
// shrunk to its work area when larger.
WindowPlace ontoAMonitor(const WindowPlace& place);
