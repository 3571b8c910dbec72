#pragma once
// The layout vocabulary: sizes, rectangles, margins, flags and alignment.

#include <cmath>
#include <cstdint>

struct Size {
    int Width = 0;
    int Height = 0;
    bool operator==(const Size&) const = default;
    bool operator<(const Size& o) const { return Width != o.Width ? Width < o.Width : Height < o.Height; }
};

struct Rect {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool operator==(const Rect&) const = default;
    ::Size Size() const { return {Width, Height}; }
};

struct Margins {
    int HNear = 0;  // left
    int VNear = 0;  // top
    int HFar = 0;   // right
    int VFar = 0;   // bottom
    bool operator==(const Margins&) const = default;
};

// How an item may deviate from its ideal size.
using LayoutFlags = std::uint8_t;
inline constexpr LayoutFlags ShrinkableHorz = 1;
inline constexpr LayoutFlags ShrinkableVert = 2;
inline constexpr LayoutFlags GrowableHorz = 4;
inline constexpr LayoutFlags GrowableVert = 8;
inline constexpr LayoutFlags GreedyHorz = 16;
inline constexpr LayoutFlags GreedyVert = 32;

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

// 96-dpi units to pixels and back, halves rounded away from zero.
inline int IntFrom96DPI(int value, int dpi) { return static_cast<int>(std::lround(value * static_cast<double>(dpi) / 96.0)); }
inline int IntTo96DPI(int value, int dpi) { return static_cast<int>(std::lround(value * 96.0 / dpi)); }
inline Size SizeFrom96DPI(Size s, int dpi) { return {IntFrom96DPI(s.Width, dpi), IntFrom96DPI(s.Height, dpi)}; }
inline Size SizeTo96DPI(Size s, int dpi) { return {IntTo96DPI(s.Width, dpi), IntTo96DPI(s.Height, dpi)}; }
inline Rect RectFrom96DPI(Rect r, int dpi) {
    return {IntFrom96DPI(r.X, dpi), IntFrom96DPI(r.Y, dpi), IntFrom96DPI(r.Width, dpi), IntFrom96DPI(r.Height, dpi)};
}
inline Rect RectTo96DPI(Rect r, int dpi) {
    return {IntTo96DPI(r.X, dpi), IntTo96DPI(r.Y, dpi), IntTo96DPI(r.Width, dpi), IntTo96DPI(r.Height, dpi)};
}
inline Margins MarginsFrom96DPI(Margins m, int dpi) {
    return {IntFrom96DPI(m.HNear, dpi), IntFrom96DPI(m.VNear, dpi), IntFrom96DPI(m.HFar, dpi), IntFrom96DPI(m.VFar, dpi)};
}
