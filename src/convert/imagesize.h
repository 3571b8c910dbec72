#pragma once
// An image's size read from its file's header, without decoding it: enough
// to tell a large photo from a small picture before the tool is run.

#include <cstdint>
#include <optional>
#include <string>

struct PixelSize {
    std::uint32_t width = 0, height = 0;
    bool operator==(const PixelSize&) const = default;
};

// The width and height that a BMP, JPEG, PNG or WebP file's header gives, or
// none for anything else, a file that cannot be read, or a header cut short.
std::optional<PixelSize> readImageSize(const std::wstring& path);
