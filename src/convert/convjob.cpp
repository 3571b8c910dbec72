#include "convert/convjob.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>
#include <new>
#include <system_error>
#include <numeric>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/error.h"
#include "base/files.h"
#include "base/paths.h"
#include "base/trace.h"
#include "convert/imagesize.h"
#include "convert/naming.h"
#include "convert/toolsource.h"
#include "convert/outputargs.h"
#include "convert/pngtext.h"
#include "win32/process.h"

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
        case ToolResult::Cancelled: return ItemReason::Cancelled;
        case ToolResult::NotReached:
        case ToolResult::RunAlone: break;
    }
    return ItemReason::NotRun;
}

// The work of one image in millions of pixels decoded and written, plus what
// every image costs besides its pixels: a JPEG the decoder is asked to
// decode smaller costs the pixels it decodes, and a PNG or WebP pixel costs
// more to decode than a JPEG one (measured with the carried tool: about
// twice for PNG, half as much again for WebP). An image whose size cannot be
// read counts as small: such files are usually refused at once.
struct ImagePixels {
    double in = 0, out = 0;  // decoded, and written
};

ImagePixels pixelsOf(const ConvSettings& s, const ImageHeader& header) {
    const double w = header.size.width, h = header.size.height;
    double in = w * h, out = w * h;
    if (s.workType == ResizeMode::Width && s.convWidth > 0) {
        in = decodedPixels(header, ResizeSide::Width, s.convWidth);
        out = s.convWidth * (h * s.convWidth / w);
    }
    if (s.workType == ResizeMode::Height && s.convHeight > 0) {
        in = decodedPixels(header, ResizeSide::Height, s.convHeight);
        out = s.convHeight * (w * s.convHeight / h);
    }
    return {in, out};
}

double imageCost(const ConvSettings& s, const std::optional<ImageHeader>& header) {
    constexpr double kPerImage = 0.1;
    if (!header) return kPerImage;
    const auto [in, out] = pixelsOf(s, *header);
    const double decoding = header->format == ImageFormat::Png ? 2 : header->format == ImageFormat::WebP ? 1.5 : 1;
    return kPerImage + (decoding * in + out) / 1e6;
}

// How images are put together in tool runs. Each run pays for the tool's
// start (a fraction of a second under Wine, tens of milliseconds on
// Windows) before its first image, so small images share runs: a run takes
// a processor's share of the shared work not yet done, counting the images
// of the shared runs at work whose outputs are not yet written (so the first
// runs are equal and end together, and the later ones shrink as the job
// ends), at least kMinBudget, so that its start is paid for, and at most
// kMaxBudget, so that a long job still ends in runs small enough to even the
// workers out. The share is a processor's, not a worker's: runs beyond one
// per processor only take turns on the processors, so cutting the work
// finer for them buys nothing but more starts.
// A large photo (above kAlone) runs alone, first, so that no image waits
// behind it. Its run takes its turns on the processors beside the shared
// ones, which all end together whatever it takes, so its work is no part of
// their shares: counted in, it would cut the shared work into more runs,
// each paying its start.
constexpr double kAlone = 8;        // Mpx: a 3000 × 2000 photo and up
constexpr double kMinBudget = 8;    // Mpx of work a shared run holds at least ...
constexpr double kMaxBudget = 128;  // ... and at most: about ten seconds here

struct Planned {
    size_t index;
    std::wstring src, out;
    std::optional<ImageHeader> header;  // read once, for the cost and the decode hint
    double cost;
    std::uint64_t need;  // bytes of memory or disk the tool may hold for it
};

// An image whose size cannot be read is usually refused at once; when the
// tool reads it after all, it may hold as much as the largest image that
// shares runs.
std::uint64_t bytesNeeded(const ConvSettings& s, const std::optional<ImageHeader>& header) {
    if (!header) return toolBytesNeeded(kAlone * 1e6, kAlone * 1e6);
    const auto [in, out] = pixelsOf(s, *header);
    return toolBytesNeeded(in, out);
}

// The job's names, shared with the workers, which ask for another when a
// file took an output's place after its name was given.
struct SharedNames {
    explicit SharedNames(bool filesOnDiskAreTaken) : names(filesOnDiskAreTaken) {}
    std::mutex mutex;
    OutputNames names;
};

// Where the images still waiting go when the job's folder is gone: told the
// system's reason, they fail with it instead of being converted for nothing.
using TargetLost = std::function<void(unsigned long code)>;

