#pragma once
// Spacers: never shown, laid out whatever their visibility.

#include "toolkit/core/container.h"

class Spacer : public WidgetBase {
public:
    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;

    ::LayoutFlags layoutFlags = 0;
    ::Size sizeHint96dpi;
    bool greedyLocallyOnly = false;
};

Result<std::shared_ptr<Spacer>> newSpacer(Container* parent, LayoutFlags flags, Size sizeHint96dpi, bool greedyLocallyOnly);
// Takes the spare width that greedy widgets leave.
Result<std::shared_ptr<Spacer>> NewHSpacer(Container* parent);
Result<std::shared_ptr<Spacer>> NewVSpacer(Container* parent);
