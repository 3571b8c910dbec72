#include "app/assets.h"

#include <windows.h>

#include <vector>

#include "app/resources.h"

namespace {

std::span<const unsigned char> resourceBytes(int id, int type) {
    HMODULE module = GetModuleHandleW(nullptr);
    HRSRC info = FindResourceW(module, MAKEINTRESOURCEW(id), MAKEINTRESOURCEW(type));
    if (!info) return {};
    HGLOBAL loaded = LoadResource(module, info);
    if (!loaded) return {};
    // Resource memory is mapped with the image and never needs freeing.
    auto* data = static_cast<const unsigned char*>(LockResource(loaded));
    return {data, SizeofResource(module, info)};
}

// The executable carries the icon once, as its window icon: the resource
// compiler splits the .ico into a directory of images and the images. The
// file is put back together in the .ico layout: the same 6-byte header, one
// 16-byte entry per image (the directory's entry with the image's offset in
// place of its resource number), then the images in order.
std::vector<unsigned char> iconFileFromResources() {
    constexpr size_t kHeader = 6, kGroupEntry = 14, kFileEntry = 16, kEntryPrefix = 12;
    const std::span<const unsigned char> group = resourceBytes(IDI_TIRVO, 14 /* RT_GROUP_ICON */);
    if (group.size() < kHeader) return {};
    const size_t count = group[4] | (group[5] << 8);
    if (group.size() < kHeader + count * kGroupEntry) return {};
    std::vector<std::span<const unsigned char>> images;
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* entry = group.data() + kHeader + i * kGroupEntry;
        const int id = entry[kEntryPrefix] | (entry[kEntryPrefix + 1] << 8);
        const std::span<const unsigned char> image = resourceBytes(id, 3 /* RT_ICON */);
        if (image.empty()) return {};
        images.push_back(image);
    }
    std::vector<unsigned char> file(group.begin(), group.begin() + kHeader);
    auto offset = static_cast<DWORD>(kHeader + count * kFileEntry);
    for (size_t i = 0; i < count; ++i) {
        const unsigned char* entry = group.data() + kHeader + i * kGroupEntry;
        file.insert(file.end(), entry, entry + kEntryPrefix);
        for (int b = 0; b < 4; ++b) file.push_back(static_cast<unsigned char>(offset >> (8 * b)));
        offset += static_cast<DWORD>(images[i].size());
    }
    for (const auto& image : images) file.insert(file.end(), image.begin(), image.end());
    return file;
}

}  // namespace

std::span<const unsigned char> magickExeData() { return resourceBytes(IDR_MAGICK_EXE, 10 /* RT_RCDATA */); }

std::span<const unsigned char> iconData() {
    static const std::vector<unsigned char> file = iconFileFromResources();
    return file;
}
