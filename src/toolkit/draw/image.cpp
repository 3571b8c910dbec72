#include "toolkit/draw/image.h"

#include <gdiplus.h>

#include <cmath>
#include <vector>

#include "toolkit/draw/dc.h"
#include "toolkit/draw/icon.h"

namespace {

// GDI+ runs for one load and is shut down after it.
class GdiplusSession {
public:
    GdiplusSession() {
        Gdiplus::GdiplusStartupInput input;
        status_ = static_cast<int>(Gdiplus::GdiplusStartup(&token_, &input, nullptr));
    }
    ~GdiplusSession() {
        if (status_ == 0) Gdiplus::GdiplusShutdown(token_);
    }
    GdiplusSession(const GdiplusSession&) = delete;
    GdiplusSession& operator=(const GdiplusSession&) = delete;
    int status() const { return status_; }

private:
    ULONG_PTR token_ = 0;
    int status_ = 0;
};

}  // namespace

std::wstring gdiplusStatusName(int status) {
    static const wchar_t* names[] = {L"Ok",
                                     L"GenericError",
                                     L"InvalidParameter",
                                     L"OutOfMemory",
                                     L"ObjectBusy",
                                     L"InsufficientBuffer",
                                     L"NotImplemented",
                                     L"Win32Error",
                                     L"WrongState",
                                     L"Aborted",
                                     L"FileNotFound",
                                     L"ValueOverflow",
                                     L"AccessDenied",
                                     L"UnknownImageFormat",
                                     L"FontFamilyNotFound",
                                     L"FontStyleNotFound",
                                     L"NotTrueTypeFont",
                                     L"UnsupportedGdiplusVersion",
                                     L"GdiplusNotInitialized",
                                     L"PropertyNotFound",
                                     L"PropertyNotSupported",
                                     L"ProfileNotFound"};
    if (status < 0 || status > 21) return L"Unknown Status Value";
    return names[status];
}

Result<std::shared_ptr<Bitmap>> NewBitmapFromFileForDPI(const std::wstring& path, int dpi) {
    GdiplusSession session;
    if (session.status() != 0)
        return std::unexpected(Error(L"GdiplusStartup failed with status '" + gdiplusStatusName(session.status()) + L"'"));
    Gdiplus::GpBitmap* gp = nullptr;
    int status = Gdiplus::DllExports::GdipCreateBitmapFromFile(path.c_str(), &gp);
    if (status != 0)
        return std::unexpected(Error(L"GdipCreateBitmapFromFile failed with status '" + gdiplusStatusName(status) +
                                     L"' for file '" + path + L"'"));
    HBITMAP hbmp = nullptr;
    status = Gdiplus::DllExports::GdipCreateHBITMAPFromBitmap(gp, &hbmp, 0);
    Gdiplus::DllExports::GdipDisposeImage(gp);
    if (status != 0)
        return std::unexpected(Error(L"GdipCreateHBITMAPFromBitmap failed with status '" + gdiplusStatusName(status) +
                                     L"' for file '" + path + L"'"));
    UniqueGdiObject<HBITMAP> owned(hbmp);
    DIBSECTION ds{};
    if (GetObjectW(hbmp, sizeof(ds), &ds) == 0) return std::unexpected(Error(L"GetObject failed"));
    auto bmp = std::make_shared<Bitmap>();
    bmp->hBmp = owned.release();
    bmp->size = {static_cast<int>(ds.dsBmih.biWidth), static_cast<int>(std::abs(ds.dsBmih.biHeight))};
    bmp->dpi = dpi;
    return bmp;
}

Result<std::shared_ptr<Image>> NewImageFromFileForDPI(const std::wstring& path, int dpi) {
    if (path.size() >= 4 && path.compare(path.size() - 4, 4, L".ico") == 0) {
        auto icon = Icon::NewIconFromFileWithSize(path, {});
        if (!icon) return std::unexpected(icon.error());
        return std::static_pointer_cast<Image>(*icon);
    }
    auto bmp = NewBitmapFromFileForDPI(path, dpi);
    if (!bmp) return std::unexpected(bmp.error());
    return std::static_pointer_cast<Image>(*bmp);
}

Bitmap::Bitmap(Bitmap&& o) noexcept
    : hBmp(std::exchange(o.hBmp, nullptr)), size(std::exchange(o.size, {})), dpi(std::exchange(o.dpi, 96)),
      transparencyStatus(std::exchange(o.transparencyStatus, 0)) {}

Bitmap& Bitmap::operator=(Bitmap&& o) noexcept {
    if (this != &o) {
        Dispose();
        hBmp = std::exchange(o.hBmp, nullptr);
        size = std::exchange(o.size, {});
        dpi = std::exchange(o.dpi, 96);
        transparencyStatus = std::exchange(o.transparencyStatus, 0);
    }
    return *this;
}

void Bitmap::Dispose() {
    if (!hBmp) return;
    DeleteObject(hBmp);
    hBmp = nullptr;
    size = {};
    dpi = 96;
    transparencyStatus = 0;
}

::Size Bitmap::Size() const {
    if (!hBmp) return {};
    return SizeTo96DPI(size, dpi);
}

MaybeError Bitmap::checkTransparency() {
    if (transparencyStatus != 0) return std::nullopt;
    WindowDC screen(nullptr);
    if (!screen.get()) return Error(L"GetDC");
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    if (!GetDIBits(screen.get(), hBmp, 0, 0, nullptr, &bi, DIB_RGB_COLORS)) return Error(L"GetDIBits #1");
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const int height = std::abs(bi.bmiHeader.biHeight);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(bi.bmiHeader.biWidth) * height);
    bi.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size() * 4);
    if (!GetDIBits(screen.get(), hBmp, 0, static_cast<UINT>(height), pixels.data(), &bi, DIB_RGB_COLORS)) return Error(L"GetDIBits #2");
    transparencyStatus = 1;
    for (std::uint32_t p : pixels)
        if ((p >> 24) == 0) {
            transparencyStatus = 2;
            break;
        }
    return std::nullopt;
}

MaybeError Bitmap::drawStretched(HDC dc, Rect dst) {
    if (!hBmp) return Error(L"bitmap disposed");
    if (MaybeError err = checkTransparency()) return err;
    MemoryDC mem(nullptr);
    if (!mem.get()) return Error(L"CreateCompatibleDC failed");
    ScopedSelect selected(mem.get(), hBmp);
    if (!selected) return Error(L"SelectObject failed");
    if ((dst.Width != size.Width || dst.Height != size.Height) && transparencyStatus == 1) {
        if (!SetStretchBltMode(dc, HALFTONE)) return Error(L"SetStretchBltMode");
        if (!StretchBlt(dc, dst.X, dst.Y, dst.Width, dst.Height, mem.get(), 0, 0, size.Width, size.Height, SRCCOPY))
            return Error(L"StretchBlt failed");
        return std::nullopt;
    }
    BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    if (!AlphaBlend(dc, dst.X, dst.Y, dst.Width, dst.Height, mem.get(), 0, 0, size.Width, size.Height, blend))
        return Error(L"AlphaBlend failed");
    return std::nullopt;
}
