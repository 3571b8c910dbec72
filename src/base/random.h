#pragma once
// Random hex text and the local time stamp, used in output and temporary names.

#include <string>

// n bytes from the process-wide generator as 2n lower-case hex digits.
std::wstring randByte(int n);

// The local time as "%04d%02d%02d_%02d%02d%02d".
std::wstring dateString();
