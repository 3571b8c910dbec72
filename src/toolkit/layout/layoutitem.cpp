/*
 * Runs a layout pass over an item tree. Minimum sizes are gathered first, children before their
 * container, into the cache of the shared context. The pass then goes down from the root: a
 * container places its children within its client size, and each rectangle becomes the client size
 * of the container it was given to.
 */
#include "toolkit/layout/layoutitem.h"

#include <algorithm>

namespace {
// Guards every context's cache of effective minimum sizes.
std::mutex minSizeCacheMutex;
}  // namespace

Size effectiveMinSize(LayoutItem* item) {
    Size base;
    if (item->IsMinSizer()) base = item->MinSize();
    else if (item->IsIdealSizer()) base = item->IdealSize();
    const Geometry& g = item->geometry;
    // The maximum is applied last and wins: a base of 80 with a minimum of 100 and a maximum of 90
    // gives 90.
    Size m{std::max(base.Width, g.MinSize.Width), std::max(base.Height, g.MinSize.Height)};
    if (g.MaxSize.Width > 0 && g.MaxSize.Width < m.Width) m.Width = g.MaxSize.Width;
    if (g.MaxSize.Height > 0 && g.MaxSize.Height < m.Height) m.Height = g.MaxSize.Height;
    return m;
}

Size ContainerLayoutItem::MinSizeEffectiveForChild(LayoutItem* child) {
    LayoutContext* context = ctx.get();
    {
        std::lock_guard lock(minSizeCacheMutex);
        // A container without a context takes its parent's, else makes one. GetDpiForWindow
        // returns 0 for an invalid handle, hence the 96.
        if (!ctx) {
            ctx = parent && parent->ctx ? parent->ctx : std::make_shared<LayoutContext>(GetDpiForWindow(handle) ? static_cast<int>(GetDpiForWindow(handle)) : 96);
        }
        context = ctx.get();
        if (auto it = context->layoutItem2MinSizeEffective.find(child); it != context->layoutItem2MinSizeEffective.end())
            return it->second;
    }
    // Computed outside the lock: a container child asks its own children.
    const Size m = effectiveMinSize(child);
    // Another thread may have stored this child meanwhile; its entry is then replaced.
    std::lock_guard lock(minSizeCacheMutex);
    context->layoutItem2MinSizeEffective[child] = m;
    return m;
}

std::vector<LayoutItem*> ContainerLayoutItem::itemsToLayout() {
    std::vector<LayoutItem*> out;
    for (auto& child : children) {
        LayoutItem* item = child.get();
        if (!item->IsSpacer() && !item->visible && !item->geometry.ConsumingSpaceWhenInvisible) continue;
        Size ideal;
        if (item->IsIdealSizer() && !item->HasHeightForWidth()) ideal = item->IdealSize();
        // One nonzero dimension is enough to stay: an ideal of 0×20 keeps an item without flags.
        // An item whose height follows its width counts as 0×0 here and needs a flag.
        if (ideal.Width == 0 && ideal.Height == 0 && item->Flags() == 0) continue;
        out.push_back(item);
    }
    return out;
}

// Nested containers answer for their own children. Invisible children count too, and no children
// gives false.
bool ContainerLayoutItem::HasHeightForWidth() {
    return std::any_of(children.begin(), children.end(), [](const auto& c) { return c->HasHeightForWidth(); });
}

namespace {

void fillMinSizeCache(ContainerLayoutItem* container) {
    for (auto& child : container->children) {
        // Goes down first, so that a container's minimum finds those of its children in the cache.
        if (ContainerLayoutItem* sub = child->AsContainerItem()) fillMinSizeCache(sub);
        container->MinSizeEffectiveForChild(child.get());
    }
    if (container->parent) container->parent->MinSizeEffectiveForChild(container);
}

bool computeSubtree(ContainerLayoutItem* container, Size size, const std::function<bool()>& cancelled,
                    std::vector<LayoutResult>& out) {
    // Must come before PerformLayout, which reads it.
    container->geometry.ClientSize = size;
    std::vector<LayoutResultItem> results = container->PerformLayout();
    if (cancelled()) return false;
    // Added before the descent, so a container's result precedes those of the containers inside
    // it.
    out.push_back({container, results});
    for (auto& r : results) {
        if (cancelled()) return false;
        r.Item->geometry.Size = r.Bounds.Size();
        if (ContainerLayoutItem* sub = r.Item->AsContainerItem())
            if (!computeSubtree(sub, r.Bounds.Size(), cancelled, out)) return false;
    }
    return true;
}

}  // namespace

std::vector<LayoutResult> layoutTree(const std::shared_ptr<ContainerLayoutItem>& root, Size clientSize,
                                     const std::function<bool()>& cancelled) {
    fillMinSizeCache(root.get());
    std::vector<LayoutResult> out;
    // A partial result is dropped. A finished pass holds at least the root's entry, so an empty
    // list means it was cancelled.
    if (!computeSubtree(root.get(), clientSize, cancelled, out)) return {};
    return out;
}
