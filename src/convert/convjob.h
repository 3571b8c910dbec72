#pragma once
// The batch conversion job: every image of the source list, in list order,
// converted into the job's folder with at most threadLimitCnt tool runs alive.

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "convert/convsettings.h"
#include "convert/imagetool.h"
#include "srclist/srclistmodel.h"

class CompletionGroup;

// Runs the whole job on the calling thread. progress receives the running
// count after each item is handed to a worker; completed runs once, on every
// way out, after every worker has finished. Each item's result is in
// settings.results by then.
void runConvJob(const ConvSettings& settings, const std::function<void(int)>& progress,
                const std::function<void()>& completed);

// The same with the way a worker's thread is started; tests make it fail.
using WorkerStarter = std::function<std::jthread(std::function<void()>)>;
void runConvJob(const ConvSettings& settings, const std::function<void(int)>& progress,
                const std::function<void()>& completed, const WorkerStarter& startWorker);

// Converts item number index by the work type, its output put in place by
// place, records its result and marks itself done in the counter and the group on every way out. Never throws.
void convWorker(const ConvSettings& settings, const std::wstring& workType, const std::wstring& src,
                const std::wstring& out, int quality, const SrcListItem& item, size_t index, CompletionGroup& group,
                const OutputPlacer& place);
