#pragma once
// The batch conversion job: every image of the source list, named in list
// order, converted into the job's folder with at most threadLimitCnt tool
// runs alive.

#include <cstddef>
#include <functional>
#include <string>
#include <thread>

#include "convert/convsettings.h"
#include "convert/imagetool.h"
#include "srclist/srclistmodel.h"

// Runs the whole job on the calling thread. Small images share tool runs and
// large ones run alone; at most threadLimitCnt runs are at work at once (one
// with a limit of 0 or less), each worker taking the next run as soon as its
// own has ended. job.progress is told the count of images done, on the
// calling thread, as they finish; job.completed runs once, on every way out,
// after every worker has finished. Each item's result is in job.results by
// then.
void runConvJob(const ConvSettings& settings, const ConvRun& job);

// The same with the way a worker's thread is started; tests make it fail.
using WorkerStarter = std::function<std::jthread(std::function<void()>)>;
void runConvJob(const ConvSettings& settings, const ConvRun& job, const WorkerStarter& startWorker);