// Puts a finished output at the item's name; a file found there since the
// name was given is replaced only when the user said so, otherwise the output
// takes the next free number.
bool placeOutput(const ConvSettings& settings, const ConvRun& job, SharedNames& shared, size_t index,
                 const std::wstring& src, std::wstring out, const std::wstring& temp, const TargetLost& lost) {
    std::optional<FileTimes> times;
    if (settings.keepDates) {
        times = fileTimesOf(src);
        if (!times) {
            job.results->SetSystemCode(index, GetLastError());
            return false;
        }
    }
    // Bounded: each turn gives a name not seen before.
    for (int turn = 0; turn < 1000; ++turn) {
        switch (moveFileIntoPlace(temp, out, settings.replaceExisting, times)) {
            case Placed::Yes: job.results->SetOutput(index, out); return true;
            case Placed::Failed: {
                const DWORD code = GetLastError();
                job.results->SetSystemCode(index, code);
                const auto there = pathExists(settings.targetPath);
                if (!there || !*there) lost(there ? ERROR_PATH_NOT_FOUND : there.error());
                return false;
            }
            case Placed::TargetExists: break;
        }
        std::lock_guard lock(shared.mutex);
        const auto again = shared.names.GiveAgain(out);
        if (!again || again->empty()) {
            if (!again) job.results->SetSystemCode(index, again.error());
            return false;
        }
        out = *again;
    }
    return false;
}

// The images not yet converted, and the runs at work on them. Workers take
// runs as soon as theirs has ended; the job's thread reports the count.
class Schedule {
public:
    Schedule(const ConvSettings& settings, const ConvRun& job, std::vector<Planned> planned)
        : settings_(settings), job_(job), planned_(std::move(planned)), workers_(std::max(1, settings.threadLimitCnt)),
          shares_(std::min(workers_, win32::LogicalProcessorCount())),
          budget_(settings.resourceBudget.memory && settings.resourceBudget.disk ? settings.resourceBudget
                                                                                 : toolBudget(settings.tool)),
          // A cancel wakes every wait at once.
          wake_(job.cancel ? job.cancel->OnSet([this] {
              std::lock_guard lock(mutex_);
              changed_.notify_all();
          })
                           : JobCancel::Subscription()) {
        std::vector<size_t> order(planned_.size());
        std::iota(order.begin(), order.end(), 0);
        // Largest first: the runs left at the end are the short ones.
        std::stable_sort(order.begin(), order.end(),
                         [&](size_t a, size_t b) { return planned_[a].cost > planned_[b].cost; });
        for (size_t k : order) {
            remaining_ += shared(k);
            (planned_[k].cost >= kAlone ? alone_ : pool_).push_back(k);
        }
    }

    int Workers() const { return workers_; }
    size_t Size() const { return planned_.size(); }

