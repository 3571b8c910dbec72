#include "app/startup.h"

#include <windows.h>

#include "app/extract.h"
#include "app/workpaths.h"
#include "base/paths.h"
#include "preview/previewmgr.h"
#include "webopen/webopen.h"
#include "win32/process.h"

int logicalProcessorCount() {
    static const int count = [] {
        const DWORD n = GetActiveProcessorCount(ALL_PROCESSOR_GROUPS);
        return n > 0 ? static_cast<int>(n) : 1;
    }();
    return count;
}

int runTiRVO() {
    // Worker threads are bounded by the job's own limit; the count fixes the
    // choices offered for it.
    logicalProcessorCount();
    initProcessPath();
    extractMagick();

    // The main window owns the preview cache; until it exists the cache stays
    // empty, and the exit steps run all the same.
    PreviewMgr pm;
    pm.Clear();

    // Tests and scripted runs switch the exit-time page off.
    if (win32::EnvironmentValue(L"TIRVO_NO_WEB") != L"1") intervalOpenWeb(L"tirvo_", 3600, kHomePageUrl);
    return 0;
}
