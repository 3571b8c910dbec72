#include "convert/imagetool.h"

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <optional>
#include <utility>

#include "base/paths.h"
#include "base/files.h"
#include "base/random.h"
#include "base/trace.h"
#include "convert/toolpolicy.h"
#include "win32/handles.h"
#include "win32/process.h"
#include "win32/text.h"

namespace {

// Fifteen minutes: beyond the policy's own time limit for the tool, so that
// this only ends a tool that stopped checking its clock.
std::atomic<unsigned long> timeLimitMs{15 * 60 * 1000};

ToolError runOrFail(const ToolPlace& tool, std::vector<std::wstring> args) {
    if (runImageTool(tool, std::move(args)).ok()) return std::nullopt;
    return L"convert error";
}

// Our environment with the tool's configuration confined to its own folder.
// The tool reads every policy.xml it finds (the last one read wins) in the
// folders MAGICK_CONFIGURE_PATH and MAGICK_HOME name, beside itself, in its
// current folder, under XDG_CONFIG_HOME (else LOCALAPPDATA, APPDATA or
// USERPROFILE) and under HOME: each of those that it honours points at the
// tool's folder, so a user's own permissive policy is never found. The other
// MAGICK_ settings (resource limits, thread counts …) go too: the tool's
// behaviour is the program's policy alone.
// Its temporary files go to the run's own folder.
std::vector<std::wstring> toolEnvironment(const std::wstring& toolFolder, const std::wstring& tempFolder) {
    std::vector<std::wstring> env = win32::CurrentEnvironment();
    std::erase_if(env, [](const std::wstring& entry) {
        const std::wstring name = foldPathCase(entry.substr(0, entry.find(L'=', 1)));
        return name.starts_with(L"MAGICK_") || name == L"XDG_CONFIG_HOME" || name == L"HOME";
    });
    for (const wchar_t* name : {L"MAGICK_CONFIGURE_PATH=", L"XDG_CONFIG_HOME=", L"HOME="})
        env.push_back(name + toolFolder);
    env.push_back(L"MAGICK_TEMPORARY_PATH=" + tempFolder);
    return env;
}

// A folder of one run's own for the tool's temporary files: the pixels of a
// large image that do not fit in memory, gigabytes of them. The tool removes
// them when it ends by itself, not when it is ended: the folder goes with
// whatever it holds when the run is over.
class RunTempFolder {
public:
    explicit RunTempFolder(const std::wstring& toolFolder)
        : root_(toolTempRoot(toolFolder)), path_(JoinPath({root_, randByte(8)})) {
        // Another run may remove the common folder between its making and
        // this one's: made again then. Without a folder the tool fails only
        // where it needs the disk.
        bool made = false;
        for (int attempt = 0; attempt < 3 && !made; ++attempt) made = makeDirAll(path_);
        if (!made) logLastError(L"creating the tool's temporary folder " + path_);
    }
    ~RunTempFolder() {
        if (!removeFolderAndFiles(path_)) logLastError(L"removing the tool's temporary folder " + path_);
        // The common folder too once no run uses it, so that the tool's folder
        // holds only the tool and its policy between runs.
        RemoveDirectoryW(LongPath(root_).c_str());
    }
    RunTempFolder(const RunTempFolder&) = delete;
    RunTempFolder& operator=(const RunTempFolder&) = delete;
    const std::wstring& Path() const { return path_; }

private:
    std::wstring root_, path_;
};

}  // namespace

std::wstring toolTempRoot(const std::wstring& toolFolder) { return JoinPath({toolFolder, L"magick-tmp"}); }

std::chrono::milliseconds toolTimeLimit() { return std::chrono::milliseconds(timeLimitMs.load()); }

void setToolTimeLimit(std::chrono::milliseconds limit) {
    // INFINITE itself would mean no limit at all.
    timeLimitMs.store(static_cast<unsigned long>(std::clamp<long long>(limit.count(), 0, INFINITE - 1)));
}

