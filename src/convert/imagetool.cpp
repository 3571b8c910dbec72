#include "convert/imagetool.h"

#include <windows.h>

#include <algorithm>
#include <atomic>

#include "base/paths.h"
#include "base/files.h"
#include "base/random.h"
#include "convert/toolpolicy.h"
#include "win32/process.h"
#include "win32/text.h"

namespace {

// Fifteen minutes: beyond the policy's own time limit for the tool, so that
// this only ends a tool that stopped checking its clock.
std::atomic<unsigned long> timeLimitMs{15 * 60 * 1000};

void appendRotation(std::vector<std::wstring>& args, int rotate) {
    if (rotate != 0) {
        args.emplace_back(L"-rotate");
        args.push_back(std::to_wstring(rotate));
    }
}

// The output, after the JPEG background when the output is a JPEG.
void appendOutput(std::vector<std::wstring>& args, const std::wstring& dst) {
    const std::wstring ext = foldPathCase(pathExtension(dst));
    if (ext == L".JPG" || ext == L".JPEG") {
        args.insert(args.end(), {L"-background", L"white", L"-alpha", L"remove"});
    }
    args.push_back(dst);
}

std::vector<std::wstring> resizeArgs(const std::wstring& src, const std::wstring& dst, const std::wstring& geometry,
                                     int quality, int rotate) {
    std::vector<std::wstring> args{src, L"-auto-orient", L"-resize", geometry, L"-quality", std::to_wstring(quality)};
    appendRotation(args, rotate);
    appendOutput(args, dst);
    return args;
}

ToolError runOrFail(std::vector<std::wstring> args) {
    if (runImageTool(std::move(args)).ok()) return std::nullopt;
    return L"convert error";
}

// Our environment without the settings through which the tool would read
// another policy than the one beside it.
std::vector<std::wstring> toolEnvironment() {
    std::vector<std::wstring> env = win32::CurrentEnvironment();
    std::erase_if(env, [](const std::wstring& entry) {
        const std::wstring name = foldPathCase(entry.substr(0, entry.find(L'=', 1)));
        return name == L"MAGICK_CONFIGURE_PATH" || name == L"MAGICK_HOME" || name == L"XDG_CONFIG_HOME";
    });
    return env;
}

}  // namespace

std::chrono::milliseconds toolTimeLimit() { return std::chrono::milliseconds(timeLimitMs.load()); }

void setToolTimeLimit(std::chrono::milliseconds limit) {
    // INFINITE itself would mean no limit at all.
    timeLimitMs.store(static_cast<unsigned long>(std::clamp<long long>(limit.count(), 0, INFINITE - 1)));
}

std::wstring escapeToolOutputName(const std::wstring& path) {
    std::wstring out;
    out.reserve(path.size());
    for (wchar_t c : path) {
        out += c;
        if (c == L'%') out += L'%';
    }
    return out;
}

void removeStaleToolOutputs(std::chrono::seconds olderThan) {
    if (magickPath.empty()) return;
    removeOldFiles(
        JoinPath({magickPath, L".."}), L"tirvo_out_*",
        [](const std::wstring& name) {
            return isHexName(name, 10, 16) && (name.size() == 26 || name[26] == L'.');
        },
        olderThan);
}

ToolOutcome runImageTool(std::vector<std::wstring> args, const OutputPlacer& place) {
    if (args.empty() || magickPath.empty()) return {ToolResult::NotStarted};
    // The tool reads a policy from its current folder too: run it in its own
    // folder, and only when the policy there is ours.
    if (!magickPolicyIsOwn(magickPolicyPath())) return {ToolResult::NotConfined};
    const std::wstring toolFolder = JoinPath({magickPath, L".."});

    // The tool cannot write a path of 260 characters or more; a short name in
    // its folder, with the output's extension for the format, it can.
    const std::wstring output = args.back();
    const std::wstring temp = JoinPath({toolFolder, L"tirvo_out_" + randByte(8) + pathExtension(output)});
    args.back() = escapeToolOutputName(temp);

    win32::ProcessOptions options;
    options.hidden = true;
    options.nullStdHandles = true;
    options.environment = toolEnvironment();
    options.currentDirectory = toolFolder;
    const win32::ProcessEnd end = win32::RunToEnd(magickPath, args, options, timeLimitMs.load());

    ToolOutcome outcome{ToolResult::Converted, end.exitCode};
    if (end.how == win32::ProcessEnd::How::NotStarted) {
        outcome.result = ToolResult::NotStarted;
    } else if (end.how == win32::ProcessEnd::How::TimedOut) {
        outcome.result = ToolResult::TimeLimit;
    } else if (end.exitCode != 0) {
        outcome.result = ToolResult::ExitStatus;
    } else if (fileSizeOf(temp).value_or(0) == 0) {
        outcome.result = ToolResult::NoOutput;
    } else if (!(place ? place(temp) : moveFileIntoPlace(temp, output, true) == Placed::Yes)) {
        outcome.result = ToolResult::NotPlaced;
    }
    // Whatever is left is a partial or unwanted file of a failed run.
    if (!outcome.ok()) DeleteFileW(temp.c_str());
    return outcome;
}

std::vector<std::wstring> qualityConvertArgs(const std::wstring& src, const std::wstring& dst, int quality,
                                             int rotate) {
    std::vector<std::wstring> args{src, L"-auto-orient", L"-quality", std::to_wstring(quality)};
    appendRotation(args, rotate);
    appendOutput(args, dst);
    return args;
}

std::vector<std::wstring> widthConvertArgs(const std::wstring& src, const std::wstring& dst, int width, int quality,
                                           int rotate) {
    return resizeArgs(src, dst, std::to_wstring(width), quality, rotate);
}

std::vector<std::wstring> heightConvertArgs(const std::wstring& src, const std::wstring& dst, int height,
                                            int quality, int rotate) {
    return resizeArgs(src, dst, L"x" + std::to_wstring(height), quality, rotate);
}

ToolError qualityConvertImage(const std::wstring& src, const std::wstring& dst, int quality, int rotate) {
    return runOrFail(qualityConvertArgs(src, dst, quality, rotate));
}

ToolError widthConvertImage(const std::wstring& src, const std::wstring& dst, int width, int quality, int rotate) {
    return runOrFail(widthConvertArgs(src, dst, width, quality, rotate));
}

ToolError heightConvertImage(const std::wstring& src, const std::wstring& dst, int height, int quality, int rotate) {
    return runOrFail(heightConvertArgs(src, dst, height, quality, rotate));
}
