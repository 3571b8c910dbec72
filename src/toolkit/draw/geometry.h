#pragma once
// Sizes, rectangles and margins in pixels or 96-dpi units, and the scaling
// between the two.

#include <cmath>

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
