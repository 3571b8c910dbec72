#include "app/startup.h"

#include <windows.h>
#include <shellapi.h>

#include "app/assets.h"
#include "app/extract.h"
#include "app/mainwin.h"
#include "app/resources.h"
#include "app/workpaths.h"
#include "base/error.h"
#include "base/paths.h"
#include "preview/previewmgr.h"
#include "toolkit/core/window.h"
#include "webopen/webopen.h"
#include "win32/process.h"

std::vector<std::wstring> startPathsOf(const std::wstring& commandLine) {
    int count = 0;
    std::unique_ptr<LPWSTR, decltype(&LocalFree)> args(CommandLineToArgvW(commandLine.c_str(), &count), &LocalFree);
    std::vector<std::wstring> paths;
    for (int i = 1; args && i < count; ++i) {
        // The tool runs in a folder of its own, so a relative path would name
        // nothing there: taken against the folder the program was started in.
        const std::wstring path = fullPathOf(args.get()[i]);
        if (!path.empty()) paths.push_back(path);
    }
    return paths;
}

void introduceProgram() {
    setStopReport({.programName = L"TiRVO", .showBox = win32::EnvironmentValue(L"TIRVO_NO_STOP_BOX") != L"1"});
    setProgramIcon(IDI_TIRVO);
}

int runTiRVO() {
    // Worker threads are bounded by the job's own limit; the count fixes the
    // choices offered for it.
    win32::LogicalProcessorCount();
    const WorkPaths paths = initWorkPaths();
    extractMagick(paths.tool);
    // Previews of a run that was killed or crashed; nothing else removes them.
    removeStalePreviewFiles(paths.workFolder, std::chrono::hours(1));

    const auto icon = iconData();
    LoadBuilderIcon(std::string(reinterpret_cast<const char*>(icon.data()), icon.size()), L"tirvo.ico");

    auto w = std::make_unique<MainWin>(paths);
    w->startPaths = startPathsOf(GetCommandLineW());
    if (!paths.settingsFolder.empty()) w->settingsFile = JoinPath({paths.settingsFolder, L"settings.txt"});
    w->Start();

    // Previews go before the home-page check.
    w->Previews().Clear();
    // Tests and scripted runs switch the exit-time page off.
    if (win32::EnvironmentValue(L"TIRVO_NO_WEB") != L"1") intervalOpenWeb(L"tirvo_", 3600, kHomePageUrl);
    return 0;
}
