#include "toolkit/draw/icon.h"

#include <commctrl.h>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// comctl32 version 6 exports it; the import library here does not list it.
HRESULT loadIconWithScaleDown(const wchar_t* path, int width, int height, HICON* icon) {
    using Fn = HRESULT(WINAPI*)(HINSTANCE, PCWSTR, int, int, HICON*);
    static const Fn fn = [] {
        HMODULE comctl = GetModuleHandleW(L"comctl32.dll");
        if (!comctl) comctl = LoadLibraryExW(L"comctl32.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
        return comctl ? reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(comctl, "LoadIconWithScaleDown")))
                      : nullptr;
    }();
    if (!fn) return HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
    return fn(nullptr, path, width, height, icon);
}

}  // namespace

Result<std::shared_ptr<Icon>> Icon::NewIconFromFileWithSize(const std::wstring& path, ::Size size) {
    if (size.Width == 0 || size.Height == 0)
        size = {GetSystemMetricsForDpi(SM_CXSMICON, 96), GetSystemMetricsForDpi(SM_CYSMICON, 96)};
    auto icon = std::make_shared<Icon>();
    icon->filePath = path;
    icon->size96dpi = size;
    if (auto h = icon->handleForDPIWithError(96); !h) return std::unexpected(h.error());
    return icon;
}

Result<HICON> Icon::handleForDPIWithError(int dpi) {
    if (auto it = dpi2hIcon.find(dpi); it != dpi2hIcon.end()) return it->second;
    wchar_t full[MAX_PATH * 4];
    const DWORD n = GetFullPathNameW(filePath.c_str(), MAX_PATH * 4, full, nullptr);
    const std::wstring absolute = n > 0 && n < MAX_PATH * 4 ? std::wstring(full, n) : filePath;
    const ::Size px = SizeFrom96DPI(size96dpi, dpi);
    HICON h = nullptr;
    const HRESULT hr = loadIconWithScaleDown(absolute.c_str(), px.Width, px.Height, &h);
    if (FAILED(hr) || !h) {
        SetLastError(static_cast<DWORD>(hr));
        return std::unexpected(lastError(L"LoadIconWithScaleDown"));
    }
    dpi2hIcon[dpi] = h;
    return h;
}

Icon::Icon(Icon&& o) noexcept
    : filePath(std::move(o.filePath)), dpi2hIcon(std::exchange(o.dpi2hIcon, {})), size96dpi(o.size96dpi),
      isStock(o.isStock) {}

Icon& Icon::operator=(Icon&& o) noexcept {
    if (this != &o) {
        Dispose();
        filePath = std::move(o.filePath);
        dpi2hIcon = std::exchange(o.dpi2hIcon, {});
        size96dpi = o.size96dpi;
        isStock = o.isStock;
    }
    return *this;
}

void Icon::Dispose() {
    if (!isStock)
        for (auto& [dpi, h] : dpi2hIcon) DestroyIcon(h);
    dpi2hIcon.clear();
}

MaybeError Icon::draw(HDC dc, POINT at) {
    return drawStretched(dc, {at.x, at.y, size96dpi.Width, size96dpi.Height});
}

MaybeError Icon::drawStretched(HDC dc, Rect dst) {
    auto h = handleForDPIWithError(static_cast<int>(std::lround(96.0 * dst.Width / std::max(1, size96dpi.Width))));
    if (!h) return h.error();
    if (!DrawIconEx(dc, dst.X, dst.Y, *h, dst.Width, dst.Height, 0, nullptr, DI_NORMAL)) return lastError(L"DrawIconEx");
    return std::nullopt;
}
