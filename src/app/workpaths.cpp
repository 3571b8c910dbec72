#include "app/workpaths.h"

#include "base/paths.h"
#include "base/trace.h"
#include "uibuilder/msgbox.h"
#include "win32/process.h"

void initProcessPath() {
    if (executablePath().empty()) {
        MsgBox(nullptr, L"실행 경로를 찾을 수 없습니다.");
        return;
    }
    userConfigDir = JoinPath({win32::EnvironmentValue(L"AppData"), L"TiRVO"});
    if (!isExistFile(userConfigDir) && !makeDirAll(userConfigDir))
        logLastError(L"creating the settings folder " + userConfigDir);

    workTempDir = JoinPath({userTempDir(), L"tirvo"});
    magickPath = JoinPath({workTempDir, L"magick_x64.exe"});
    if (!isExistFile(workTempDir) && !makeDirAll(workTempDir)) logLastError(L"creating the work folder " + workTempDir);
    setTraceFile(JoinPath({workTempDir, L"tirvo.log"}));
}
