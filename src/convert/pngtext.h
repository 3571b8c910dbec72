#pragma once
// PNG text that the image tool would act on instead of keeping as text, and
// the text it writes into PNG outputs.

#include <string>

// True when the file is a PNG (by its content, whatever its name) holding a
// text chunk (tEXt, zTXt or iTXt) whose keyword is "profile" in any letter
// case, as the PNG writer normalises keywords (blanks at either end dropped,
// runs of them made one, bytes outside Latin-1's printable ones taken for
// blanks): the tool, or one of its earlier releases reading its output, takes
// its text as the name of a file to read and attach to the picture, which
// would carry any file the user can read into a picture they share. Such a
// file is never given to the tool.
bool pngTextNamesAFile(const std::wstring& path);

// The text chunks removePngText takes out.
enum class PngText {
    All,           // every text chunk (tEXt, zTXt, iTXt), and the Exif chunk (eXIf)
    NamingAFile,   // those pngTextNamesAFile looks for
};

// Rewrites the PNG at path without the chunks given; the colour profile
// (iCCP) and the pixels stay. The tool writes every property of a picture
// into a PNG as text, among them each Exif field read from the source (its
// position and camera too), even once the Exif block itself is removed, and
// a field named "profile" read from a source's XMP or text. A file that is
// not a PNG, or holds none of those chunks, is left as it is. False, with the
// system's error, when the file could not be read or written, or is not a
// whole PNG.
bool removePngText(const std::wstring& path, PngText which = PngText::All);
