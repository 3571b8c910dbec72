#pragma once
// Conversions between UTF-8 and the UTF-16 text that Win32 takes.

#include <string>
#include <string_view>

namespace win32 {

std::wstring Widen(std::string_view utf8);
std::string Narrow(std::wstring_view utf16);

// Letter case folded the way the file system compares names.
bool EqualPathText(std::wstring_view a, std::wstring_view b);

}  // namespace win32
