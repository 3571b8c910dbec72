#pragma once
// The settings of one batch conversion job, filled before the job starts and
// never changed while it runs.

#include <atomic>
#include <functional>
#include <memory>
#include <string>

#include "convert/convresults.h"
#include "convert/imagetool.h"
#include "convert/jobcancel.h"

class SrcListModel;

struct ConvSettings {
    // The source list the job converts, read while the progress dialog keeps
    // the user from editing it.
    const SrcListModel* srcList = nullptr;
    std::wstring targetPath;  // chosen target folder joined with the work name
    std::wstring workName;
    bool hasRandName = false;
    bool hasDate = false;
    bool hasCount = false;
    std::wstring convExt = L".jpg";  // ".jpg", ".webp" or ".png"
    // Workers started and not yet finished; shared with the workers.
    std::shared_ptr<std::atomic<int>> currThreadCnt = std::make_shared<std::atomic<int>>(0);
    int convWidth = 0;
    int convHeight = 0;
    std::wstring workType = L"none";  // "none", "width" or "height"
    OutputOptions outputs;
    int convQuality = 0;
    int threadLimitCnt = 0;
    // Set by the user's stop: no run starts any more and the runs at work end.
    std::shared_ptr<JobCancel> cancel = std::make_shared<JobCancel>();
    // Told, on a worker's thread, the source of an image whose run starts.
    std::function<void(const std::wstring& source)> nowConverting;
    // Files already at an output's name: replaced only when the user said so;
    // otherwise the new output takes the next free number past them.
    bool replaceExisting = false;
    // Each item's result, shared with the workers; complete once the job has
    // reported completion.
    std::shared_ptr<ConvResults> results = std::make_shared<ConvResults>();
};
