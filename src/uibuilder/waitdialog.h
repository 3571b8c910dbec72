#pragma once
// The wait dialog: long work runs on a thread of its own behind a modal
// dialog that the user cannot close, and the caller goes on when it is done.

#include <functional>
#include <stop_token>
#include <string>

#include "uibuilder/kelvraui.h"

struct WaitDialog {
    std::wstring title;
    int width = 300, height = 150;  // the builder's size units
    // Appends the dialog's widgets; runs on the window thread before it shows.
    std::function<void(KelvraUI& dialog)> build;
    // The work, on a thread of its own started once the dialog has opened;
    // the dialog closes when it returns. It may hand closures to the window
    // thread through the dialog's Sync. The stop is requested when the
    // dialog ended some other way.
    std::function<void(KelvraUI& dialog, std::stop_token stop)> work;
};

// Runs the dialog modally, owned by owner (disabled meanwhile), and returns
// once it has closed and the work's thread has ended.
void RunWaitDialog(MainWindow* owner, const WaitDialog& wait);
