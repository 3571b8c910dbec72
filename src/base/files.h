#pragma once
// Writing files so that an interrupted write never leaves a partial file
// under the final name.

#include <span>
#include <string>

// Writes data to path through a temporary file in the same folder.
bool writeFileAtomically(const std::wstring& path, std::span<const unsigned char> data);
