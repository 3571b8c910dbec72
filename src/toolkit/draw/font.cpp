#include "toolkit/draw/font.h"

#include <mutex>
#include <tuple>

namespace {

std::mutex fontsMutex;
std::map<std::tuple<std::wstring, int, FontStyle>, std::shared_ptr<Font>> knownFonts;
std::shared_ptr<Font> theDefaultFont;

}  // namespace

Result<std::shared_ptr<Font>> Font::NewFont(const std::wstring& family, int pointSize, FontStyle style) {
    if (style > 15) return std::unexpected(Error(L"invalid style"));
    std::lock_guard lock(fontsMutex);
    auto& slot = knownFonts[{family, pointSize, style}];
    if (!slot) slot = std::make_shared<Font>(family, pointSize, style);
    return slot;
}

HFONT Font::handleForDPI(int dpi) {
    if (auto it = dpi2hFont_.find(dpi); it != dpi2hFont_.end()) return it->second;
    LOGFONTW lf{};
    lf.lfHeight = -MulDiv(pointSize_, dpi, 72);
    lf.lfWeight = (style_ & FontBold) ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = (style_ & FontItalic) ? 1 : 0;
    lf.lfUnderline = (style_ & FontUnderline) ? 1 : 0;
    lf.lfStrikeOut = (style_ & FontStrikeOut) ? 1 : 0;
    lf.lfCharSet = DEFAULT_CHARSET;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfClipPrecision = 0;
    lf.lfQuality = CLEARTYPE_QUALITY;
    lf.lfPitchAndFamily = VARIABLE_PITCH | FF_SWISS;
    family_.copy(lf.lfFaceName, std::min<size_t>(family_.size(), LF_FACESIZE - 1));
    HFONT h = CreateFontIndirectW(&lf);
    if (!h) return nullptr;
    dpi2hFont_[dpi] = h;
    return h;
}

void Font::Dispose() {
    for (auto& [dpi, h] : dpi2hFont_) DeleteObject(h);
    dpi2hFont_.clear();
}

std::shared_ptr<Font> defaultFont() { return theDefaultFont; }

void initDefaultFont() {
    auto font = Font::NewFont(L"MS Shell Dlg 2", 8, 0);
    if (!font || !(*font)->handleForDPI(96)) stop(L"failed to create default font");
    theDefaultFont = *font;
}
