/*
 * Owns one kernel handle and closes it when the owner is destroyed, reset or assigned over; a move
 * empties the source, so no handle is closed twice.
 */
#pragma once
// Move-only owners for kernel handles.

#include <windows.h>

#include <utility>

namespace win32 {

class UniqueHandle {
public:
    UniqueHandle() = default;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE, CreateProcessW leaves null; storing
    // both as null lets operator bool cover them.
    explicit UniqueHandle(HANDLE h) : h_(h == INVALID_HANDLE_VALUE ? nullptr : h) {}
    ~UniqueHandle() { reset(); }
    UniqueHandle(UniqueHandle&& o) noexcept : h_(std::exchange(o.h_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& o) noexcept {
        if (this != &o) {
            reset();
            h_ = std::exchange(o.h_, nullptr);
        }
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;

    HANDLE get() const { return h_; }
    explicit operator bool() const { return h_ != nullptr; }
    void reset() {
        if (h_) CloseHandle(std::exchange(h_, nullptr));
    }

private:
    HANDLE h_ = nullptr;
};

}  // namespace win32
