#pragma once
// Runs of the image tool, one image or several, judged by how the tool ended
// and by the output files it left.

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "convert/toolargs.h"
#include "convert/toolplace.h"

// An error text, or none on success.
using ToolError = std::optional<std::wstring>;

// One image converted by a run of its own; "convert error" when it failed.
ToolError qualityConvertImage(const ToolPlace& tool, const std::wstring& src, const std::wstring& dst, int quality,
                              int rotate);
ToolError widthConvertImage(const ToolPlace& tool, const std::wstring& src, const std::wstring& dst, int width,
                            int quality, int rotate);
ToolError heightConvertImage(const ToolPlace& tool, const std::wstring& src, const std::wstring& dst, int height,
                             int quality, int rotate);

// How one image of a run of the tool ended.
enum class ToolResult {
    Converted,
    NotConfined,  // the policy beside the tool is not the program's own: not run
    NotStarted,   // the tool could not be started
    ExitStatus,   // the tool ended with a status other than 0
    TimeLimit,    // the tool ran past the time limit and was ended
    NoOutput,     // status 0 but no output, or an empty one
    NotPlaced,    // the output could not be moved to its place
    Cancelled,    // the run was ended by the cancel event
    // A run of several images that ended early for another image's sake:
    NotReached,   // convert it in another run
    RunAlone,     // convert it in a run of its own, which judges it alone
};

struct ToolOutcome {
    ToolResult result = ToolResult::NotStarted;
    unsigned long exitStatus = 0;
    bool ok() const { return result == ToolResult::Converted; }
};

// Puts the tool's finished temporary output in its place: true when it did.
using OutputPlacer = std::function<bool(const std::wstring& temp)>;

// One image of a run: its argument list as a run of its own takes it (the
// source first, the output last), and where its output goes: when place is
// empty, moved to the output, replacing what is there.
struct ToolImage {
    std::vector<std::wstring> args;
    OutputPlacer place;
};

// What one run of the tool may hold of its pictures in memory, and on disk in
// its temporary folder, in bytes: beyond both it fails ("cache resources
// exhausted") instead of filling either. 0 stands for what the machine gives
// a run alone (toolBudget).
struct ToolLimits {
    std::uint64_t memory = 0, disk = 0;
    bool operator==(const ToolLimits&) const = default;
};

// What the machine can give the tool's runs at once, asked now: half the
// memory the system has free and half the free space of the disk the tool's
// temporary files go to (its own folder's), each at most the ceiling of the tool's policy, so
// that runs within it together never fill either.
ToolLimits toolBudget(const ToolPlace& tool);

// A generous guess at the memory or disk the tool holds converting one
// picture decoded at that many pixels into one of outputPixels: each pixel
// held as four floating-point channels, the picture twice over (a turn holds
// a second copy), and room for the tool itself.
std::uint64_t toolBytesNeeded(double decodedPixels, double outputPixels);

// Runs the tool given with args and waits for it, at most the time
// limit. The last argument is the output file: the tool writes a short
// temporary name in its own folder, which is put in place when the tool
// ended with status 0 and left a non-empty file. The tool runs in its own
// folder with its own policy, and not at all when that policy is not ours.
// The run holds at most the limits given.
ToolOutcome runImageTool(const ToolPlace& tool, std::vector<std::wstring> args, const OutputPlacer& place = {},
                         HANDLE cancel = nullptr, ToolLimits limits = {});

// Told, on the running thread, how many images of a run have their outputs
// written so far; a number only ever grows, and is less than the run's size.
using WrittenReport = std::function<void(size_t written)>;

// One run of the tool converting every image given, in order, each exactly
// as a run of its own would; an outcome per image. The run may take the time
// limit once per image, and is ended as at the limit when no image's output
// appears within one limit. The tool stops at the first image it cannot read:
// the images done before it count, and the others come back NotReached, or
// RunAlone where only a run of their own can tell what became of them. A set
// cancel event ends the run and every image comes back Cancelled.
std::vector<ToolOutcome> runImageToolGroup(const ToolPlace& tool, std::vector<ToolImage> images,
                                           HANDLE cancel = nullptr, const WrittenReport& written = {},
                                           ToolLimits limits = {});

// The characters one image adds to a grouped run's command line.
size_t groupedCommandLength(const ToolPlace& tool, const std::vector<std::wstring>& args);
// What a command line may hold, with room for the tool's path.
inline constexpr size_t kCommandLineRoom = 30000;

// The folder below the tool's own where its runs keep their temporary files,
// each run in a folder of its own.
std::wstring toolTempRoot(const std::wstring& toolFolder);

// The longest one run may take; generous, since it only ends runs that would
// otherwise never end.
std::chrono::milliseconds toolTimeLimit();
void setToolTimeLimit(std::chrono::milliseconds limit);