namespace {

// A short name in the tool's folder, with the output's extension for the
// format: the tool cannot write a path of 260 characters or more.
std::wstring tempOutputFor(const std::wstring& toolFolder, const std::wstring& output) {
    return JoinPath({toolFolder, L"tirvo_out_" + randByte(8) + pathExtension(output)});
}

// The tool writes an image of several frames as "name-0.ext", "name-1.ext"
// … beside the name it was given, and not that name itself.
void removeFrameFiles(const std::wstring& temp) {
    const size_t dot = temp.find_last_of(L'.'), cut = temp.find_last_of(L'\\');
    const std::wstring stem = dot == std::wstring::npos || dot < cut ? temp : temp.substr(0, dot);
    const std::wstring ext = temp.substr(stem.size());
    const std::wstring folder = temp.substr(0, cut + 1), name = stem.substr(cut + 1) + L"-";
    WIN32_FIND_DATAW found{};
    const HANDLE find = FindFirstFileW(LongPath(stem + L"-*" + ext).c_str(), &found);
    if (find == INVALID_HANDLE_VALUE) return;
    const std::unique_ptr<void, decltype(&FindClose)> closer(find, &FindClose);
    do {
        const std::wstring file = found.cFileName;
        if (file.size() <= name.size() + ext.size() || file.compare(0, name.size(), name) != 0 ||
            file.compare(file.size() - ext.size(), ext.size(), ext) != 0)
            continue;
        const std::wstring number = file.substr(name.size(), file.size() - name.size() - ext.size());
        if (number.find_first_not_of(L"0123456789") == std::wstring::npos) removeOwnFile(LongPath(folder + file));
    } while (FindNextFileW(find, &found));
}

bool hasOutput(const std::wstring& temp) { return fileSizeOf(temp).value_or(0) != 0; }

// True while another process holds the file open: the tool still writing it.
bool isOpenElsewhere(const std::wstring& path) {
    win32::UniqueHandle h(CreateFileW(LongPath(path).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr));
    return !h && GetLastError() == ERROR_SHARING_VIOLATION;
}

ToolOutcome placed(const ToolImage& image, const std::wstring& temp, unsigned long exitStatus) {
    const std::wstring& output = image.args.back();
    const bool ok = image.place ? image.place(temp) : moveFileIntoPlace(temp, output, true) == Placed::Yes;
    return {ok ? ToolResult::Converted : ToolResult::NotPlaced, exitStatus};
}

win32::ProcessOptions toolOptions(const std::wstring& toolFolder, const std::wstring& tempFolder) {
    win32::ProcessOptions options;
    options.hidden = true;
    options.nullStdHandles = true;
    options.environment = toolEnvironment(toolFolder, tempFolder);
    options.currentDirectory = toolFolder;
    return options;
}

// A "-define" stays in force for the rest of a run, whatever brackets it
// stands in: the "+define" of each key in force (set by an image before this
// one and not undone since) that this one does not set itself, so that no
// image's output depends on the images before it. A "+define" of a key not
// in force is an error that ends the run: after this image, the keys in
// force are exactly its own.
std::vector<std::wstring> undoEarlierDefines(std::vector<std::wstring>& defined, const std::vector<std::wstring>& own) {
    std::vector<std::wstring> mine, undo;
    for (size_t i = 0; i + 1 < own.size(); ++i)
        if (own[i] == L"-define") mine.push_back(own[i + 1].substr(0, own[i + 1].find(L'=')));
    for (const std::wstring& key : defined)
        if (std::find(mine.begin(), mine.end(), key) == mine.end()) undo.insert(undo.end(), {L"+define", key});
    defined = std::move(mine);
    return undo;
}

}  // namespace

size_t groupedCommandLength(const ToolPlace& tool, const std::vector<std::wstring>& args) {
    // Each argument quoted with a blank between, the output replaced by a
    // temporary name of at most 40 characters in the tool's folder, and the
    // brackets and write around it, and "+define jpeg:size" undoing the hint
    // of an image before it.
    size_t n = 64 + 20 + tool.exe.size();
    for (size_t i = 0; i + 1 < args.size(); ++i) n += win32::QuoteArgument(args[i]).size() + 1;
    return n;
}

