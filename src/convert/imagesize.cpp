#include "convert/imagesize.h"

#include <windows.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "base/paths.h"
#include "win32/handles.h"

namespace {

class Reader {
public:
    explicit Reader(const std::wstring& path)
        : file_(CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                            OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr)) {}
    bool ok() const { return static_cast<bool>(file_); }
    // Exactly n bytes at the offset, or false.
    bool read(std::uint64_t at, void* into, DWORD n) {
        LARGE_INTEGER pos;
        pos.QuadPart = static_cast<LONGLONG>(at);
        DWORD got = 0;
        return SetFilePointerEx(file_.get(), pos, nullptr, FILE_BEGIN) && ReadFile(file_.get(), into, n, &got, nullptr) &&
               got == n;
    }

private:
    win32::UniqueHandle file_;
};

std::uint32_t be16(const unsigned char* p) { return (p[0] << 8) | p[1]; }
std::uint32_t be32(const unsigned char* p) { return (be16(p) << 16) | be16(p + 2); }
std::uint32_t le16(const unsigned char* p) { return p[0] | (p[1] << 8); }
std::uint32_t le24(const unsigned char* p) { return le16(p) | (p[2] << 16); }
std::uint32_t le32(const unsigned char* p) { return le24(p) | (static_cast<std::uint32_t>(p[3]) << 24); }

std::optional<PixelSize> sized(std::uint32_t w, std::uint32_t h) {
    if (w == 0 || h == 0) return std::nullopt;
    return PixelSize{w, h};
}

// The orientation in an APP1 block's payload, when it is an Exif block whose
// first directory gives one (tag 0x0112, a SHORT from 1 to 8): where the
// tool looks first.
std::optional<int> exifOrientation(const unsigned char* p, std::size_t n) {
    if (n < 14 || std::memcmp(p, "Exif\0\0", 6) != 0) return std::nullopt;
    const unsigned char* tiff = p + 6;
    const std::size_t size = n - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return std::nullopt;
    auto u16 = [&](std::size_t at) { return little ? le16(tiff + at) : be16(tiff + at); };
    auto u32 = [&](std::size_t at) { return little ? le32(tiff + at) : be32(tiff + at); };
    if (u16(2) != 42) return std::nullopt;
    const std::size_t ifd = u32(4);
    if (ifd > size || size - ifd < 2) return std::nullopt;
    const std::size_t entries = u16(ifd);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd + 2 + 12 * i;
        if (at + 12 > size) return std::nullopt;
        if (u16(at) != 0x0112) continue;
        const std::uint32_t value = u16(at + 8);
        if (u16(at + 2) != 3 || u32(at + 4) != 1 || value < 1 || value > 8) return std::nullopt;
        return static_cast<int>(value);
    }
    return std::nullopt;
}

// The frame header (SOFn) follows the segments before it; each segment
// gives its own length, so the walk reads a few bytes per segment, and the
// whole of the first Exif block. The walk goes on past the frame to the scan
// while no Exif block was seen, since one may stand between them.
std::optional<ImageHeader> jpegHeader(Reader& r) {
    std::optional<ImageHeader> header;
    bool exifSeen = false;
    int orientation = 1;
    std::uint64_t at = 2;
    unsigned char seg[9];
    auto found = [&]() -> std::optional<ImageHeader> {
        if (header) header->orientation = orientation;
        return header;
    };
    for (int segments = 0; segments < 4096; ++segments) {
        if (!r.read(at, seg, 4) || seg[0] != 0xFF) return found();
        const unsigned char marker = seg[1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const std::uint32_t length = be16(seg + 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame && !header) {
            if (!r.read(at + 4, seg, 5)) return std::nullopt;
            const std::optional<PixelSize> size = sized(be16(seg + 3), be16(seg + 1));
            if (!size) return std::nullopt;
            header = ImageHeader{ImageFormat::Jpeg, *size, 1};
            if (exifSeen) return found();
        }
        if (marker == 0xE1 && !exifSeen && length >= 8) {
            std::vector<unsigned char> payload(length - 2);
            if (r.read(at + 4, payload.data(), static_cast<DWORD>(payload.size())) &&
                std::memcmp(payload.data(), "Exif\0\0", 6) == 0) {
                exifSeen = true;
                orientation = exifOrientation(payload.data(), payload.size()).value_or(1);
                if (header) return found();
            }
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2) return found();
        at += 2 + length;
    }
    return found();
}

std::optional<ImageHeader> headerOf(ImageFormat format, std::optional<PixelSize> size) {
    if (!size) return std::nullopt;
    return ImageHeader{format, *size, 1};
}

}  // namespace

std::optional<PixelSize> readImageSize(const std::wstring& path) {
    const std::optional<ImageHeader> header = readImageHeader(path);
    if (!header) return std::nullopt;
    return header->size;
}

std::optional<ImageHeader> readImageHeader(const std::wstring& path) {
    Reader r(path);
    std::array<unsigned char, 30> h{};
    if (!r.ok() || !r.read(0, h.data(), 2)) return std::nullopt;
    if (h[0] == 0xFF && h[1] == 0xD8) return jpegHeader(r);
    if (!r.read(0, h.data(), static_cast<DWORD>(h.size()))) return std::nullopt;
    const unsigned char* p = h.data();
    if (std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0)
        return headerOf(ImageFormat::Png, sized(be32(p + 16), be32(p + 20)));
    if (p[0] == 'B' && p[1] == 'M') {
        // Heights are negative for images stored top row first; the tool
        // refuses a width below 1. The lowest height has no positive twin.
        const auto w = static_cast<std::int32_t>(le32(p + 18)), hgt = static_cast<std::int32_t>(le32(p + 22));
        if (w < 1 || hgt == std::numeric_limits<std::int32_t>::min()) return std::nullopt;
        return headerOf(ImageFormat::Bmp,
                        sized(static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(std::abs(hgt))));
    }
    if (std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0) {
        if (std::memcmp(p + 12, "VP8 ", 4) == 0)
            return headerOf(ImageFormat::WebP, sized(le16(p + 26) & 0x3FFF, le16(p + 28) & 0x3FFF));
        if (std::memcmp(p + 12, "VP8L", 4) == 0) {
            const std::uint32_t bits = le32(p + 21);
            return headerOf(ImageFormat::WebP, sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1));
        }
        if (std::memcmp(p + 12, "VP8X", 4) == 0)
            return headerOf(ImageFormat::WebP, sized(le24(p + 24) + 1, le24(p + 27) + 1));
    }
    return std::nullopt;
}
