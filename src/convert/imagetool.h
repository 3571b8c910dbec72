#pragma once
// One run of the image tool per image, judged by how the tool ended and by the
// output file it left.

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// An error text, or none on success.
using ToolError = std::optional<std::wstring>;

ToolError qualityConvertImage(const std::wstring& src, const std::wstring& dst, int quality, int rotate);
ToolError widthConvertImage(const std::wstring& src, const std::wstring& dst, int width, int quality, int rotate);
ToolError heightConvertImage(const std::wstring& src, const std::wstring& dst, int height, int quality, int rotate);

// The argument lists the functions above pass after the tool's path. A JPEG
// output has no transparency, so for it transparent parts become white.
std::vector<std::wstring> qualityConvertArgs(const std::wstring& src, const std::wstring& dst, int quality,
                                             int rotate);
std::vector<std::wstring> widthConvertArgs(const std::wstring& src, const std::wstring& dst, int width, int quality,
                                           int rotate);
std::vector<std::wstring> heightConvertArgs(const std::wstring& src, const std::wstring& dst, int height,
                                            int quality, int rotate);

// How one run of the tool ended.
enum class ToolResult {
    Converted,
    NotConfined,  // the policy beside the tool is not the program's own: not run
    NotStarted,   // the tool could not be started
    ExitStatus,   // the tool ended with a status other than 0
    TimeLimit,    // the tool ran past the time limit and was ended
    NoOutput,     // status 0 but no output, or an empty one
    NotPlaced,    // the output could not be moved to its place
};

struct ToolOutcome {
    ToolResult result = ToolResult::NotStarted;
    unsigned long exitStatus = 0;
    bool ok() const { return result == ToolResult::Converted; }
};

// Runs the tool at magickPath with args and waits for it, at most the time
// limit. The last argument is the output file: the tool writes a short
// temporary name in its own folder, which is moved to the output when the
// tool ended with status 0 and left a non-empty file. The tool runs in its own
// folder with its own policy, and not at all when that policy is not ours.
// place, when given, puts the temporary output in its place instead (true
// when it did): the batch job decides there what becomes of a file in the way.
using OutputPlacer = std::function<bool(const std::wstring& temp)>;
ToolOutcome runImageTool(std::vector<std::wstring> args, const OutputPlacer& place = {});

// Deletes temporary outputs that runs cut short by the end of the program
// left in the tool's folder, once older than the given age.
void removeStaleToolOutputs(std::chrono::seconds olderThan);

// The longest one run may take; generous, since it only ends runs that would
// otherwise never end.
std::chrono::milliseconds toolTimeLimit();
void setToolTimeLimit(std::chrono::milliseconds limit);

// The tool reads "%" in an output name as the start of an escape; doubling it
// makes the file carry exactly the name given.
std::wstring escapeToolOutputName(const std::wstring& path);
