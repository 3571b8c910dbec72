#pragma once
// What every top-level window shares with the event and layout machinery.

class FormBase {
public:
    virtual ~FormBase() = default;

    // No-argument event publications running on this form's thread; layout
    // requests made meanwhile wait for the outermost one to end.
    int inProgressEventCount = 0;
    bool layoutScheduled = false;

    // Starts the form's layout pass.
    virtual void startLayout() = 0;
};
