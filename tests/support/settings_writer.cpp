// Writes two settings files in turn to one path, as fast as it can, until it
// is ended: for the test of a program killed while writing its settings.
#include <windows.h>

#include <cwchar>

#include "app/settings.h"
#include "support/settings_samples.h"

int wmain(int argc, wchar_t** argv) {
    if (argc < 2) return 2;
    // Told once the first write is in place, so the test kills a writer at work.
    const HANDLE ready = argc > 2 ? OpenEventW(EVENT_MODIFY_STATE, FALSE, argv[2]) : nullptr;
    for (unsigned long long i = 0;; ++i) {
        if (!saveSettings(argv[1], testing_support::settingsSample(i % 2))) return 1;
        if (i == 0 && ready) SetEvent(ready);
    }
}
