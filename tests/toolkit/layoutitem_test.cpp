// Item trees of nested boxes, laid out with no window: each case builds a
// tree of boxes around fixed items and states the exact rectangle of every
// item it names, relative to the box that holds it.

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/layout/layoutitem.h"

namespace {

constexpr LayoutFlags kExpanding = ShrinkableHorz | GrowableHorz | GreedyHorz;

std::shared_ptr<LayoutItem> item(LayoutFlags flags, Size ideal, Size min, int stretch = 1) {
    auto i = std::make_shared<FixedLayoutItem>(flags, ideal, min);
    i->stretch = stretch;
    return i;
}

std::shared_ptr<LayoutItem> box(Orientation o, std::vector<std::shared_ptr<LayoutItem>> children,
                                Margins margins96dpi = {}, int spacing96dpi = 0) {
    auto b = std::make_shared<BoxLayoutItem>();
    b->orientation = o;
    b->margins96dpi = margins96dpi;
    b->spacing96dpi = spacing96dpi;
    for (auto& child : children) {
        child->parent = b.get();
        b->children.push_back(std::move(child));
    }
    return b;
}

// One context for the whole tree, as a pass gives it.
void share(const std::shared_ptr<LayoutContext>& ctx, LayoutItem* item) {
    item->ctx = ctx;
    if (ContainerLayoutItem* c = item->AsContainerItem())
        for (auto& child : c->children) share(ctx, child.get());
}

// A tree and the items whose rectangles a case states, in its order.
struct Tree {
    std::shared_ptr<LayoutItem> root;
    std::vector<LayoutItem*> named;
};

struct TreeCase {
    std::string name;
    int dpi;
    Size client;
    std::function<Tree()> build;
    std::vector<Rect> expected;
};

std::ostream& operator<<(std::ostream& os, const TreeCase& c) { return os << c.name; }

std::string described(const Rect& r) {
    return "{" + std::to_string(r.X) + ", " + std::to_string(r.Y) + ", " + std::to_string(r.Width) + ", " +
           std::to_string(r.Height) + "}";
}

const TreeCase treeCases[] = {
    // The row asks for its two items' 100 × 20 and, growable across the
    // column, gets its whole width; its items share that width.
    {"ARowInAColumnTakesTheColumnsWidth", 96, {200, 100},
     [] {
         auto a = item(GrowableHorz, {50, 20}, {50, 20});
         auto b = item(GrowableHorz, {50, 20}, {50, 20});
         auto c = item(0, {60, 20}, {60, 20});
         auto r = box(Horizontal, {a, b});
         return Tree{box(Vertical, {r, c}), {r.get(), a.get(), b.get(), c.get()}};
     },
     {{0, 15, 200, 20}, {0, 0, 100, 20}, {100, 0, 100, 20}, {70, 65, 60, 20}}},
    // The greedy box is served first: its minimum of 10 and all 240 spare.
    {"AGreedyChildMakesItsBoxGreedy", 96, {300, 40},
     [] {
         auto a = item(GrowableHorz, {50, 20}, {50, 20});
         auto b = item(kExpanding, {100, 20}, {10, 20});
         auto boxA = box(Horizontal, {a});
         auto boxB = box(Horizontal, {b});
         return Tree{box(Horizontal, {boxA, boxB}), {boxA.get(), boxB.get(), a.get(), b.get()}};
     },
     {{0, 10, 50, 20}, {50, 10, 250, 20}, {0, 0, 50, 20}, {0, 0, 250, 20}}},
    {"ItemsCarryTheirStretchFactors", 96, {600, 40},
     [] {
         auto a = item(kExpanding, {100, 20}, {10, 20}, 1);
         auto b = item(kExpanding, {100, 20}, {10, 20}, 2);
         return Tree{box(Horizontal, {a, b}), {a.get(), b.get()}};
     },
     {{0, 10, 203, 20}, {203, 10, 397, 20}}},
    // At 144 dpi margins of 6, 4 and a spacing of 4 become 9, 6 and 6:
    // (282 − 80 − 6) ÷ 2 = 98 more for each.
    {"MarginsAndSpacingScaleWithTheDpi", 144, {300, 60},
     [] {
         auto a = item(GrowableHorz, {40, 20}, {40, 20});
         auto b = item(GrowableHorz, {40, 20}, {40, 20});
         return Tree{box(Horizontal, {a, b}, {6, 4, 6, 4}, 4), {a.get(), b.get()}};
     },
     {{9, 20, 138, 20}, {153, 20, 138, 20}}},
    {"AnInvisibleItemTakesNoRoom", 96, {300, 40},
     [] {
         auto a = item(0, {100, 20}, {100, 20});
         auto hidden = item(0, {100, 20}, {100, 20});
         auto c = item(0, {100, 20}, {100, 20});
         hidden->visible = false;
         return Tree{box(Horizontal, {a, hidden, c}), {a.get(), c.get()}};
     },
     {{25, 10, 100, 20}, {175, 10, 100, 20}}},
    {"AnInvisibleItemThatKeepsItsPlaceTakesItsRoom", 96, {300, 40},
     [] {
         auto a = item(0, {100, 20}, {100, 20});
         auto hidden = item(0, {100, 20}, {100, 20});
         auto c = item(0, {100, 20}, {100, 20});
         hidden->visible = false;
         hidden->geometry.ConsumingSpaceWhenInvisible = true;
         return Tree{box(Horizontal, {a, hidden, c}), {a.get(), hidden.get(), c.get()}};
     },
     {{0, 10, 100, 20}, {100, 10, 100, 20}, {200, 10, 100, 20}}},
};

class LayoutTree : public testing::TestWithParam<TreeCase> {};

}  // namespace

TEST_P(LayoutTree, PlacesEveryItemExactly) {
    const TreeCase& c = GetParam();
    const Tree tree = c.build();
    share(std::make_shared<LayoutContext>(c.dpi), tree.root.get());
    auto root = std::static_pointer_cast<ContainerLayoutItem>(tree.root);
    std::map<const LayoutItem*, Rect> placed;
    for (const LayoutResult& r : layoutTree(root, c.client, [] { return false; }))
        for (const LayoutResultItem& i : r.items) placed[i.Item] = i.Bounds;
    ASSERT_EQ(tree.named.size(), c.expected.size());
    for (size_t i = 0; i < c.expected.size(); ++i) {
        auto found = placed.find(tree.named[i]);
        ASSERT_NE(found, placed.end()) << "item " << i << " was not placed";
        EXPECT_EQ(described(found->second), described(c.expected[i])) << "item " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, LayoutTree, testing::ValuesIn(treeCases),
                         [](const testing::TestParamInfo<TreeCase>& info) { return info.param.name; });
