#include "app/assets.h"

#include <windows.h>

#include "app/resources.h"

namespace {

std::span<const unsigned char> resourceBytes(int id) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(10) /* RT_RCDATA */);
    if (!info) return {};
    HGLOBAL loaded = LoadResource(module, info);
    if (!loaded) return {};
    // Resource memory is mapped with the image and never needs freeing.
    auto* data = static_cast<const unsigned char*>(LockResource(loaded));
    return {data, SizeofResource(module, info)};
}

}  // namespace

std::span<const unsigned char> magickExeData() { return resourceBytes(IDR_MAGICK_EXE); }

std::span<const unsigned char> iconData() { return resourceBytes(IDR_ICON_DATA); }
