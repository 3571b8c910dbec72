#pragma once
// Writing the carried image tool, and the policy that confines it, into its
// place in the work folder.

#include "convert/toolplace.h"

// Writes the tool to its place when it is missing or its size is not the
// carried tool's, and the policy beside it when that is missing or altered;
// first removes what interrupted earlier writes and tool runs left there.
void extractMagick(const ToolPlace& place);
