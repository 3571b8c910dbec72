#include "toolkit/draw/metrics.h"

#include "toolkit/draw/dc.h"

#include <map>
#include <mutex>
#include <tuple>

namespace {

std::mutex unitsMutex;
std::map<std::tuple<std::wstring, int, FontStyle, int>, Size> unitsCache;

// The thread's measuring DC, released when the thread ends.
HDC measuringDC() {
    thread_local MemoryDC measuring(nullptr);
    return measuring.get();
}

// The measuring DC with the font selected for the object's lifetime.
class FontDC {
public:
    FontDC(const std::shared_ptr<Font>& font, int dpi)
        : dc_(measuringDC()), select_(dc_, font ? font->handleForDPI(dpi) : nullptr) {}
    HDC get() const { return dc_; }

private:
    HDC dc_;
    ScopedSelect select_;
};

}  // namespace

Size dialogBaseUnits(const std::shared_ptr<Font>& font, int dpi) {
    const auto key = std::make_tuple(font ? font->Family() : L"", font ? font->PointSize() : 0,
                                     font ? font->Style() : FontStyle{0}, dpi);
    {
        std::lock_guard lock(unitsMutex);
        if (auto it = unitsCache.find(key); it != unitsCache.end()) return it->second;
    }
    FontDC dc(font, dpi);
    Size units{8, 16};
    if (dc.get()) {
        TEXTMETRICW tm{};
        SIZE ext{};
        static const wchar_t alphabet[] = L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
        if (GetTextMetricsW(dc.get(), &tm) && GetTextExtentPoint32W(dc.get(), alphabet, 52, &ext)) {
            units = {(ext.cx / 26 + 1) / 2, static_cast<int>(tm.tmHeight)};
            std::lock_guard lock(unitsMutex);
            unitsCache[key] = units;
        }
    }
    return units;
}

Size dialogUnitsToPixels(const std::shared_ptr<Font>& font, int dpi, Size dlus) {
    const Size base = dialogBaseUnits(font, dpi);
    return {MulDiv(dlus.Width, base.Width, 4), MulDiv(dlus.Height, base.Height, 8)};
}

int textWidth(const std::shared_ptr<Font>& font, int dpi, const std::wstring& text) {
    FontDC dc(font, dpi);
    SIZE ext{};
    if (!dc.get() || !GetTextExtentPoint32W(dc.get(), text.c_str(), static_cast<int>(text.size()), &ext)) return -1;
    return ext.cx;
}

Size calculateTextSize(const std::shared_ptr<Font>& font, int dpi, const std::wstring& text, int width) {
    FontDC dc(font, dpi);
    if (!dc.get()) return {};
    if (width > 0) {
        RECT r{0, 0, width, 9999999};
        if (!DrawTextW(dc.get(), text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT | DT_WORDBREAK | DT_EDITCONTROL))
            return {};
        return {r.right - r.left, r.bottom - r.top};
    }
    Size total;
    size_t start = 0;
    for (;;) {
        size_t end = text.find(L'\n', start);
        std::wstring line = text.substr(start, end == std::wstring::npos ? std::wstring::npos : end - start);
        while (!line.empty() && (line.back() == L'\r' || line.back() == L' ' || line.back() == L'\t')) line.pop_back();
        SIZE ext{};
        if (!GetTextExtentPoint32W(dc.get(), line.empty() ? L" " : line.c_str(), line.empty() ? 1 : static_cast<int>(line.size()), &ext))
            return {};
        total.Width = std::max<int>(total.Width, line.empty() ? 0 : ext.cx);
        total.Height += ext.cy;
        if (end == std::wstring::npos) break;
        start = end + 1;
    }
    return total;
}
