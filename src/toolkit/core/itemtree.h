#pragma once
// Building layout item trees from windows, and applying results to them.

#include <memory>
#include <vector>

#include "base/error.h"
#include "toolkit/layout/layoutitem.h"

class Container;
class WidgetBase;

// The container's item with its children's items below it, in a new
// context for the container's DPI (or the given one).
std::shared_ptr<ContainerLayoutItem> CreateLayoutItemsForContainer(Container* container, int dpi = 0);
std::shared_ptr<ContainerLayoutItem> createLayoutItemsForContainerWithContext(Container* container,
                                                                              const std::shared_ptr<LayoutContext>& ctx);
// The widget's item (none for a container without a layout), in a new context.
std::shared_ptr<LayoutItem> createLayoutItemForWidget(WidgetBase* widget);
std::shared_ptr<LayoutItem> createLayoutItemForWidgetWithContext(WidgetBase* widget,
                                                                 const std::shared_ptr<LayoutContext>& ctx);

// Moves the children, one deferred batch per container; then gives the focus
// to the form's first candidate when nothing inside the form holds it.
MaybeError applyLayoutResults(const std::vector<LayoutResult>& results);
