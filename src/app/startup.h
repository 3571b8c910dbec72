#pragma once
// The program's start-up and exit sequence.

#include <optional>
#include <string>
#include <vector>

// The first argument of the command line when it names a folder (a folder
// dropped on the program's file), made full against the current folder.
std::optional<std::wstring> startFolderOf(const std::wstring& commandLine);

// The arguments of the command line that are not folders (files dropped on
// the program's file), each made full against the current folder.
std::vector<std::wstring> startFilesOf(const std::wstring& commandLine);

// Tells the floors below what they show of the program: its name and icon,
// and whether a stop waits in a box (not when TIRVO_NO_STOP_BOX is "1", for
// scripted runs). First at start, before any window or other thread.
void introduceProgram();

// Runs start-up, the main window and the exit steps; returns the exit status.
int runTiRVO();
