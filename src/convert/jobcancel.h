#pragma once
// The user's stop of a batch job: set from the window thread, seen by the
// job's threads and by the tool runs they wait for.

#include <windows.h>

#include "win32/handles.h"

class JobCancel {
public:
    JobCancel() : event_(CreateEventW(nullptr, TRUE, FALSE, nullptr)) {}
    void Set() {
        if (event_) SetEvent(event_.get());
    }
    bool IsSet() const { return event_ && WaitForSingleObject(event_.get(), 0) == WAIT_OBJECT_0; }
    // A manual-reset event that a wait for a tool run can end on.
    HANDLE Handle() const { return event_.get(); }

private:
    win32::UniqueHandle event_;
};
