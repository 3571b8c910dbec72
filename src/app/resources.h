#pragma once
// Identifiers of the resources carried inside the executable.

#define IDI_TIRVO 7
#define IDR_MAGICK_EXE 101
