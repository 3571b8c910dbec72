// Times one batch job over every image of a folder.
// Usage: convjob_bench SOURCE_DIR TARGET_DIR LIMIT [TOOL_DIR]
// Prints the wall time in seconds. The tool is extracted into TOOL_DIR (or
// the usual work folder) first, so that its writing is not timed.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/extract.h"
#include "app/workpaths.h"
#include "base/paths.h"
#include "convert/convjob.h"
#include "srclist/srclistmodel.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 4) {
        std::fputs("usage: convjob_bench SOURCE_DIR TARGET_DIR LIMIT [TOOL_DIR]\n", stderr);
        return 2;
    }
    initProcessPath();
    if (argc > 4) {
        workTempDir = argv[4];
        magickPath = JoinPath({workTempDir, L"magick_x64.exe"});
        makeDirAll(workTempDir);
    }
    extractMagick();

    SrcListModel model;
    for (const auto& e : std::filesystem::directory_iterator(argv[1])) {
        if (!e.is_regular_file()) continue;
        SrcListItem item;
        item.Path = e.path().parent_path().wstring() + L"\\";
        item.Filename = e.path().filename().wstring();
        model.items.push_back(item);
    }

    ConvSettings settings;
    settings.srcList = &model;
    settings.targetPath = argv[2];
    settings.workName = L"bench";
    settings.hasCount = true;
    settings.convExt = L".jpg";
    settings.workType = L"width";
    settings.convWidth = 800;
    settings.convQuality = 75;
    settings.threadLimitCnt = std::stoi(argv[3]);
    makeDirAll(settings.targetPath);

    const auto start = std::chrono::steady_clock::now();
    runConvJob(settings, {}, {});
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::printf("%.3f\n", took.count());
    return 0;
}
