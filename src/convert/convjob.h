#pragma once
// The batch conversion job: every image of the source list, in list order,
// converted into the job's folder with at most threadLimitCnt tool runs alive.

#include <functional>
#include <string>

#include "convert/convsettings.h"
#include "srclist/srclistmodel.h"

class CompletionGroup;

// Runs the whole job on the calling thread. progress receives the running
// count after each item is handed to a worker; completed runs once, on every
// way out, after every worker has finished.
void runConvJob(const ConvSettings& settings, const std::function<void(int)>& progress,
                const std::function<void()>& completed);

// Converts one image by the work type and marks itself done in the counter
// and the group on every way out.
void convWorker(const ConvSettings& settings, const std::wstring& workType, const std::wstring& src,
                const std::wstring& out, int quality, const SrcListItem& item, CompletionGroup& group);
