#pragma once
// What became of each item of a batch job, for the end of the job to tell.
// Filled by the job's thread and its workers, read once the job has reported
// completion.

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "convert/imagesize.h"

enum class ItemReason {
    Converted,
    NotRun,          // the job ended before the item was converted
    BadName,         // the work name, the prefix or the file name cannot be a Windows name as written
    NotConfined,     // the tool's policy was not the program's own, so the tool was not run
    ToolNotStarted,  // the tool could not be started
    ExitStatus,      // the tool ended with a status other than 0 (exitStatus)
    TimeLimit,       // the tool ran past the time limit and was ended
    NoOutput,        // the tool left no output, or an empty one
    NotPlaced,       // the output could not be moved to its place (systemCode)
    Cancelled,       // the user stopped the job before the item was converted
    NoTarget,        // the system could not tell whether its output's name was free (systemCode)
    NoMemory,        // the job ran out of memory before the item was converted
    ReadsOtherFile,  // a PNG whose text asks the tool to read another file into the output
    ImplausibleSize, // the header claims far more pixels than the file could carry (claimed)
    TooLarge,        // no output within the size limit even at the lowest quality (smallestBytes)
};

struct ItemResult {
    std::wstring source;
    std::wstring output;  // empty when no name could be composed
    ItemReason reason = ItemReason::NotRun;
    unsigned long exitStatus = 0;
    unsigned long systemCode = 0;  // the system's error, where the reason has one
    PixelSize claimed;                // the size the header claims, for ImplausibleSize
    std::uint64_t smallestBytes = 0;  // the smallest output made, for TooLarge
    bool ok() const { return reason == ItemReason::Converted; }
};

class ConvResults {
public:
    // One entry per item, in list order, none of them run yet.
    void Start(std::vector<ItemResult> items) {
        std::lock_guard lock(mutex_);
        items_ = std::move(items);
    }
    void SetOutput(size_t index, const std::wstring& output) {
        std::lock_guard lock(mutex_);
        if (index < items_.size()) items_[index].output = output;
    }
    void Finish(size_t index, ItemReason reason, unsigned long exitStatus = 0) {
        std::lock_guard lock(mutex_);
        // An output found too large was refused by its placement: that is
        // what became of it, not the refusal.
        if (index >= items_.size() || items_[index].reason == ItemReason::TooLarge) return;
        items_[index].reason = reason;
        items_[index].exitStatus = exitStatus;
    }
    void SetClaimedSize(size_t index, PixelSize size) {
        std::lock_guard lock(mutex_);
        if (index < items_.size()) items_[index].claimed = size;
    }
    // The system's error behind the item's failure, kept whatever Finish says.
    void SetSystemCode(size_t index, unsigned long code) {
        std::lock_guard lock(mutex_);
        if (index < items_.size()) items_[index].systemCode = code;
    }
    // No output of the item fits the size limit; the smallest made had bytes.
    void TooLarge(size_t index, std::uint64_t bytes) {
        std::lock_guard lock(mutex_);
        if (index >= items_.size()) return;
        items_[index].reason = ItemReason::TooLarge;
        items_[index].smallestBytes = bytes;
    }
    // After a stop: what was not converted, was not because of it.
    void CancelUnfinished() {
        std::lock_guard lock(mutex_);
        for (ItemResult& item : items_)
            if (item.reason == ItemReason::NotRun) item.reason = ItemReason::Cancelled;
    }
    // True once an item has failed for a reason other than the user's stop.
    bool AnyFailed() const {
        std::lock_guard lock(mutex_);
        for (const ItemResult& item : items_)
            if (!item.ok() && item.reason != ItemReason::NotRun && item.reason != ItemReason::Cancelled) return true;
        return false;
    }
    std::vector<ItemResult> Items() const {
        std::lock_guard lock(mutex_);
        return items_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<ItemResult> items_;
};
