#include "convert/convjob.h"

#include <system_error>
#include <thread>
#include <vector>

#include "base/paths.h"
#include "convert/completiongroup.h"
#include "convert/imagetool.h"
#include "convert/naming.h"

namespace {

// Calls the completion report however the job is left.
struct CompletionReport {
    const std::function<void()>& completed;
    ~CompletionReport() {
        if (completed) completed();
    }
};

// Waits for the started workers and reaps their threads.
void drain(CompletionGroup& group, std::vector<std::jthread>& workers) {
    group.Wait();
    workers.clear();
}

}  // namespace

void convWorker(const ConvSettings& settings, const std::wstring& workType, const std::wstring& src,
                const std::wstring& out, int quality, const SrcListItem& item, CompletionGroup& group) {
    struct MarkDone {
        const ConvSettings& settings;
        CompletionGroup& group;
        ~MarkDone() {
            settings.currThreadCnt->fetch_sub(1);
            group.Done();
        }
    } markDone{settings, group};

    // A failed image leaves a gap in the output; the job goes on.
    if (workType == L"none") {
        qualityConvertImage(src, out, quality, item.Rotate);
    } else if (workType == L"width") {
        widthConvertImage(src, out, settings.convWidth, quality, item.Rotate);
    } else if (workType == L"height") {
        heightConvertImage(src, out, settings.convHeight, quality, item.Rotate);
    }
}

void runConvJob(const ConvSettings& settings, const std::function<void(int)>& progress,
                const std::function<void()>& completed) {
    CompletionReport report{completed};
    CompletionGroup group;
    std::vector<std::jthread> workers;
    // Declared after the workers' group so that an early way out still joins them.
    struct JoinAll {
        CompletionGroup& group;
        std::vector<std::jthread>& workers;
        ~JoinAll() { drain(group, workers); }
    } joinAll{group, workers};

    if (!settings.srcList) return;
    const auto& items = settings.srcList->items;

    OutputNames names;
    for (const auto& item : items) names.AddSource(item.FullPath());

    int workCount = 1;
    for (size_t i = 0; i < items.size(); ++i) {
        SrcListItem item = items[i];

        if (!item.Prefix.empty()) {
            const std::wstring folder = JoinPath({settings.targetPath, item.Prefix});
            if (!isExistFile(folder)) makeDirAll(folder);
        }
        const std::wstring out = composeOutputPath(settings, item.Prefix, workCount, names);
        const std::wstring src = item.FullPath();
        ++workCount;
        if (progress) progress(workCount);

        settings.currThreadCnt->fetch_add(1);
        group.Add(1);
        try {
            workers.emplace_back([&settings, &group, src, out, item] {
                convWorker(settings, settings.workType, src, out, settings.convQuality, item, group);
            });
        } catch (const std::system_error&) {
            // No thread to be had: convert this image here rather than lose it.
            convWorker(settings, settings.workType, src, out, settings.convQuality, item, group);
        }

        if (settings.currThreadCnt->load() >= settings.threadLimitCnt) drain(group, workers);
    }
    if (settings.currThreadCnt->load() > 0) drain(group, workers);
}
