#pragma once
// A counter of started-but-unfinished tasks that a thread can wait on.

#include <condition_variable>
#include <mutex>

class CompletionGroup {
public:
    void Add(int delta) {
        std::lock_guard lock(mutex_);
        count_ += delta;
        if (count_ <= 0) zero_.notify_all();
    }
    void Done() { Add(-1); }
    void Wait() {
        std::unique_lock lock(mutex_);
        zero_.wait(lock, [this] { return count_ <= 0; });
    }

private:
    std::mutex mutex_;
    std::condition_variable zero_;
    int count_ = 0;
};
