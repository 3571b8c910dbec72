#pragma once
// Device contexts and what is selected into them, as scoped owners: each
// releases what it took when its scope ends, and none can be copied.

#include <windows.h>

#include <utility>

// The DC of one WM_PAINT: BeginPaint now, EndPaint at the end of the scope.
class PaintDC {
public:
    explicit PaintDC(HWND hwnd) : hwnd_(hwnd), dc_(BeginPaint(hwnd, &ps_)) {}
    ~PaintDC() {
        if (dc_) EndPaint(hwnd_, &ps_);
    }
    PaintDC(const PaintDC&) = delete;
    PaintDC& operator=(const PaintDC&) = delete;

    HDC get() const { return dc_; }
    const RECT& updateRect() const { return ps_.rcPaint; }

private:
    PAINTSTRUCT ps_{};
    HWND hwnd_;
    HDC dc_;
};

// A window's client-area DC, or the screen's for no window (GetDC, ReleaseDC).
class WindowDC {
public:
    explicit WindowDC(HWND hwnd) : hwnd_(hwnd), dc_(GetDC(hwnd)) {}
    ~WindowDC() {
        if (dc_) ReleaseDC(hwnd_, dc_);
    }
    WindowDC(const WindowDC&) = delete;
    WindowDC& operator=(const WindowDC&) = delete;

    HDC get() const { return dc_; }

private:
    HWND hwnd_;
    HDC dc_;
};

// A memory DC compatible with another DC, or with the screen for none.
class MemoryDC {
public:
    MemoryDC() = default;
    explicit MemoryDC(HDC compatibleWith) : dc_(CreateCompatibleDC(compatibleWith)) {}
    ~MemoryDC() { reset(); }
    MemoryDC(MemoryDC&& o) noexcept : dc_(std::exchange(o.dc_, nullptr)) {}
    MemoryDC& operator=(MemoryDC&& o) noexcept {
        if (this != &o) {
            reset();
            dc_ = std::exchange(o.dc_, nullptr);
        }
        return *this;
    }
    MemoryDC(const MemoryDC&) = delete;
    MemoryDC& operator=(const MemoryDC&) = delete;

    HDC get() const { return dc_; }

private:
    void reset() {
        if (dc_) DeleteDC(std::exchange(dc_, nullptr));
    }

    HDC dc_ = nullptr;
};

// An object selected into a DC; the former one goes back at the end of the
// scope. get() is the former object, none when the selection failed.
class ScopedSelect {
public:
    ScopedSelect(HDC dc, HGDIOBJ object) : dc_(dc), old_(dc && object ? SelectObject(dc, object) : nullptr) {}
    ~ScopedSelect() {
        if (old_) SelectObject(dc_, old_);
    }
    ScopedSelect(const ScopedSelect&) = delete;
    ScopedSelect& operator=(const ScopedSelect&) = delete;

    explicit operator bool() const { return old_ != nullptr; }

private:
    HDC dc_;
    HGDIOBJ old_;
};

// A GDI object made here and deleted at the end of the scope (bitmaps, pens,
// brushes that nobody else owns).
template <typename H>
class UniqueGdiObject {
public:
    UniqueGdiObject() = default;
    explicit UniqueGdiObject(H h) : h_(h) {}
    ~UniqueGdiObject() { reset(); }
    UniqueGdiObject(UniqueGdiObject&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    UniqueGdiObject& operator=(UniqueGdiObject&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    UniqueGdiObject(const UniqueGdiObject&) = delete;
    UniqueGdiObject& operator=(const UniqueGdiObject&) = delete;

    H get() const { return h_; }
    H release() { return std::exchange(h_, nullptr); }
    void reset() {
        if (h_) DeleteObject(std::exchange(h_, nullptr));
    }

private:
    H h_ = nullptr;
};

// Double buffering: a memory DC with a bitmap of the target's size holding a
// copy of what the target shows. Draw into get(), then present() copies the
// buffer onto the target; a buffer not presented is dropped.
class BufferDC {
public:
    BufferDC(HDC target, int width, int height)
        : target_(target), width_(width), height_(height), dc_(target), bitmap_(CreateCompatibleBitmap(target, width, height)),
          select_(dc_.get(), bitmap_.get()) {
        if (*this) BitBlt(dc_.get(), 0, 0, width_, height_, target_, 0, 0, SRCCOPY);
    }
    BufferDC(const BufferDC&) = delete;
    BufferDC& operator=(const BufferDC&) = delete;

    // False when the DC or the bitmap could not be made.
    explicit operator bool() const { return dc_.get() && bitmap_.get() && select_; }
    HDC get() const { return dc_.get(); }
    bool present() const { return BitBlt(target_, 0, 0, width_, height_, dc_.get(), 0, 0, SRCCOPY) != 0; }

private:
    HDC target_;
    int width_;
    int height_;
    MemoryDC dc_;
    UniqueGdiObject<HBITMAP> bitmap_;
    ScopedSelect select_;
};
