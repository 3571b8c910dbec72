#pragma once
// Fixing the program's working paths at start-up.

// Fixes the three working paths and creates the two folders when missing.
void initProcessPath();