    // A worker's next run, waiting while runs at work may still give images
    // back, or hold the memory and disk it needs; none once nothing is left
    // or the job is cancelled.
    std::vector<size_t> Take() {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (cancelled()) return {};
            if (alone_.empty() && pool_.empty() && running_ == 0) return {};
            if (!alone_.empty()) {
                const size_t k = alone_.front();
                if (const std::optional<ToolLimits> limits = fit(planned_[k].need)) {
                    alone_.pop_front();
                    remaining_ -= shared(k);
                    inRuns_ += shared(k);
                    startRun({k}, *limits);
                    return {k};
                }
            }
            if (!pool_.empty()) {
                std::vector<size_t> run = takeShared();
                std::uint64_t need = 0;
                for (size_t k : run) need = std::max(need, planned_[k].need);
                if (const std::optional<ToolLimits> limits = fit(need)) {
                    startRun(run, *limits);
                    return run;
                }
                giveBack(run);
            }
            changed_.wait(lock);
        }
    }

    // What a run at work may hold of memory and disk.
    ToolLimits LimitsOf(const std::vector<size_t>& run) {
        std::lock_guard lock(mutex_);
        const auto held = held_.find(run.front());
        return held == held_.end() ? ToolLimits{} : held->second;
    }

    // The images of a run at work from..to have their outputs written:
    // counted done until the run ends and gives them their results.
    void Written(const std::vector<size_t>& run, size_t from, size_t to) {
        std::lock_guard lock(mutex_);
        for (size_t i = from; i < to; ++i) inRuns_ -= shared(run[i]);
        writtenInRuns_ += to - from;
        changed_.notify_all();
    }

    // A run has ended: its images either have their results or go back.
    void Ended(const std::vector<size_t>& run, const std::vector<ToolOutcome>& outcomes, size_t written) {
        std::lock_guard lock(mutex_);
        endRun(run, written);
        for (size_t i = run.size(); i-- > 0;) {
            const size_t k = run[i];
            const ToolResult r = i < outcomes.size() ? outcomes[i].result : ToolResult::NotReached;
            if ((r == ToolResult::NotReached || r == ToolResult::RunAlone) && !cancelled()) {
                remaining_ += shared(k);
                if (r == ToolResult::RunAlone) alone_.push_front(k);
                else pool_.push_front(k);
                continue;
            }
            job_.results->Finish(planned_[k].index, reasonOf(outcomes[i]), outcomes[i].exitStatus);
            ++done_;
        }
    }

    // The images of a run that could not be made or ended fail and count as
    // done, so the job still ends.
    void Abandoned(const std::vector<size_t>& run, size_t written, ItemReason reason) {
        std::lock_guard lock(mutex_);
        endRun(run, written);
        for (size_t k : run) job_.results->Finish(planned_[k].index, reason);
        done_ += run.size();
    }

    // The job's folder is gone: every image not yet in a run fails with the
    // system's reason.
    void Lose(unsigned long code) {
        std::lock_guard lock(mutex_);
        for (const std::deque<size_t>* waiting : {&alone_, &pool_}) {
            for (size_t k : *waiting) {
                job_.results->SetSystemCode(planned_[k].index, code);
                job_.results->Finish(planned_[k].index, ItemReason::NotPlaced);
                remaining_ -= shared(k);
                ++done_;
            }
        }
        alone_.clear();
        pool_.clear();
        changed_.notify_all();
    }

    // On the job's thread: reports each change of the count of images done
    // until every run has ended. The count never goes back: an image counted
    // as written whose run then failed is not taken off again.
    void ReportUntilEnded(const std::function<void(size_t done)>& report) {
        std::unique_lock lock(mutex_);
        for (;;) {
            while (reported_ < std::min(done_ + writtenInRuns_, planned_.size())) {
                const size_t now = ++reported_;
                lock.unlock();
                report(now);
                lock.lock();
            }
            const bool more = !cancelled() && (!alone_.empty() || !pool_.empty());
            if (!more && running_ == 0) return;
            changed_.wait(lock);
        }
    }

    // The tool's arguments for an image, given its source by toolSource.
    std::vector<std::wstring> argsOf(size_t k, const std::wstring& toolSource) const {
        const Planned& p = planned_[k];
        return outputConvertArgs(settings_.Shape(), toolSource, p.out, settings_.items[p.index].Rotate, p.header);
    }
    std::vector<std::wstring> argsOf(size_t k) const { return argsOf(k, planned_[k].src); }

    // The size limit in bytes; 0 for none.
    std::uint64_t limitBytes() const { return sizeLimitBytes(settings_.Shape()); }
    const Planned& planned(size_t k) const { return planned_[k]; }
    const ConvRun& Job() const { return job_; }

    // No run is taken any more.
    void Stop() {
        std::lock_guard lock(mutex_);
        stopped_ = true;
        changed_.notify_all();
    }