ToolLimits toolBudget(const ToolPlace& tool) {
    // The ceilings of the tool's policy.
    constexpr std::uint64_t kGiB = 1ull << 30;
    constexpr std::uint64_t kMemoryCeiling = 4 * kGiB, kDiskCeiling = 8 * kGiB;
    ToolLimits budget{kMemoryCeiling, kDiskCeiling};
    MEMORYSTATUSEX memory{};
    memory.dwLength = sizeof memory;
    if (GlobalMemoryStatusEx(&memory)) budget.memory = std::min(budget.memory, memory.ullAvailPhys / 2);
    ULARGE_INTEGER free{};
    if (GetDiskFreeSpaceExW(LongPath(tool.Folder()).c_str(), &free, nullptr, nullptr))
        budget.disk = std::min(budget.disk, free.QuadPart / 2);
    // Never none at all: a limit of 0 would stand for the whole.
    budget.memory = std::max<std::uint64_t>(budget.memory, 1);
    budget.disk = std::max<std::uint64_t>(budget.disk, 1);
    return budget;
}

std::uint64_t toolBytesNeeded(double decodedPixels, double outputPixels) {
    constexpr double kBytesPerPixel = 4 * sizeof(float);
    constexpr double kTool = 64.0 * (1 << 20);
    return static_cast<std::uint64_t>((2 * decodedPixels + outputPixels) * kBytesPerPixel + kTool);
}

ToolOutcome runImageTool(const ToolPlace& tool, std::vector<std::wstring> args, const OutputPlacer& place,
                         HANDLE cancel, ToolLimits limits) {
    std::vector<ToolImage> one;
    one.push_back({std::move(args), place});
    return runImageToolGroup(tool, std::move(one), cancel, {}, limits).front();
}

