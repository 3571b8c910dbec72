#include <windows.h>

#include "app/startup.h"
#include "base/error.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // The program's outermost boundary: whatever escapes ends it with its
    // message, like an exception caught at the window procedure.
    return guarded([] {
        introduceProgram();
        return runTiRVO();
    });
}
