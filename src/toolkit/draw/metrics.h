#pragma once
// Text and dialog-unit measurement for widget size hints.

#include <windows.h>

#include <memory>
#include <string>

#include "toolkit/draw/font.h"
#include "toolkit/draw/geometry.h"

// Average character width and height of the font at the DPI, cached
// process-wide.
Size dialogBaseUnits(const std::shared_ptr<Font>& font, int dpi);
Size dialogUnitsToPixels(const std::shared_ptr<Font>& font, int dpi, Size dlus);

// Without a width limit (0): the widest line and the sum of line heights of
// the "\n"-separated text, each line trimmed of trailing "\r" and blanks.
// With a limit: the text word-wrapped into that width. 0×0 on failure.
Size calculateTextSize(const std::shared_ptr<Font>& font, int dpi, const std::wstring& text, int width = 0);

// Pixel width of one string in the font, or -1 on failure.
int textWidth(const std::shared_ptr<Font>& font, int dpi, const std::wstring& text);
