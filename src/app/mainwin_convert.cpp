// The conversion start: the options read from the controls, the checks, the
// job folder and the progress dialog whose start launches the batch job.

#include <malloc.h>

#include <thread>

#include "app/mainwin.h"
#include "convert/convjob.h"
#include "convert/convstart.h"
#include "toolkit/base/error.h"

namespace {

// Hands freed memory back to the system on every way out of the start.
struct ReturnFreedMemory {
    ~ReturnFreedMemory() {
        _heapmin();
        HeapCompact(GetProcessHeap(), 0);
    }
};

void show(const StartMessage& m, MainWindow* main) { MsgBox(m.text, m.ownedByMain ? main : nullptr); }

}  // namespace

void mainWin::OnStartConvert() { convProc(); }

void mainWin::convProc() {
    ReturnFreedMemory returnFreedMemory;
    MainWindow* main = wm->Window();

    ConvOptions o;
    o.hasRandName = hasRandCheck->Checked();
    o.hasDate = hasDateCheck->Checked();
    o.hasCount = hasCountCheck->Checked();
    o.threadText = threadCntSelect->Text();
    o.formatText = convFormatSelect->Text();
    o.workType = checkedWorkType(noneRadio).value_or(L"none");
    o.width = widthEdit->Value();
    o.height = heightEdit->Value();
    o.workName = workNameEdit->Text();
    o.qualityText = qualitySelect->Text();
    o.targetText = targetPath->Text();
    if (std::optional<StartMessage> problem = checkConvStart(o)) {
        show(*problem, main);
        return;
    }
    const std::wstring jobFolder = jobFolderOf(o);
    ConvSettings settings = convSettingsFrom(o, srcCbModel.get());
    // Files of the user's own at the outputs' names are never replaced
    // without their word; asked before anything is created.
    if (const auto inTheWay = outputsInTheWay(settings); !inTheWay.empty()) {
        switch (AskBox(inTheWayQuestion(inTheWay, jobFolder), main)) {
            case Answer::Yes: settings.replaceExisting = true; break;
            case Answer::No: settings.replaceExisting = false; break;
            case Answer::Cancel: return;
        }
    }
    if (std::optional<StartMessage> problem = prepareJobFolder(jobFolder)) {
        show(*problem, main);
        return;
    }

    auto dlg = NewDialog(main, L"변환중...", 300, 150, std::nullopt);
    dlg->Label(L"이미지 변환중입니다..");
    ProgressBar* progress = dlg->ProgressBar(1, srcCbModel->RowCount(), 1);

    std::jthread job;
    dlg->startingFunc = [&] {
        // The job reports completion on every way out; should the report
        // itself fail, the dialog could never end, so the program ends with
        // its message instead.
        job = std::jthread(threadEntry([&settings, dlg, progress] {
            runConvJob(
                settings,
                [dlg, progress](int position) {
                    dlg->Sync([d = dlg->dialog, progress, position] {
                        if (!d->IsDisposed()) SendMessageW(progress->Handle(), PBM_SETPOS, position, 0);
                    });
                },
                [dlg] { dlg->CloseDLG(0); });
        }));
    };
    dlg->IsIgnoreClose = true;
    dlg->StartForegroundDLG();
    if (job.joinable()) job.join();

    // Told after the dialog has gone, so a failure never looks like success.
    if (std::optional<std::wstring> summary = failureSummary(settings.results->Items())) MsgBox(*summary, main);
}
