#include <windows.h>

#include "app/startup.h"
#include "toolkit/base/error.h"

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // A programming-error stop outside any window procedure ends the process
    // with its message, like one caught at the window-procedure boundary.
    try {
        return runTiRVO();
    } catch (const Stop& s) {
        endProcessWithStop(s.Message());
    }
}
