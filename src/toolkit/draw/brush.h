#pragma once
// Background brushes: the null brush (show the parent's background), system
// colour brushes and solid brushes.

#include <windows.h>

#include <memory>

class Brush {
public:
    enum class Kind { Null, SystemColor, Solid };

    static std::shared_ptr<Brush> NullBrush();
    static std::shared_ptr<Brush> SystemColor(int sysColor);
    static std::shared_ptr<Brush> NewSolidColor(COLORREF color);

    Brush(Kind kind, HBRUSH handle, COLORREF color, bool owned) : kind_(kind), handle_(handle), color_(color), owned_(owned) {}
    ~Brush() {
        if (owned_ && handle_) DeleteObject(handle_);
    }
    Brush(const Brush&) = delete;
    Brush& operator=(const Brush&) = delete;

    Kind kind() const { return kind_; }
    HBRUSH Handle() const { return handle_; }
    COLORREF Color() const { return color_; }

private:
    Kind kind_;
    HBRUSH handle_;
    COLORREF color_;
    bool owned_;
};

// The shared drawing objects made at toolkit start-up.
void initSharedBrushes();
// The solid brush in the shadow colour that splitter handles paint with.
std::shared_ptr<Brush> splitterBrush();
