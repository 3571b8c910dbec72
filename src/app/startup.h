#pragma once
// The program's start-up and exit sequence.

// The number of logical processors reported at start.
int logicalProcessorCount();

// Runs start-up, the main window and the exit steps; returns the exit status.
int runTiRVO();