private:
    // The next shared run: a processor's share of the shared work.
    std::vector<size_t> takeShared() {
        const double budget = std::clamp((remaining_ + inRuns_) / shares_, kMinBudget, kMaxBudget);
        std::vector<size_t> run;
        double cost = 0;
        size_t length = 0;
        while (!pool_.empty()) {
            const size_t k = pool_.front();
            const size_t more = groupedCommandLength(settings_.tool, argsOf(k));
            // An image goes in while it leaves the run nearer its budget than
            // without it: equal shares of equal images stay whole.
            if (!run.empty() && (cost + planned_[k].cost / 2 > budget || length + more > kCommandLineRoom)) break;
            run.push_back(k);
            cost += planned_[k].cost;
            length += more;
            pool_.pop_front();
        }
        remaining_ -= cost;
        inRuns_ += cost;
        return run;
    }


    // A shared run that must wait goes back as it was.
    void giveBack(const std::vector<size_t>& run) {
        double cost = 0;
        for (size_t i = run.size(); i-- > 0;) {
            pool_.push_front(run[i]);
            cost += planned_[run[i]].cost;
        }
        remaining_ += cost;
        inRuns_ -= cost;
    }

    // The limits of a run needing that many bytes beside the runs at work:
    // its need from the memory and from the disk left, when the two together
    // hold it; all that is left when no other run is at work, for an image
    // that needs more than the job has; none while it must wait.
    std::optional<ToolLimits> fit(std::uint64_t need) const {
        const ToolLimits left{budget_.memory - heldTotal_.memory, budget_.disk - heldTotal_.disk};
        const ToolLimits limits{std::min(need, left.memory), std::min(need, left.disk)};
        if (limits.memory > 0 && limits.disk > 0 && limits.memory + limits.disk >= need) return limits;
        if (running_ == 0) return left;
        return std::nullopt;
    }

    void startRun(const std::vector<size_t>& run, ToolLimits limits) {
        ++running_;
        job_.workers->fetch_add(1);
        held_[run.front()] = limits;
        heldTotal_.memory += limits.memory;
        heldTotal_.disk += limits.disk;
    }

    bool cancelled() const { return stopped_ || (job_.cancel && job_.cancel->IsSet()); }
    // An image's part in the shared work: none for a large photo.
    double shared(size_t k) const { return planned_[k].cost >= kAlone ? 0 : planned_[k].cost; }
    // The run's first images, written, were taken off the work in runs.
    void endRun(const std::vector<size_t>& run, size_t written) {
        if (const auto held = held_.find(run.front()); held != held_.end()) {
            heldTotal_.memory -= held->second.memory;
            heldTotal_.disk -= held->second.disk;
            held_.erase(held);
        }
        for (size_t i = written; i < run.size(); ++i) inRuns_ -= shared(run[i]);
        writtenInRuns_ -= written;
        --running_;
        job_.workers->fetch_sub(1);
        changed_.notify_all();
    }

    const ConvSettings& settings_;
    const ConvRun& job_;
    std::vector<Planned> planned_;
    const int workers_;
    const int shares_;  // the work is cut into this many at once
    // The memory and disk the job's runs may hold together, and what the
    // runs at work hold of them, by their first image.
    const ToolLimits budget_;
    ToolLimits heldTotal_;
    std::unordered_map<size_t, ToolLimits> held_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<size_t> alone_, pool_;
    // The shared work of the images not in a run, and of the runs at work
    // not yet written.
    double remaining_ = 0;
    double inRuns_ = 0;
    size_t writtenInRuns_ = 0;
    int running_ = 0;
    size_t done_ = 0, reported_ = 0;
    // Set on the job's way out, not by the user: no run is taken any more.
    bool stopped_ = false;
    // Last, so that it goes first: no cancel reaches a schedule being torn down.
    JobCancel::Subscription wake_;
};

// Takes out of a PNG output the text the user asked to leave out, and in any
// case text a reader could take for the name of a file to read into the
// picture; false, with the system's error, when the output could not be
// rewritten.
bool removeUnwantedPngText(const ConvSettings& settings, const std::wstring& temp) {
    if (settings.outputs.stripMetadata) return removePngText(temp, PngText::All);
    return !pngTextNamesAFile(temp) || removePngText(temp, PngText::NamingAFile);
}

// Places an output only when it is within the limit. One over it is made once
// more with the writer's own search for a file size. Asked only then: given a size that the output at
// the chosen quality is under, the WebP writer raises the quality past the
// chosen one, and the JPEG writer lowers it by a step at the price of
// several encodings.
OutputPlacer withinLimit(const ConvSettings& settings, const ConvRun& job, size_t index, std::uint64_t limit,
                         std::vector<std::wstring> args, OutputPlacer place) {
    return [&settings, &job, index, limit, args = std::move(args), place = std::move(place)](const std::wstring& temp) {
        const std::optional<std::uint64_t> size = fileSizeOf(temp);
        if (!size) return false;
        if (*size <= limit) return place(temp);
        std::uint64_t smallest = *size;
        bool fitted = false;
        const ToolOutcome second = runImageTool(
            settings.tool, withSizeSearch(args, settings.convExt, limit),
            [&](const std::wstring& output) {
                const std::optional<std::uint64_t> made = fileSizeOf(output);
                if (!made) return false;
                smallest = std::min(smallest, *made);
                fitted = *made <= limit;
                return fitted && place(output);
            },
            job.cancel ? job.cancel->Handle() : nullptr);
        if (second.ok()) return true;
        // Within the limit but not placed, or not made at all: not a matter
        // of size.
        if (fitted || second.result != ToolResult::NotPlaced) return false;
        job.results->TooLarge(index, smallest);
        return false;
    };
}

