// Times one batch job over every image of a folder.
// Usage: convjob_bench SOURCE_DIR TARGET_DIR LIMIT [TOOL_DIR]
// Prints the wall time in seconds. The tool is extracted into TOOL_DIR (or
// the usual work folder) first, so that its writing is not timed.
// With --cpu first: runs the tool on each image, one at a time, with the
// job's arguments, and prints the sum of the runs' CPU time (user + kernel)
// in seconds, as the system accounts it to the tool's processes.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

#include "app/extract.h"
#include "app/workpaths.h"
#include "base/paths.h"
#include "convert/convjob.h"
#include "convert/imagetool.h"
#include "srclist/srclistmodel.h"
#include "win32/handles.h"
#include "win32/process.h"

namespace {

double seconds(FILETIME t) {
    return static_cast<double>((static_cast<unsigned long long>(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
}

// The tool's CPU seconds over every image of the source folder.
int serialCpu(const std::wstring& sourceDir, const std::wstring& targetDir) {
    makeDirAll(targetDir);
    double total = 0;
    for (const auto& e : std::filesystem::directory_iterator(sourceDir)) {
        if (!e.is_regular_file()) continue;
        const std::wstring out = JoinPath({targetDir, e.path().filename().wstring()});
        std::wstring line = win32::BuildCommandLine(
            magickPath, widthConvertArgs(e.path().wstring(), out, 800, 75, 0));
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        const std::wstring folder = JoinPath({magickPath, L".."});
        if (!CreateProcessW(magickPath.c_str(), line.data(), nullptr, nullptr, FALSE, DETACHED_PROCESS, nullptr,
                            folder.c_str(), &si, &pi))
            return 1;
        win32::UniqueHandle process(pi.hProcess), thread(pi.hThread);
        WaitForSingleObject(process.get(), INFINITE);
        FILETIME created, ended, kernel, user;
        GetProcessTimes(process.get(), &created, &ended, &kernel, &user);
        total += seconds(kernel) + seconds(user);
    }
    std::printf("%.3f\n", total);
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 5 && std::wstring(argv[1]) == L"--cpu") {
        workTempDir = argv[4];
        magickPath = JoinPath({workTempDir, L"magick_x64.exe"});
        makeDirAll(workTempDir);
        extractMagick();
        return serialCpu(argv[2], argv[3]);
    }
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
