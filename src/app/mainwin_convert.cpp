// The conversion start: the options read from the controls, the checks, the
// job folder and the progress dialog whose start launches the batch job.

#include <malloc.h>

#include <memory>
#include <thread>

#include "app/convtexts.h"
#include "app/mainwin.h"
#include "convert/convjob.h"
#include "convert/convstart.h"
#include "convert/outputargs.h"
#include "base/error.h"
#include "uibuilder/waitdialog.h"

namespace {

// Hands freed memory back to the system on every way out of the start: a job
// frees its list copies, names and results all at once when it ends, and the
// window then sits idle, often for long, holding those pages otherwise.
struct ReturnFreedMemory {
    ~ReturnFreedMemory() {
        _heapmin();
        HeapCompact(GetProcessHeap(), 0);
    }
};

void show(const StartProblem& problem, MainWindow* main) {
    const StartMessage m = startMessage(problem);
    MsgBox(m.text, m.ownedByMain ? main : nullptr);
}

}  // namespace

ConvOptions MainWin::readOptions() {
    ConvOptions o;
    o.nameFrom = nameFromOf(ui_.nameFromSelect);
    o.keepFolders = ui_.keepFoldersCheck->Checked();
    o.keepDates = ui_.keepDatesCheck->Checked();
    o.sourceText = ui_.sourceFolder->Text();
    o.hasRandName = ui_.randomCheck->Checked();
    o.hasDate = ui_.dateCheck->Checked();
    o.hasCount = ui_.countCheck->Checked();
    o.threadText = ui_.threadsSelect->Text();
    o.formatText = ui_.formatSelect->Text();
    o.workType = checkedResizeMode(ui_.keepSizeRadio);
    o.width = ui_.widthEdit->Value();
    o.height = ui_.heightEdit->Value();
    o.workName = ui_.workNameEdit->Text();
    o.qualityText = ui_.qualitySelect->Text();
    o.maxKB = ui_.maxKBEdit->Value();
    o.targetText = ui_.targetFolder->Text();
    o.outputs = {.noEnlarge = ui_.noEnlargeCheck->Checked(), .stripMetadata = ui_.stripMetadataCheck->Checked()};
    return o;
}

std::optional<OutputShape> MainWin::previewedShape() {
    OutputShape shape = convSettingsFrom(readOptions(), {}).Shape();
    if (sizeLimitBytes(shape) == 0) return std::nullopt;
    // A size the start would refuse: the source's own, until there is one.
    if ((shape.mode == ResizeMode::Width && shape.width < 1) || (shape.mode == ResizeMode::Height && shape.height < 1))
        shape.mode = ResizeMode::None;
    return shape;
}

void MainWin::OnStartConvert() {
    ReturnFreedMemory returnFreedMemory;
    const ConvOptions o = readOptions();
    if (!canStart(o)) return;
    // What the job was started with is what the next start offers.
    keepSettings();
    const std::wstring jobFolder = jobFolderOf(o);
    ConvSettings settings = convSettingsFrom(o, sourceList_->items);
    settings.tool = tool_;
    // Shared with the progress reports, which may run after this returns.
    const std::shared_ptr<TaskbarProgress> bar = taskbar(builder_->Window()->Handle());
    struct ClearBar {
        TaskbarProgress& bar;
        ~ClearBar() { bar.Clear(); }
    } clearBar{*bar};
    if (!askAboutFilesInTheWay(settings, jobFolder, *bar)) return;
    if (std::optional<StartProblem> problem = prepareJobFolder(jobFolder)) {
        show(*problem, builder_->Window());
        return;
    }
    const ConvRun job = runJob(settings, bar);
    reportJob(*job.results, jobFolder);
}