// Converts the images of one run and records what became of each.
void convertRun(const ConvSettings& settings, Schedule& schedule, SharedNames& names, const std::vector<size_t>& run) {
    const ConvRun& job = schedule.Job();
    size_t written = 0;
    // The run ends in the schedule on every way out, so that the job ends
    // even while a stop leaves this worker for the program's boundary.
    bool ended = false;
    struct EndRun {
        Schedule& schedule;
        const std::vector<size_t>& run;
        const size_t& written;
        const bool& ended;
        ~EndRun() {
            if (!ended) schedule.Abandoned(run, written, ItemReason::NotRun);
        }
    } endRun{schedule, run, written, ended};
    // Follows the run image by image: the count, and the image at work.
    auto follow = [&](size_t now) {
        schedule.Written(run, written, now);
        written = now;
        if (job.nowConverting) job.nowConverting(schedule.planned(run[now]).src);
    };
    try {
        std::vector<ToolSourceName> sources;
        std::vector<ToolImage> images;
        const TargetLost lost = [&schedule](unsigned long code) { schedule.Lose(code); };
        for (size_t k : run) {
            const Planned& p = schedule.planned(k);
            sources.emplace_back(settings.tool, p.src);
            std::vector<std::wstring> args = schedule.argsOf(k, sources.back().Path());
            OutputPlacer place = [&settings, &job, &names, p, lost](const std::wstring& temp) {
                if (!removeUnwantedPngText(settings, temp)) {
                    job.results->SetSystemCode(p.index, GetLastError());
                    return false;
                }
                return placeOutput(settings, job, names, p.index, p.src, p.out, temp, lost);
            };
            if (const std::uint64_t limit = schedule.limitBytes(); limit > 0)
                place = withinLimit(settings, job, p.index, limit, args, std::move(place));
            images.push_back({std::move(args), std::move(place)});
        }
        if (job.nowConverting) job.nowConverting(schedule.planned(run.front()).src);
        const std::vector<ToolOutcome> outcomes =
            runImageToolGroup(settings.tool, std::move(images), job.cancel ? job.cancel->Handle() : nullptr, follow,
                              schedule.LimitsOf(run));
        ended = true;
        schedule.Ended(run, outcomes, written);
    } catch (const std::bad_alloc&) {
        // The run's images fail; the job goes on.
        ended = true;
        schedule.Abandoned(run, written, ItemReason::NoMemory);
        logFailure(L"converting a run of images: out of memory", ERROR_OUTOFMEMORY);
    }
}

// One worker: runs until nothing is left to take.
void work(const ConvSettings& settings, Schedule& schedule, SharedNames& names) {
    try {
        for (std::vector<size_t> run; !(run = schedule.Take()).empty();) convertRun(settings, schedule, names, run);
    } catch (...) {
        // A worker leaving on a stop leaves its share undone: the job ends
        // instead of waiting for it, and the stop goes on to the boundary.
        schedule.Stop();
        throw;
    }
}

