#pragma once
// Icons loaded from .ico files, with one handle per DPI.

#include <windows.h>

#include <map>
#include <memory>
#include <string>

#include "base/error.h"
#include "toolkit/draw/image.h"
#include "toolkit/draw/geometry.h"

// Owns its icon handles: moved, never copied.
class Icon : public Image {
public:
    Icon() = default;
    Icon(Icon&& o) noexcept;
    Icon& operator=(Icon&& o) noexcept;
    Icon(const Icon&) = delete;
    Icon& operator=(const Icon&) = delete;

    // A size with a zero dimension becomes the small-icon size at 96 dpi.
    // The handle for 96 dpi is loaded at once; its failure is the error.
    static Result<std::shared_ptr<Icon>> NewIconFromFileWithSize(const std::wstring& path, ::Size size);

    ::Size Size() const override { return size96dpi; }
    // The handle for the DPI, loaded at size96dpi × dpi ÷ 96 on first use.
    Result<HICON> handleForDPIWithError(int dpi);
    void Dispose() override;
    MaybeError draw(HDC dc, POINT at) override;
    MaybeError drawStretched(HDC dc, Rect destination) override;

    ~Icon() override { Dispose(); }

    std::wstring filePath;
    std::map<int, HICON> dpi2hIcon;
    ::Size size96dpi;
    bool isStock = false;
};
