#pragma once
// The user's stop of a batch job: set from the window thread, seen by the
// job's threads, by the waits of its schedule and by the tool runs they wait
// for.

#include <windows.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>

#include "win32/handles.h"

class JobCancel {
    struct Wakers {
        std::mutex mutex;
        std::map<int, std::function<void()>> list;
        int last = 0;
    };

public:
    JobCancel() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    JobCancel(const JobCancel&) = delete;
    JobCancel& operator=(const JobCancel&) = delete;

    void Set() {
        if (event_) SetEvent(event_.get());
        std::lock_guard lock(wakers_->mutex);
        for (auto& [id, wake] : wakers_->list) wake();
    }
    bool IsSet() const { return event_ && WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0; }
    // A manual-reset event that a wait for a tool run can end on.
    HANDLE Handle() const { return event_.get(); }

    // Keeps a waker told of a Set while it lives; once it has gone, its
    // waker is never called again.
    class Subscription {
    public:
        Subscription() = default;
        ~Subscription() { reset(); }
        Subscription(Subscription&& other) noexcept : wakers_(std::move(other.wakers_)), id_(other.id_) {}
        Subscription& operator=(Subscription&& other) noexcept {
            reset();
            wakers_ = std::move(other.wakers_);
            id_ = other.id_;
            return *this;
        }

    private:
        friend class JobCancel;
        Subscription(std::shared_ptr<Wakers> wakers, int id) : wakers_(std::move(wakers)), id_(id) {}
        void reset() {
            if (!wakers_) return;
            std::lock_guard lock(wakers_->mutex);
            wakers_->list.erase(id_);
            wakers_.reset();
        }
        std::shared_ptr<Wakers> wakers_;
        int id_ = 0;
    };

    // wake runs on the thread that sets the cancel, under a lock of the
    // cancel's own: it must not wait for anything that waits for a Set.
    Subscription OnSet(std::function<void()> wake) {
        std::lock_guard lock(wakers_->mutex);
        const int id = ++wakers_->last;
        wakers_->list.emplace(id, std::move(wake));
        return Subscription(wakers_, id);
    }

private:
    win32::UniqueHandle event_;
    std::shared_ptr<Wakers> wakers_ = std::make_shared<Wakers>();
};