std::vector<ToolOutcome> runImageToolGroup(const ToolPlace& tool, std::vector<ToolImage> images, HANDLE cancel,
                                           const WrittenReport& written, ToolLimits limits) {
    const size_t n = images.size();
    if (n == 0) return {};
    for (const ToolImage& image : images)
        if (image.args.empty() || tool.empty()) return std::vector<ToolOutcome>(n, {ToolResult::NotStarted});
    // The tool reads a policy from its current folder too: run it in its own
    // folder, and only when the policy there is ours.
    if (!magickPolicyIsOwn(magickPolicyPath(tool))) return std::vector<ToolOutcome>(n, {ToolResult::NotConfined});
    const std::wstring toolFolder = tool.Folder();

    // Every image but the last in brackets, written and let go; the last one
    // as a run of its own ends, so that one image gives exactly its own
    // command.
    // The tool reads "%d" and the like in an output name as escapes, and
    // has no escape for "%" itself: output names are taken literally, so
    // that a "%" in the tool's folder stays one.
    std::vector<std::wstring> temps, args{L"-define", L"filename:literal=true"}, defined;
    // Within its share of memory and disk, whatever the file claims: beyond
    // them the tool fails instead of filling the disk.
    if (limits.memory == 0 || limits.disk == 0) {
        const ToolLimits whole = toolBudget(tool);
        if (limits.memory == 0) limits.memory = whole.memory;
        if (limits.disk == 0) limits.disk = whole.disk;
    }
    args.insert(args.end(), {L"-limit", L"memory", std::to_wstring(limits.memory), L"-limit", L"disk",
                             std::to_wstring(limits.disk)});
    for (size_t i = 0; i < n; ++i) {
        const std::vector<std::wstring>& own = images[i].args;
        temps.push_back(tempOutputFor(toolFolder, own.back()));
        const std::wstring& written = temps.back();
        const std::vector<std::wstring> undo = undoEarlierDefines(defined, own);
        if (i + 1 < n) {
            args.emplace_back(L"(");
            args.insert(args.end(), undo.begin(), undo.end());
            args.insert(args.end(), own.begin(), own.end() - 1);
            // Every frame goes, not only the last: a source that decodes into
            // several would carry the others into the next image's output.
            args.insert(args.end(), {L"-write", written, L"-delete", L"0--1", L")"});
        } else {
            args.insert(args.end(), undo.begin(), undo.end());
            args.insert(args.end(), own.begin(), own.end() - 1);
            args.push_back(written);
        }
    }

    // At the time limit, the last output started may still be being written.
    std::optional<size_t> lastStarted;
    bool lastStillWritten = false;
    auto lookBeforeEnd = [&] {
        for (size_t i = n; i-- > 0;) {
            if (!fileSizeOf(temps[i])) continue;
            lastStarted = i;
            lastStillWritten = isOpenElsewhere(temps[i]);
            break;
        }
    };
    // The tool writes the outputs in turn: one appearing means the one
    // before it is closed. Each appearing is progress, so a run of many
    // images that hangs at one is ended one limit after the last output.
    win32::ProcessWatch watch;
    size_t appeared = 0;
    if (n > 1) {
        watch.quietLimitMs = timeLimitMs.load();
        watch.progressed = [&] {
            const size_t before = appeared;
            while (appeared < n && GetFileAttributesW(LongPath(temps[appeared]).c_str()) != INVALID_FILE_ATTRIBUTES)
                ++appeared;
            if (appeared == before) return false;
            if (written && appeared > 1) written(appeared - 1);
            return true;
        };
    }
    const unsigned long long limit = std::min<unsigned long long>(
        static_cast<unsigned long long>(timeLimitMs.load()) * n, INFINITE - 1);
    const RunTempFolder tempFolder(toolFolder);
    const win32::ProcessEnd end = win32::RunToEnd(tool.exe, args, toolOptions(toolFolder, tempFolder.Path()),
                                                  static_cast<unsigned long>(limit), cancel, lookBeforeEnd, watch);

    std::vector<ToolOutcome> outcomes(n);
    using How = win32::ProcessEnd::How;
    switch (end.how) {
    case How::NotStarted:
        outcomes.assign(n, {ToolResult::NotStarted});
        break;
    case How::Cancelled:
        outcomes.assign(n, {ToolResult::Cancelled});
        break;
    case How::Exited:
        if (end.exitCode == 0) {
            for (size_t i = 0; i < n; ++i)
                outcomes[i] = hasOutput(temps[i]) ? placed(images[i], temps[i], 0) : ToolOutcome{ToolResult::NoOutput};
            break;
        }
        if (n == 1) {
            outcomes[0] = {ToolResult::ExitStatus, end.exitCode};
            break;
        }
        {
            // The last output there may be whole or cut short by a failed
            // write, and the image after it is the one the tool stopped at:
            // a run of their own tells each one's fate exactly.
            size_t last = n;
            for (size_t i = n; i-- > 0;)
                if (hasOutput(temps[i])) {
                    last = i;
                    break;
                }
            const size_t done = last == n ? 0 : last;
            const size_t aloneUpTo = last == n ? 0 : last + 1;
            for (size_t i = 0; i < done; ++i) outcomes[i] = placed(images[i], temps[i], 0);
            for (size_t i = done; i < n; ++i)
                outcomes[i] = {i <= aloneUpTo ? ToolResult::RunAlone : ToolResult::NotReached, end.exitCode};
        }
        break;
    case How::TimedOut: {
        // The image in progress fails; the ones before it count; the rest
        // go to other runs.
        // A run of one image fails whatever it left, as it always has.
        const size_t inProgress = !lastStarted || n == 1 ? 0 : lastStillWritten ? *lastStarted : *lastStarted + 1;
        for (size_t i = 0; i < inProgress && i < n; ++i) outcomes[i] = placed(images[i], temps[i], 0);
        if (inProgress < n) outcomes[inProgress] = {ToolResult::TimeLimit};
        for (size_t i = inProgress + 1; i < n; ++i) outcomes[i] = {ToolResult::NotReached};
        break;
    }
    }
    // Whatever is left is a partial or unwanted file of a failed run, and
    // the frames the tool wrote one by one for a source of several.
    for (size_t i = 0; i < n; ++i) {
        if (!outcomes[i].ok()) removeOwnFile(LongPath(temps[i]));
        removeFrameFiles(temps[i]);
    }
    return outcomes;
}

ToolError qualityConvertImage(const ToolPlace& tool, const std::wstring& src, const std::wstring& dst, int quality,
                              int rotate) {
    return runOrFail(tool, qualityConvertArgs(src, dst, quality, rotate));
}

ToolError widthConvertImage(const ToolPlace& tool, const std::wstring& src, const std::wstring& dst, int width,
                            int quality, int rotate) {
    return runOrFail(tool, widthConvertArgs(src, dst, width, quality, rotate));
}

ToolError heightConvertImage(const ToolPlace& tool, const std::wstring& src, const std::wstring& dst, int height,
                             int quality, int rotate) {
    return runOrFail(tool, heightConvertArgs(src, dst, height, quality, rotate));
}
