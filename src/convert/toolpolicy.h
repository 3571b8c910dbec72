#pragma once
// The policy that confines the image tool: it may read and write only BMP,
// JPEG, PNG and WebP, may start no other program, and gives up on an image
// far beyond any real photo (100 megapixels pass with room to spare) instead
// of filling the memory and the disk or running for ever.

#include <span>
#include <string>

#include "convert/toolplace.h"

extern const char kMagickPolicy[];

std::span<const unsigned char> magickPolicyBytes();

// The policy file's path beside the tool; empty for no tool.
std::wstring magickPolicyPath(const ToolPlace& tool);

// True when the file at path holds exactly the program's own policy.
bool magickPolicyIsOwn(const std::wstring& path);
