#pragma once
// PNG text that the image tool would act on instead of keeping as text.

#include <string>

// True when the file is a PNG (by its content, whatever its name) holding a
// text chunk (tEXt, zTXt or iTXt) whose keyword is "profile" in any letter
// case: the tool takes its text as the name of a file to read and attach to
// the output, which would carry any file the user can read into a picture
// they share. Such a file is never given to the tool.
bool pngTextNamesAFile(const std::wstring& path);
