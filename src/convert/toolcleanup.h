#pragma once
// What runs of the tool cut short by the end of the program left in its
// folder, removed at a later start.

#include <chrono>

#include "convert/toolplace.h"

// Deletes temporary outputs and short source names that runs cut short by the end of the program
// left in the tool's folder, once older than the given age.
void removeStaleToolOutputs(const ToolPlace& tool, std::chrono::seconds olderThan);

// Deletes the temporary files of the tool's runs that the end of the program
// cut short, folder by folder, once nothing was made or removed in the
// folder for the given time: a younger one may be another copy of the
// program's run starting. Files a run still at work holds open stay.
void removeStaleToolTemporaries(const ToolPlace& tool, std::chrono::seconds olderThan);

