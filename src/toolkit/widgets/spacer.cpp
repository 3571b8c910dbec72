/*
 * Creates invisible widgets that exist only to take part in the layout, described by flags, a size
 * hint and a greediness scope.
 */
#include "toolkit/widgets/spacer.h"

Result<std::shared_ptr<Spacer>> newSpacer(Container* parent, LayoutFlags flags, Size sizeHint96dpi, bool greedyLocallyOnly) {
    auto s = std::make_shared<Spacer>();
    // Set before InitWidget, so a layout item made from then on already carries these values.
    s->layoutFlags = flags;
    s->sizeHint96dpi = sizeHint96dpi;
    s->greedyLocallyOnly = greedyLocallyOnly;
    if (MaybeError err = InitWidget(s.get(), parent, spacerWindowClass, 0, 0)) return std::unexpected(*err);
    return s;
}

Result<std::shared_ptr<Spacer>> NewHSpacer(Container* parent) {
    // Shrinkable both ways but growable and greedy only in width; the empty hint asks for no room.
    return newSpacer(parent, ShrinkableHorz | ShrinkableVert | GrowableHorz | GreedyHorz, {}, false);
}

Result<std::shared_ptr<Spacer>> NewVSpacer(Container* parent) {
    return newSpacer(parent, ShrinkableHorz | ShrinkableVert | GrowableVert | GreedyVert, {}, false);
}

std::shared_ptr<LayoutItem> Spacer::CreateLayoutItem(const std::shared_ptr<LayoutContext>&) {
    return std::make_shared<SpacerLayoutItem>(sizeHint96dpi, layoutFlags, greedyLocallyOnly);
}
