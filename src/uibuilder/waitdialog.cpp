#include "uibuilder/waitdialog.h"

#include <thread>

#include "base/error.h"

void RunWaitDialog(MainWindow* owner, const WaitDialog& wait) {
    auto dlg = NewDialog(owner, wait.title, wait.width, wait.height, std::nullopt);
    if (wait.build) wait.build(*dlg);
    // Declared after the dialog record, so it is stopped and joined first.
    std::jthread worker;
    dlg->startingFunc = [&worker, &wait, dlg] {
        worker = std::jthread(threadEntry([&wait, dlg](std::stop_token stop) {
            if (wait.work) wait.work(*dlg, stop);
            // Without it the dialog could never end: a failure here ends the
            // program with its message.
            dlg->CloseDLG(0);
        }));
    };
    dlg->IsIgnoreClose = true;
    dlg->StartForegroundDLG();
    // After a normal close the work has returned; after any other end of the
    // dialog it is asked to stop.
    if (worker.joinable()) {
        worker.request_stop();
        worker.join();
    }
}
