#pragma once
// Fonts shared per (family, point size, style), with one handle per DPI.

#include <windows.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "base/error.h"

using FontStyle = std::uint8_t;
inline constexpr FontStyle FontBold = 1;
inline constexpr FontStyle FontItalic = 2;
inline constexpr FontStyle FontUnderline = 4;
inline constexpr FontStyle FontStrikeOut = 8;

class Font {
public:
    // The one font of the process for the triple, made on first use.
    // A style above 15 is "invalid style".
    static Result<std::shared_ptr<Font>> NewFont(const std::wstring& family, int pointSize, FontStyle style);

    const std::wstring& Family() const { return family_; }
    int PointSize() const { return pointSize_; }
    FontStyle Style() const { return style_; }

    // The handle for the DPI, made on first use; 0 when creation fails.
    HFONT handleForDPI(int dpi);
    void Dispose();

    Font(std::wstring family, int pointSize, FontStyle style)
        : family_(std::move(family)), pointSize_(pointSize), style_(style) {}
    ~Font() { Dispose(); }
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

private:
    std::map<int, HFONT> dpi2hFont_;
    std::wstring family_;
    int pointSize_;
    FontStyle style_;
};

// "MS Shell Dlg 2", 8 points: made by the toolkit's start-up.
std::shared_ptr<Font> defaultFont();
void initDefaultFont();
