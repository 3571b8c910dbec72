#pragma once
// The box engine: a row or a column of item records in, one rectangle per
// record out. It knows no window and no item tree, so that a pass can run off
// the window thread and a test can state the exact rectangles it expects.
//
// The rules, along the box (width in a row, height in a column):
// - Each item starts from its hint when it may only shrink, else from its
//   minimum.
// - When the starts overflow the room, the items that may only shrink give
//   the overflow up in proportion to what lies between hint and minimum.
// - Spare room goes to greedy items first, then to greedy spacers, then to
//   the growable rest, by stretch factor within each group; what one item
//   cannot take because of its maximum passes to those after it.
// - What nobody takes is shared equally, and each item sits in its share as
//   its alignment says (centred by default), as it does across the box.

#include <functional>
#include <vector>

#include "toolkit/layout/geometry.h"

// One item as its box sees it, in pixels.
struct BoxItem {
    Size hint;     // the size it prefers; 0×0 when it states none
    Size minimum;  // the least it must have
    Size maximum;  // the most it may have; 0 in a dimension means no bound
    LayoutFlags policy = 0;
    int stretch = 1;  // its weight against the others of its group
    Alignment2D alignment = AlignHVDefault;  // 0: the box's
    bool spacer = false;
    // Set for an item whose height follows its width (wrapping text, a box
    // of such items); its height in a column is then its height for the
    // column's width, and in a row its height for the width it gets.
    std::function<int(int)> heightForWidth;
};

// What the box itself brings, in pixels.
struct BoxFrame {
    Orientation orientation = Horizontal;
    Alignment2D alignment = AlignHVDefault;
    Margins margins;
    int spacing = 0;
};

// One rectangle per item, in the items' order, relative to the origin that
// bounds is given in.
std::vector<Rect> layoutBox(const std::vector<BoxItem>& items, const BoxFrame& box, Rect bounds);

// The least size the box needs when laid out in size: the margins, the
// items' minimums and spacing along, and the largest minimum across (for an
// item whose height follows its width, its height for the width it gets).
Size boxMinimumSize(const std::vector<BoxItem>& items, const BoxFrame& box, Size size);
