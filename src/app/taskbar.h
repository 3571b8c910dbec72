#pragma once
// The main window's taskbar button as a progress display while a job runs.

#include <windows.h>

#include <functional>
#include <memory>

class TaskbarProgress {
public:
    virtual ~TaskbarProgress() = default;
    // done of total: green, or red once Failed was told.
    virtual void Show(int done, int total) = 0;
    // Waiting on the user (a question before the job); Show goes on.
    virtual void Pause() = 0;
    // Red from now on: images have failed.
    virtual void Failed() = 0;
    // No progress shown any more.
    virtual void Clear() = 0;
};

// Windows' taskbar list for the window; one that does nothing where the
// system does not offer it. Used on the window's thread, after OLE is set up
// there.
std::unique_ptr<TaskbarProgress> taskbarProgressOf(HWND window);

// The way a window's taskbar progress is made; tests put a recorder in its place.
using TaskbarProgressMaker = std::function<std::unique_ptr<TaskbarProgress>(HWND window)>;