bool MainWin::canStart(const ConvOptions& o) {
    MainWindow* main = builder_->Window();
    if (std::optional<StartProblem> problem = checkConvStart(o)) {
        show(*problem, main);
        return false;
    }
    // Asked with a bound first, so that a share whose server is away stops
    // the start with a word instead of holding the window for its time-out.
    if (!folderThere(o.targetText).has_value()) {
        MsgBox(L"저장경로가 응답하지 않습니다. 연결을 확인한 뒤 다시 시작하세요.\n" + o.targetText, main);
        return false;
    }
    return true;
}

bool MainWin::askAboutFilesInTheWay(ConvSettings& settings, const std::wstring& jobFolder, TaskbarProgress& bar) {
    // Files of the user's own at the outputs' names are never replaced
    // without their word; asked before anything is created.
    const auto inTheWay = outputsInTheWay(settings);
    if (inTheWay.empty()) return true;
    bar.Pause();
    switch (AskBox(inTheWayQuestion(inTheWay, jobFolder), builder_->Window())) {
        case Answer::Yes: settings.replaceExisting = true; return true;
        case Answer::No: settings.replaceExisting = false; return true;
        case Answer::Cancel: return false;
    }
    return false;
}

ConvRun MainWin::runJob(const ConvSettings& settings, const std::shared_ptr<TaskbarProgress>& bar) {
    MainWindow* main = builder_->Window();
    ConvRun job;
    const int total = static_cast<int>(settings.items.size());
    // The count, the image and 취소 below the bar, which counts images done.
    ::Label* current = nullptr;
    ::Label* count = nullptr;
    ProgressBar* progress = nullptr;
    ::PushButton* cancel = nullptr;
    auto build = [&](KelvraUI& dlg) {
        dlg.Label(L"이미지 변환중입니다..");
        progress = dlg.ProgressBar(0, total, 0);
        count = dlg.Label(progressCountText(0, total));
        current = dlg.Label(L"");
        // Stops the job: no run starts any more, the runs at work end and
        // their temporary outputs go; what is placed stays.
        cancel = dlg.PushButton(L"취소", [&job, &cancel, &current] {
            job.cancel->Set();
            cancel->SetEnabled(false);
            logFailure(current->SetText(L"취소하는 중..."), L"showing that the job is stopping");
        });
        // Esc presses it; the close box stays refused.
        logFailure(dlg.Dlg()->SetCancelButton(cancel), L"making the stop button the cancel button");
    };
    auto work = [&](KelvraUI& dlg, std::stop_token stop) {
        // The dialog ended some other way: the same stop as 취소.
        const std::stop_callback stopJob(stop, [cancel = job.cancel] { cancel->Set(); });
        auto shown = dlg.dialog;
        job.nowConverting = [&dlg, shown, current, stop = job.cancel](const std::wstring& source) {
            const std::wstring name = source.substr(source.find_last_of(L'\\') + 1);
            dlg.Sync([shown, current, name, stop] {
                if (!shown->IsDisposed() && !stop->IsSet())
                    logFailure(current->SetText(name), L"showing the file being converted");
            });
        };
        job.progress = [&dlg, shown, progress, count, bar, results = job.results,
                        red = std::make_shared<bool>(false)](int done, int total) {
            dlg.Sync([shown, progress, count, done, total, bar, results, red] {
                if (shown->IsDisposed()) return;
                progress->SetValue(done);
                logFailure(count->SetText(progressCountText(done, total)), L"showing the conversion count");
                if (!*red && results->AnyFailed()) {
                    *red = true;
                    bar->Failed();
                }
                bar->Show(done, total);
            });
        };
        runConvJob(settings, job);
    };
    // Taller than the bare bar needs, for the lines below it.
    RunWaitDialog(main, {.title = L"변환중...", .width = 300, .height = 190, .build = build, .work = work});

    return job;
}

void MainWin::reportJob(const ConvResults& results, const std::wstring& jobFolder) {
    // Told after the dialog has gone, so that the end is never taken for the
    // job still at work.
    if (AskYesNo(jobSummary(results.Items(), jobFolder) + L"\n\n작업 폴더를 열까요?", builder_->Window()))
        openFolder(jobFolder);
}
