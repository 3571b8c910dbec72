#pragma once
// The image view: one image drawn by a mode inside a margin.

#include "toolkit/widgets/customwidget.h"
#include "toolkit/draw/image.h"

enum ImageViewMode {
    ImageViewModeNatural = 0,
    ImageViewModeNaturalClipped = 1,
    ImageViewModeNaturalCentered = 2,
    ImageViewModeShrinkToFit = 3,
    ImageViewModeScaleToFit = 4,
    ImageViewModeFill = 5,
};

class ImageView : public CustomWidget {
public:
    ImageViewMode Mode() const { return mode; }
    void SetMode(ImageViewMode m);
    std::shared_ptr<::Image> Image() const { return image; }
    // Never disposes an image: the caller that made it does.
    MaybeError SetImage(std::shared_ptr<::Image> value);
    Event& ImageChanged() { return imageChangedPublisher.Event(); }
    int Margin() const { return margin96dpi; }
    MaybeError SetMargin(int margin);
    Event& MarginChanged() { return marginChangedPublisher.Event(); }

    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;

    std::shared_ptr<::Image> image;
    EventPublisher imageChangedPublisher;
    int margin96dpi = 0;
    EventPublisher marginChangedPublisher;
    ImageViewMode mode = ImageViewModeNatural;

    MaybeError drawImage(HDC dc);
};

Result<std::shared_ptr<ImageView>> NewImageView(Container* parent);
