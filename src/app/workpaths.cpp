/*
 * Builds the program's paths and creates the settings and work folders. A folder that cannot be
 * made is logged and its path still returned, so later writes there may fail.
 */
#include "app/workpaths.h"

#include "base/paths.h"
#include "base/trace.h"
#include "uibuilder/msgbox.h"
#include "win32/process.h"

WorkPaths initWorkPaths() {
    if (executablePath().empty()) {
        MsgBox(nullptr, L"실행 경로를 찾을 수 없습니다.");
        return {};
    }
    WorkPaths paths;
    paths.settingsFolder = JoinPath({win32::EnvironmentValue(L"AppData"), L"TiRVO"});
    if (!isExistFile(paths.settingsFolder) && !makeDirAll(paths.settingsFolder))
        logLastError(L"creating the settings folder " + paths.settingsFolder);

    paths.workFolder = JoinPath({userTempDir(), L"tirvo"});
    paths.tool.exe = JoinPath({paths.workFolder, L"magick_x64.exe"});
    if (!isExistFile(paths.workFolder) && !makeDirAll(paths.workFolder))
        logLastError(L"creating the work folder " + paths.workFolder);
    // Comes after the work folder is made, since the log lies in it.
    setTraceFile(JoinPath({paths.workFolder, L"tirvo.log"}));
    return paths;
}
