#pragma once
// The program's working paths, fixed at start-up.

#include <string>

#include "convert/toolplace.h"

struct WorkPaths {
    // Where the settings file is kept between runs.
    std::wstring settingsFolder;
    // The user's temporary folder for this program: the previews, the log
    // and the tool.
    std::wstring workFolder;
    ToolPlace tool;
};

// The working paths, with both folders created when missing and the log put
// in the work folder; all empty when the program's own path is not found.
WorkPaths initWorkPaths();
