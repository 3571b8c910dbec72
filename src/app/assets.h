#pragma once
// The image tool and the icon carried inside the executable.

#include <span>

// The complete ImageMagick executable; empty when the resource is missing.
std::span<const unsigned char> magickExeData();

// The program's icon as a whole .ico file, rebuilt from the window icon the
// executable carries; empty when the resource is missing.
std::span<const unsigned char> iconData();
