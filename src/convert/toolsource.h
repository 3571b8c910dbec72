#pragma once
// Short names in the tool's folder for sources whose paths the tool cannot
// open.

#include <optional>
#include <string>

#include "convert/toolplace.h"

// A source's name as the tool is given it. The tool cannot open a path of
// 260 characters or more on Windows, so such a source is given by a short
// name in the folder of the tool given: a hard link, or a copy where no link can be
// made (another volume, a read-only file whose link could not be removed),
// removed when this goes. Any other source keeps its own path.
class ToolSourceName {
public:
    ToolSourceName(const ToolPlace& tool, const std::wstring& source);
    ~ToolSourceName();
    ToolSourceName(ToolSourceName&& other) noexcept;
    ToolSourceName& operator=(ToolSourceName&&) = delete;
    ToolSourceName(const ToolSourceName&) = delete;
    ToolSourceName& operator=(const ToolSourceName&) = delete;
    const std::wstring& Path() const { return path_; }

private:
    std::wstring path_;
    bool own_ = false;  // path_ is a link or copy of ours
};

// The moment a short source name of ours was made, as FILETIME, told by its
// name: a link or copy keeps the photo's own write time.
std::optional<unsigned long long> shortSourceNameStamp(const std::wstring& name);
