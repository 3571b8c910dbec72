#include "convert/convjob.h"

#include <mutex>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "convert/completiongroup.h"
#include "convert/imagetool.h"
#include "convert/naming.h"
#include "toolkit/base/error.h"

namespace {

ItemReason reasonOf(const ToolOutcome& outcome) {
    switch (outcome.result) {
        case ToolResult::Converted: return ItemReason::Converted;
        case ToolResult::NotConfined: return ItemReason::NotConfined;
        case ToolResult::NotStarted: return ItemReason::ToolNotStarted;
        case ToolResult::ExitStatus: return ItemReason::ExitStatus;
        case ToolResult::TimeLimit: return ItemReason::TimeLimit;
        case ToolResult::NoOutput: return ItemReason::NoOutput;
        case ToolResult::NotPlaced: return ItemReason::NotPlaced;
    }
    return ItemReason::NotRun;
}

// Waits for the started workers and reaps their threads.
void drain(CompletionGroup& group, std::vector<std::jthread>& workers) {
    group.Wait();
    workers.clear();
}

// The job's names, shared with the workers, which ask for another when a
// file took an output's place after its name was given.
struct SharedNames {
    explicit SharedNames(bool filesOnDiskAreTaken) : names(filesOnDiskAreTaken) {}
    std::mutex mutex;
    OutputNames names;
};

// Puts a finished output at the item's name; a file found there since the
// name was given is replaced only when the user said so, otherwise the output
// takes the next free number.
bool placeOutput(const ConvSettings& settings, SharedNames& shared, size_t index, std::wstring out,
                 const std::wstring& temp) {
    // Bounded: each turn gives a name not seen before.
    for (int turn = 0; turn < 1000; ++turn) {
        switch (moveFileIntoPlace(temp, out, settings.replaceExisting)) {
            case Placed::Yes: settings.results->SetOutput(index, out); return true;
            case Placed::Failed: return false;
            case Placed::TargetExists: break;
        }
        std::lock_guard lock(shared.mutex);
        out = shared.names.GiveAgain(out);
        if (out.empty()) return false;
    }
    return false;
}

// Starts a counted worker for one item on a thread of its own; when no thread
// can be had, converts the item on the job's thread instead of losing it. The
// counters are raised first, and the worker always lowers them again.
void startCounted(const ConvSettings& settings, const WorkerStarter& startWorker, CompletionGroup& group,
                  SharedNames& names, std::vector<std::jthread>& workers, const std::wstring& src,
                  const std::wstring& out, const SrcListItem& item, size_t index) {
    const OutputPlacer place = [&settings, &names, index, out](const std::wstring& temp) {
        return placeOutput(settings, names, index, out, temp);
    };
    settings.currThreadCnt->fetch_add(1);
    group.Add(1);
    try {
        // Room first, so that a started thread is never lost to a failed insertion.
        workers.reserve(workers.size() + 1);
        std::jthread worker = startWorker([&settings, &group, src, out, item, index, place] {
            convWorker(settings, settings.workType, src, out, settings.convQuality, item, index, group, place);
        });
        if (worker.joinable()) {
            workers.push_back(std::move(worker));
            return;
        }
    } catch (...) {
        // No thread, or no memory to start one: the item still gets its run.
    }
    convWorker(settings, settings.workType, src, out, settings.convQuality, item, index, group, place);
}

void runItems(const ConvSettings& settings, const std::function<void(int)>& progress, const WorkerStarter& startWorker,
              CompletionGroup& group, SharedNames& shared, std::vector<std::jthread>& workers) {
    if (!settings.srcList) return;
    const auto& items = settings.srcList->items;

    std::vector<ItemResult> pending(items.size());
    for (size_t i = 0; i < items.size(); ++i) pending[i].source = items[i].FullPath();
    settings.results->Start(std::move(pending));

    {
        std::lock_guard lock(shared.mutex);
        for (const auto& item : items) shared.names.AddSource(item.FullPath());
    }

    int workCount = 1;
    for (size_t i = 0; i < items.size(); ++i) {
        SrcListItem item = items[i];
        std::wstring out;
        {
            std::lock_guard lock(shared.mutex);
            out = composeOutputPath(settings, item.Prefix, workCount, shared.names);
        }
        const std::wstring src = item.FullPath();
        ++workCount;
        if (progress) progress(workCount);

        // A name Windows cannot hold as written would put the file elsewhere.
        if (out.empty()) {
            settings.results->Finish(i, ItemReason::BadName);
            continue;
        }
        settings.results->SetOutput(i, out);
        if (!item.Prefix.empty()) {
            const std::wstring folder = JoinPath({settings.targetPath, item.Prefix});
            if (!isExistFolder(folder)) makeDirAll(folder);
        }

        startCounted(settings, startWorker, group, shared, workers, src, out, item, i);
        if (settings.currThreadCnt->load() >= settings.threadLimitCnt) drain(group, workers);
    }
}

}  // namespace

void convWorker(const ConvSettings& settings, const std::wstring& workType, const std::wstring& src,
                const std::wstring& out, int quality, const SrcListItem& item, size_t index, CompletionGroup& group,
                const OutputPlacer& place) {
    struct MarkDone {
        const ConvSettings& settings;
        CompletionGroup& group;
        ~MarkDone() {
            settings.currThreadCnt->fetch_sub(1);
            group.Done();
        }
    } markDone{settings, group};

    // A failed image is recorded and the job goes on.
    try {
        std::vector<std::wstring> args;
        if (workType == L"none") {
            args = qualityConvertArgs(src, out, quality, item.Rotate);
        } else if (workType == L"width") {
            args = widthConvertArgs(src, out, settings.convWidth, quality, item.Rotate);
        } else if (workType == L"height") {
            args = heightConvertArgs(src, out, settings.convHeight, quality, item.Rotate);
        } else {
            return;
        }
        const ToolOutcome outcome = runImageTool(std::move(args), place);
        settings.results->Finish(index, reasonOf(outcome), outcome.exitStatus);
    } catch (...) {
        // Out of memory: the item stays not run.
    }
}

void runConvJob(const ConvSettings& settings, const std::function<void(int)>& progress,
                const std::function<void()>& completed) {
    runConvJob(settings, progress, completed,
               [](std::function<void()> work) { return std::jthread(threadEntry(std::move(work))); });
}

void runConvJob(const ConvSettings& settings, const std::function<void(int)>& progress,
                const std::function<void()>& completed, const WorkerStarter& startWorker) {
    CompletionGroup group;
    // Outlives the workers, which may ask it for names until they are drained.
    SharedNames names(!settings.replaceExisting);
    std::vector<std::jthread> workers;
    try {
        runItems(settings, progress, startWorker, group, names, workers);
    } catch (...) {
        // Out of memory or a failing report: the job ends here, and the items
        // it did not reach stay not run.
    }
    // Every started worker is counted, so this wait ends.
    drain(group, workers);
    if (completed) completed();
}