// Names every item in list order, creates the prefix folders, and gives the
// items that can be converted; stops at the user's cancel.
std::vector<Planned> plan(const ConvSettings& settings, const ConvRun& job, SharedNames& shared, int& reported) {
    const auto& items = settings.items;
    const int total = static_cast<int>(items.size());
    std::vector<ItemResult> pending(items.size());
    for (size_t i = 0; i < items.size(); ++i) pending[i].source = items[i].FullPath();
    job.results->Start(std::move(pending));

    std::lock_guard lock(shared.mutex);
    for (const auto& item : items) shared.names.AddSource(item.FullPath());
    auto fail = [&](size_t i, ItemReason reason, unsigned long code = 0) {
        if (code) job.results->SetSystemCode(i, code);
        job.results->Finish(i, reason);
        ++reported;
        if (job.progress) job.progress(reported, total);
    };
    // Each output folder once: its placements cut short by a killed program.
    std::unordered_set<std::wstring> tidied;
    auto tidy = [&](const std::wstring& folder) {
        if (tidied.insert(foldPathCase(folder)).second) removeStalePlacements(folder, std::chrono::hours(1));
    };
    tidy(settings.targetPath);
    std::vector<Planned> planned;
    planned.reserve(items.size());
    for (size_t i = 0; i < items.size(); ++i) {
        if (job.cancel && job.cancel->IsSet()) break;
        const SrcListItem& item = items[i];
        const auto out = composeOutputPath(settings, item, static_cast<int>(i) + 1, shared.names);
        // The system cannot tell whether the name is free: never guessed.
        if (!out) {
            fail(i, ItemReason::NoTarget, out.error());
            continue;
        }
        // A name Windows cannot hold as written would put the file elsewhere.
        if (out->empty()) {
            fail(i, ItemReason::BadName);
            continue;
        }
        job.results->SetOutput(i, *out);
        if (pngTextNamesAFile(item.FullPath())) {
            fail(i, ItemReason::ReadsOtherFile);
            continue;
        }
        // A prefix's folder, or a source's in the kept tree: made as needed,
        // and an image whose folder cannot be made fails with the reason.
        const std::wstring folder = out->substr(0, out->find_last_of(L'\\'));
        if (foldPathCase(folder) != foldPathCase(CleanPath(settings.targetPath))) {
            if (!isExistFolder(folder)) {
                SetLastError(ERROR_SUCCESS);
                if (!makeDirAll(folder)) {
                    const DWORD code = GetLastError();
                    fail(i, ItemReason::NoTarget, code == ERROR_SUCCESS ? ERROR_INVALID_NAME : code);
                    continue;
                }
            }
            tidy(folder);
        }
        std::optional<ImageHeader> header = readImageHeader(item.FullPath());
        // Never given to the tool, which would fill memory and disk with
        // what the file leaves out.
        if (header && claimsImplausibleSize(*header)) {
            job.results->SetClaimedSize(i, header->size);
            fail(i, ItemReason::ImplausibleSize);
            continue;
        }
        const double cost = imageCost(settings, header);
        const std::uint64_t need = bytesNeeded(settings, header);
        planned.push_back({i, item.FullPath(), *out, std::move(header), cost, need});
    }
    return planned;
}

void runItems(const ConvSettings& settings, const ConvRun& job, const WorkerStarter& startWorker, SharedNames& names) {
    int reported = 0;
    Schedule schedule(settings, job, plan(settings, job, names, reported));
    std::vector<std::jthread> workers;
    // The schedule outlives its workers whatever way this ends: they take no
    // more runs once it is stopped, and every run ends.
    struct JoinWorkers {
        Schedule& schedule;
        std::vector<std::jthread>& workers;
        ~JoinWorkers() {
            schedule.Stop();
            workers.clear();
        }
    } joinWorkers{schedule, workers};
    const size_t wanted = std::min<size_t>(static_cast<size_t>(schedule.Workers()), schedule.Size());
    for (size_t i = 0; i < wanted; ++i) {
        try {
            std::jthread worker = startWorker([&settings, &schedule, &names] { work(settings, schedule, names); });
            if (worker.joinable()) workers.push_back(std::move(worker));
        } catch (const std::system_error& e) {
            // No thread to be had: fewer workers.
            logFailure(L"starting a conversion worker", static_cast<unsigned long>(e.code().value()));
        } catch (const std::bad_alloc&) {
            logFailure(L"starting a conversion worker: out of memory", ERROR_OUTOFMEMORY);
        }
    }
    // With no worker at all, the job's own thread does the work.
    if (workers.empty()) work(settings, schedule, names);
    const int before = reported;
    const int total = static_cast<int>(settings.items.size());
    schedule.ReportUntilEnded([&](size_t done) {
        if (job.progress) job.progress(before + static_cast<int>(done), total);
    });
}

}  // namespace

void runConvJob(const ConvSettings& settings, const ConvRun& job) {
    runConvJob(settings, job, [](std::function<void()> work) { return std::jthread(threadEntry(std::move(work))); });
}

void runConvJob(const ConvSettings& asked, const ConvRun& job, const WorkerStarter& startWorker) {
    // The job's own copy: whatever happens to the caller's meanwhile.
    const ConvSettings settings = asked;
    // Outlives the workers, which may ask it for names until they are joined.
    SharedNames names(!settings.replaceExisting);
    auto finish = [&] {
        if (job.cancel && job.cancel->IsSet()) job.results->CancelUnfinished();
        if (job.completed) job.completed();
    };
    try {
        runItems(settings, job, startWorker, names);
    } catch (const std::bad_alloc&) {
        // The job ends here, and the items it did not reach stay not run.
        logFailure(L"running a conversion job: out of memory", ERROR_OUTOFMEMORY);
    } catch (...) {
        // Completion is reported on every way out; a stop then goes on to
        // the program's boundary.
        finish();
        throw;
    }
    finish();
}
