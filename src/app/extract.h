#pragma once
// Writing the carried image tool, and the policy that confines it, into the
// temporary work folder.

#include <span>
#include <string>

// The policy written beside the tool: it may read and write only BMP, JPEG,
// PNG and WebP and may start no other program.
extern const char kMagickPolicy[];

// The policy file's path beside the tool at magickPath.
std::wstring magickPolicyPath();

// Writes the tool to magickPath when it is missing or its size is not the
// carried tool's, and the policy beside it when that is missing or altered.
void extractMagick();

// Writes data to path through a temporary file in the same folder, so that an
// interrupted write never leaves a partial file under the final name.
bool writeFileAtomically(const std::wstring& path, std::span<const unsigned char> data);
