// Times one batch job over every image of a folder, or the ideal it is
// measured against.
// Usage: convjob_bench SOURCE_DIR TARGET_DIR LIMIT TOOL_DIR WIDTH
//        convjob_bench --ideal|--plain-ideal SOURCE_DIR TARGET_DIR RUNS TOOL_DIR WIDTH
// Prints the wall time in seconds; exits with 1 when an image failed. The
// job converts to JPG at width WIDTH and quality 75, as the window's defaults
// with a width do. The ideal: RUNS tool runs at once, each converting its
// share of the images (in list order) with the job's own arguments (--ideal:
// a JPEG decoded at the size the output needs) or with every source decoded
// whole, as the tool does by itself (--plain-ideal), in as few runs one after
// another as the command line allows; the output of the image at place i in
// the list is idealI.jpg. The tool is extracted into TOOL_DIR first, untimed;
// with TIRVO_BENCH_TOOL set, that tool is copied there instead.
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/extract.h"
#include "app/startup.h"
#include "app/workpaths.h"
#include "base/paths.h"
#include "convert/convjob.h"
#include "base/files.h"
#include "convert/imagetool.h"
#include "convert/toolpolicy.h"
#include "win32/process.h"
#include "srclist/srclistmodel.h"

namespace {

std::vector<std::filesystem::path> sourcesIn(const std::wstring& folder) {
    std::vector<std::filesystem::path> out;
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.is_regular_file()) out.push_back(e.path());
    std::sort(out.begin(), out.end());
    return out;
}

std::vector<std::wstring> jobArgs(const std::filesystem::path& src, const std::wstring& out, int width, bool plain) {
    if (plain) return widthConvertArgs(src.wstring(), out, width, 75, 0, std::nullopt);
    return widthConvertArgs(src.wstring(), out, width, 75, 0);
}

int ideal(const ToolPlace& tool, const std::wstring& sourceDir, const std::wstring& targetDir, int runs, int width,
          bool plain) {
    const auto sources = sourcesIn(sourceDir);
    makeDirAll(targetDir);
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::jthread> threads;
    std::atomic<int> failed = 0;
    const size_t share = (sources.size() + runs - 1) / runs;
    for (size_t from = 0; from < sources.size(); from += share) {
        threads.emplace_back([&, from] {
            std::vector<ToolImage> images;
            size_t length = 0;
            const auto runGroup = [&] {
                for (const ToolOutcome& o : runImageToolGroup(tool, std::move(images))) {
                    failed += !o.ok();
                    if (!o.ok())
                        std::fprintf(stderr, "an image failed: result %d, status %lu\n", static_cast<int>(o.result),
                                     o.exitStatus);
                }
                images.clear();
            };
            for (size_t i = from; i < std::min(sources.size(), from + share); ++i) {
                const wchar_t* name = L"ideal";
                auto args =
                    jobArgs(sources[i], JoinPath({targetDir, name + std::to_wstring(i) + L".jpg"}), width, plain);
                const size_t more = groupedCommandLength(tool, args);
                if (!images.empty() && length + more > kCommandLineRoom) {
                    runGroup();
                    length = 0;
                }
                images.push_back({std::move(args), {}});
                length += more;
            }
            if (!images.empty()) runGroup();
        });
    }
    threads.clear();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    // A failed image ends its run early: its time is not the ideal's.
    return failed == 0 ? 0 : 1;
}

int job(const ToolPlace& tool, const std::wstring& sourceDir, const std::wstring& targetDir, int limit, int width) {
    ConvSettings settings;
    settings.tool = tool;
    for (const auto& path : sourcesIn(sourceDir)) {
        SrcListItem item;
        item.Path = path.parent_path().wstring() + L"\\";
        item.Filename = path.filename().wstring();
        settings.items.push_back(item);
    }
    settings.targetPath = targetDir;
    settings.workName = L"bench";
    settings.hasCount = true;
    settings.convExt = OutputFormat::Jpg;
    settings.workType = ResizeMode::Width;
    settings.convWidth = width;
    settings.convQuality = 75;
    settings.threadLimitCnt = limit;
    makeDirAll(settings.targetPath);

    const auto start = std::chrono::steady_clock::now();
    const ConvRun job;
    runConvJob(settings, job);
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    for (const ItemResult& r : job.results->Items())
        if (!r.ok()) return 1;
    return 0;
}

// The carried tool, or the one TIRVO_BENCH_TOOL names (another build to
// compare against), with the program's policy beside it.
ToolPlace useToolIn(const std::wstring& folder) {
    initWorkPaths();
    const ToolPlace tool{JoinPath({folder, L"magick_x64.exe"})};
    makeDirAll(folder);
    const std::wstring other = win32::EnvironmentValue(L"TIRVO_BENCH_TOOL");
    if (other.empty()) {
        extractMagick(tool);
        return tool;
    }
    // A run that fails then fails the benchmark, which names the image.
    if (!CopyFileW(other.c_str(), tool.exe.c_str(), FALSE) ||
        !writeFileAtomically(magickPolicyPath(tool), magickPolicyBytes()))
        std::fputs("the other tool cannot be put in place\n", stderr);
    return tool;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    introduceProgram();
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (argc == 7 && (mode == L"--ideal" || mode == L"--plain-ideal")) {
        return ideal(useToolIn(argv[5]), argv[2], argv[3], std::stoi(argv[4]), std::stoi(argv[6]),
                     mode == L"--plain-ideal");
    }
    if (argc != 6) {
        std::fputs("usage: convjob_bench SOURCE_DIR TARGET_DIR LIMIT TOOL_DIR WIDTH\n"
                    "       convjob_bench --ideal|--plain-ideal SOURCE_DIR TARGET_DIR RUNS TOOL_DIR WIDTH\n",
                    stderr);
        return 2;
    }
    return job(useToolIn(argv[4]), argv[1], argv[2], std::stoi(argv[3]), std::stoi(argv[5]));
}
