#include "toolkit/widgets/imageview.h"

#include <algorithm>

Result<std::shared_ptr<ImageView>> NewImageView(Container* parent) {
    auto iv = std::make_shared<ImageView>();
    ImageView* raw = iv.get();
    if (MaybeError err = initCustomWidget(raw, parent, 0, [raw](HDC dc, RECT) { return raw->drawImage(dc); }))
        return std::unexpected(*err);
    iv->invalidatesOnResize = true;
    iv->SetBackground(Brush::NullBrush());
    iv->MustRegisterProperty(L"Image", ::Property([] { return PropertyValue(); }, nullptr, &iv->ImageChanged()));
    iv->MustRegisterProperty(L"Margin", ::Property([raw] { return PropertyValue(static_cast<std::int64_t>(raw->Margin())); },
                                                   [raw](const PropertyValue& v) -> MaybeError {
                                                       const auto* n = std::get_if<std::int64_t>(&v);
                                                       if (!n) return Error(L"integer value required");
                                                       return raw->SetMargin(static_cast<int>(*n));
                                                   },
                                                   &iv->MarginChanged()));
    return iv;
}

void ImageView::SetMode(ImageViewMode m) {
    if (m == mode) return;
    mode = m;
    Invalidate();
    RequestLayout();
}

MaybeError ImageView::SetImage(std::shared_ptr<::Image> value) {
    if (value == image) return std::nullopt;
    const ::Size oldSize = image ? image->Size() : ::Size{};
    const ::Size newSize = value ? value->Size() : ::Size{};
    image = std::move(value);
    Invalidate();
    if (mode == ImageViewModeNatural && oldSize != newSize) RequestLayout();
    imageChangedPublisher.Publish();
    return std::nullopt;
}

MaybeError ImageView::SetMargin(int margin) {
    if (margin == margin96dpi) return std::nullopt;
    margin96dpi = margin;
    Invalidate();
    if (mode == ImageViewModeNatural) RequestLayout();
    marginChangedPublisher.Publish();
    return std::nullopt;
}

MaybeError ImageView::drawImage(HDC dc) {
    // A disposed image reports no size: nothing is drawn.
    if (!image || image->Size() == ::Size{}) return std::nullopt;
    const Rect client = ClientBoundsPixels();
    const int W = client.Width, H = client.Height;
    const int dpi = DPI();
    const int m = ::IntFrom96DPI(margin96dpi, dpi);
    const ::Size px = SizeFrom96DPI(image->Size(), dpi);
    int w = px.Width, h = px.Height;
    const int aw = W - 2 * m, ah = H - 2 * m;
    if (mode == ImageViewModeNaturalClipped || mode == ImageViewModeNaturalCentered)
        IntersectClipRect(dc, m, m, m + aw, m + ah);
    Rect dst;
    switch (mode) {
    case ImageViewModeFill:
        dst = {m, m, aw, ah};
        break;
    case ImageViewModeShrinkToFit:
    case ImageViewModeScaleToFit: {
        double factor = 1;
        if (mode == ImageViewModeScaleToFit || aw < w || ah < h)
            factor = std::min(static_cast<double>(aw) / w, static_cast<double>(ah) / h);
        w = static_cast<int>(w * factor);
        h = static_cast<int>(h * factor);
        dst = {m + (aw - w) / 2, m + (ah - h) / 2, w, h};
        break;
    }
    case ImageViewModeNatural:
    case ImageViewModeNaturalClipped:
        dst = {m, m, w, h};
        break;
    case ImageViewModeNaturalCentered:
        dst = {m + (W - 2 * m - w) / 2, m + (H - 2 * m - h) / 2, w, h};
        break;
    default:
        dst = {0, 0, w, h};
        break;
    }
    return image->drawStretched(dc, dst);
}

std::shared_ptr<LayoutItem> ImageView::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    const int dpi = ctx->dpi;
    const int m = ::IntFrom96DPI(margin96dpi, dpi);
    if (mode == ImageViewModeNatural) {
        ::Size s = image && image->Size() != ::Size{} ? SizeFrom96DPI(image->Size(), dpi) : SizeFrom96DPI({100, 100}, dpi);
        if (image) s = {s.Width + 2 * m, s.Height + 2 * m};
        return std::make_shared<FixedLayoutItem>(0, s, s);
    }
    return std::make_shared<FixedLayoutItem>(AllLayoutFlags, SizeFrom96DPI({100, 100}, dpi), ::Size{2 * m + 1, 2 * m + 1});
}
