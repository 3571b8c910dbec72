#pragma once
// Drawable images: the interface the image view draws through, and bitmaps
// decoded from files by GDI+.

#include <windows.h>

#include <memory>
#include <string>

#include "base/error.h"
#include "toolkit/draw/geometry.h"

class Image {
public:
    Image() = default;
    virtual ~Image() = default;
    Image(const Image&) = delete;
    Image& operator=(const Image&) = delete;
    virtual void Dispose() = 0;
    // Width and height in 96-dpi units.
    virtual ::Size Size() const = 0;
    virtual MaybeError draw(HDC dc, POINT at) = 0;
    virtual MaybeError drawStretched(HDC dc, Rect destination) = 0;
};

// Owns its GDI bitmap: moved, never copied.
class Bitmap : public Image {
public:
    Bitmap() = default;
    ~Bitmap() override { Dispose(); }
    Bitmap(Bitmap&& o) noexcept;
    Bitmap& operator=(Bitmap&& o) noexcept;
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;

    // Deletes the GDI bitmap and clears the record; a second call does nothing.
    void Dispose() override;
    ::Size Size() const override;
    MaybeError draw(HDC dc, POINT at) override { return drawStretched(dc, {at.x, at.y, size.Width, size.Height}); }
    // HALFTONE stretching for opaque bitmaps, per-pixel alpha otherwise.
    MaybeError drawStretched(HDC dc, Rect destination) override;

    HBITMAP hBmp = nullptr;
    ::Size size;  // pixels
    int dpi = 96;
    // 0 not yet known, 1 opaque, 2 has transparent pixels.
    unsigned char transparencyStatus = 0;

private:
    MaybeError checkTransparency();
};

// Decodes the file with GDI+. Errors name the GDI+ status and the path.
Result<std::shared_ptr<Bitmap>> NewBitmapFromFileForDPI(const std::wstring& path, int dpi);
// ".ico" (exactly) loads as an icon; anything else as a bitmap.
Result<std::shared_ptr<Image>> NewImageFromFileForDPI(const std::wstring& path, int dpi);

// The name of a GDI+ status value.
std::wstring gdiplusStatusName(int status);
