#pragma once
// The layout vocabulary: flags, orientation, alignment and the sizes a
// widget keeps of its last layout.

#include <cstdint>

#include "toolkit/draw/geometry.h"

// How an item may deviate from its ideal size.
using LayoutFlags = std::uint8_t;
inline constexpr LayoutFlags ShrinkableHorz = 1;
inline constexpr LayoutFlags ShrinkableVert = 2;
inline constexpr LayoutFlags GrowableHorz = 4;
inline constexpr LayoutFlags GrowableVert = 8;
inline constexpr LayoutFlags GreedyHorz = 16;
inline constexpr LayoutFlags GreedyVert = 32;
// Shrinkable and growable both ways, greedy neither.
inline constexpr LayoutFlags ShrinkableAndGrowable = ShrinkableHorz | ShrinkableVert | GrowableHorz | GrowableVert;
// All six: an item that simply wants all space.
inline constexpr LayoutFlags AllLayoutFlags = ShrinkableAndGrowable | GreedyHorz | GreedyVert;

enum Orientation : std::uint8_t { Horizontal = 1, Vertical = 2 };

// 0 is "default"; otherwise 1 + h + 3v with h, v in {0 near, 1 centre, 2 far}.
using Alignment2D = std::uint8_t;
inline constexpr Alignment2D AlignHVDefault = 0;
inline constexpr Alignment2D AlignHNearVNear = 1;
inline constexpr Alignment2D AlignHCenterVNear = 2;
inline constexpr Alignment2D AlignHFarVNear = 3;
inline constexpr Alignment2D AlignHNearVCenter = 4;
inline constexpr Alignment2D AlignHCenterVCenter = 5;
inline constexpr Alignment2D AlignHFarVCenter = 6;
inline constexpr Alignment2D AlignHNearVFar = 7;
inline constexpr Alignment2D AlignHCenterVFar = 8;
inline constexpr Alignment2D AlignHFarVFar = 9;

enum class AlignPart { Near, Center, Far };

inline AlignPart horizontalPart(Alignment2D a) {
    if (a == 1 || a == 4 || a == 7) return AlignPart::Near;
    if (a == 3 || a == 6 || a == 9) return AlignPart::Far;
    return AlignPart::Center;
}

inline AlignPart verticalPart(Alignment2D a) {
    if (a >= 1 && a <= 3) return AlignPart::Near;
    if (a >= 7 && a <= 9) return AlignPart::Far;
    return AlignPart::Center;
}

// What a widget keeps of its last layout, and what a pass copies into items.
struct Geometry {
    Alignment2D Alignment = AlignHVDefault;
    ::Size MinSize;
    ::Size MaxSize;
    ::Size IdealSize;
    ::Size Size;
    ::Size ClientSize;
    bool ConsumingSpaceWhenInvisible = false;
};
