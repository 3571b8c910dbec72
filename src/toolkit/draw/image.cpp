#include "toolkit/draw/image.h"

#include <gdiplus.h>

#include <cmath>
#include <vector>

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
    DIBSECTION ds{};
    if (GetObjectW(hbmp, sizeof(ds), &ds) == 0) {
        DeleteObject(hbmp);
        return std::unexpected(Error(L"GetObject failed"));
    }
    auto bmp = std::make_shared<Bitmap>();
    bmp->hBmp = hbmp;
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
    HDC screen = GetDC(nullptr);
    if (!screen) return Error(L"GetDC");
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    if (!GetDIBits(screen, hBmp, 0, 0, nullptr, &bi, DIB_RGB_COLORS)) {
        ReleaseDC(nullptr, screen);
        return Error(L"GetDIBits #1");
    }
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    const int height = std::abs(bi.bmiHeader.biHeight);
    std::vector<std::uint32_t> pixels(static_cast<size_t>(bi.bmiHeader.biWidth) * height);
    bi.bmiHeader.biSizeImage = static_cast<DWORD>(pixels.size() * 4);
    const int lines = GetDIBits(screen, hBmp, 0, static_cast<UINT>(height), pixels.data(), &bi, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (!lines) return Error(L"GetDIBits #2");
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
    HDC mem = CreateCompatibleDC(nullptr);
    if (!mem) return Error(L"CreateCompatibleDC failed");
    HGDIOBJ old = SelectObject(mem, hBmp);
    MaybeError result;
    if (!old) {
        result = Error(L"SelectObject failed");
    } else if ((dst.Width != size.Width || dst.Height != size.Height) && transparencyStatus == 1) {
        if (!SetStretchBltMode(dc, HALFTONE)) result = Error(L"SetStretchBltMode");
        else if (!StretchBlt(dc, dst.X, dst.Y, dst.Width, dst.Height, mem, 0, 0, size.Width, size.Height, SRCCOPY))
            result = Error(L"StretchBlt failed");
    } else {
        BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        if (!AlphaBlend(dc, dst.X, dst.Y, dst.Width, dst.Height, mem, 0, 0, size.Width, size.Height, blend))
            result = Error(L"AlphaBlend failed");
    }
    if (old) SelectObject(mem, old);
    DeleteDC(mem);
    return result;
}
