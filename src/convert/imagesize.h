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

enum class ImageFormat { Bmp, Jpeg, Png, WebP };

// What a header tells before the tool is run: the format the content has
// (whatever the file's name), the size as stored, and for a JPEG the
// orientation (1 to 8) by which the tool turns the picture upright after
// decoding it: 1 when the file has none, none when it has one that cannot be
// read as surely as the tool reads it, so that the upright size is unknown.
struct ImageHeader {
    ImageFormat format = ImageFormat::Bmp;
    PixelSize size;
    std::optional<int> orientation = 1;
    std::uint64_t fileBytes = 0;  // the whole file's size
};

// True when the header claims far more pixels than a file of its size could
// carry: a picture of a few hundred bytes that says it is 20000 × 20000,
// which the tool would decode into gigabytes of memory and disk, filling
// what the file leaves out. Up to kAlwaysTakenPixels any claim is taken;
// above, a file needs at least a byte for every kMostPixelsPerByte(format)
// pixels, many times what real photos, screenshots and drawings reach.
bool claimsImplausibleSize(const ImageHeader& header);
inline constexpr std::uint64_t kAlwaysTakenPixels = 64'000'000;
std::uint64_t mostPixelsPerByte(ImageFormat format);

// The header of a BMP, JPEG, PNG or WebP file, or none for anything else, a
// file that cannot be read, or a header cut short.
std::optional<ImageHeader> readImageHeader(const std::wstring& path);

// The width and height that header gives.
std::optional<PixelSize> readImageSize(const std::wstring& path);
