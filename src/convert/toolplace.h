#pragma once
// Where the image tool is: what the job and the preview are given to run it.

#include <string>

#include "base/paths.h"

// The tool's executable, in a folder of its own. The folder holds the
// policy that confines it, its runs' temporary outputs and folders, and the
// short names of sources whose paths the tool cannot open. Empty for no tool:
// nothing is run then.
struct ToolPlace {
    std::wstring exe;

    bool empty() const { return exe.empty(); }
    std::wstring Folder() const { return exe.empty() ? std::wstring() : JoinPath({exe, L".."}); }
    bool operator==(const ToolPlace&) const = default;
};
