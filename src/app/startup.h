#pragma once
// The program's start-up and exit sequence.

#include <string>
#include <vector>

// Every argument of the command line (folders and files dropped on the
// program's file), in order, each made full against the current folder.
std::vector<std::wstring> startPathsOf(const std::wstring& commandLine);

// Tells the floors below what they show of the program: its name and icon,
// and whether a stop waits in a box (not when TIRVO_NO_STOP_BOX is "1", for
// scripted runs). First at start, before any window or other thread.
void introduceProgram();

// Runs start-up, the main window and the exit steps; returns the exit status.
int runTiRVO();
