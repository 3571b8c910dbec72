// A program that stops at its boundary at once, as TiRVO does on a failure
// it cannot go on from: for the test of what the user then sees.
#include "app/startup.h"
#include "base/error.h"

int wmain() {
    return guarded([]() -> int {
        introduceProgram();
        stop(L"the test asked for a stop");
    });
}
