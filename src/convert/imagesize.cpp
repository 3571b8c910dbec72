#include "convert/imagesize.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string_view>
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
    std::uint64_t size() const {
        LARGE_INTEGER bytes{};
        return GetFileSizeEx(file_.get(), &bytes) ? static_cast<std::uint64_t>(bytes.QuadPart) : 0;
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

// What an Exif block tells of the orientation the tool turns the picture by.
// The tool takes the first Orientation tag (0x0112) of the first directory
// it reads, as text turned into a number, whatever the tag's type or count.
// The reader takes what it can be sure the tool reads the same way: the first
// value of a SHORT or LONG (signed or not) from 1 to 8, in a directory that
// names no other directory before that tag. Anything else in the way (a tag of
// another type, a value out of range, a directory or value beyond the block,
// an Orientation tag in another directory, which the tool reads in some
// layouts) leaves the orientation unknown.
struct ExifOrientation {
    enum Kind { None, Value, Unknown } kind = None;
    int value = 1;
};

ExifOrientation exifOrientation(const unsigned char* p, std::size_t n) {
    constexpr ExifOrientation unknown{ExifOrientation::Unknown};
    // "Exif\0\0", then a TIFF header: byte order, 42, the first directory.
    if (n < 6 + 16) return unknown;
    const unsigned char* tiff = p + 6;
    const std::size_t size = n - 6;
    const bool little = tiff[0] == 'I' && tiff[1] == 'I';
    if (!little && !(tiff[0] == 'M' && tiff[1] == 'M')) return unknown;
    auto u16 = [&](std::size_t at) { return little ? le16(tiff + at) : be16(tiff + at); };
    auto u32 = [&](std::size_t at) { return little ? le32(tiff + at) : be32(tiff + at); };
    if (u16(2) != 42) return unknown;
    constexpr std::uint32_t kOrientation = 0x0112;
    // The tags that name another directory: Exif, GPS, interoperability.
    auto namesDirectory = [](std::uint32_t tag) { return tag == 0x8769 || tag == 0x8825 || tag == 0xA005; };
    // Bytes per value of the TIFF types 1 to 12.
    static constexpr std::uint32_t kTypeBytes[] = {0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    // The first directory, the way the tool reads it up to the orientation.
    const std::size_t ifd0 = u32(4);
    if (ifd0 >= size || size - ifd0 < 2) return unknown;
    const std::size_t entries = u16(ifd0);
    for (std::size_t i = 0; i < entries; ++i) {
        const std::size_t at = ifd0 + 2 + 12 * i;
        if (at + 12 > size) return unknown;
        const std::uint32_t tag = u16(at), type = u16(at + 2), count = u32(at + 4);
        // The tool stops at a tag it cannot read, before the orientation.
        if (type == 0 || type >= std::size(kTypeBytes) || count > 0x7FFFFFFFu) return unknown;
        if (namesDirectory(tag)) break;
        if (tag != kOrientation) continue;
        const bool wide = type == 4 || type == 9;
        if (!(type == 3 || type == 4 || type == 8 || type == 9) || count == 0) return unknown;
        const std::uint64_t bytes = std::uint64_t{count} * kTypeBytes[type];
        std::size_t valueAt = at + 8;
        if (bytes > 4) {
            valueAt = u32(at + 8);
            if (valueAt > size || size - valueAt < bytes) return unknown;
        }
        const std::int64_t value = wide ? (type == 9 ? std::int64_t{static_cast<std::int32_t>(u32(valueAt))}
                                                     : std::int64_t{u32(valueAt)})
                                        : (type == 8 ? std::int64_t{static_cast<std::int16_t>(u16(valueAt))}
                                                     : std::int64_t{u16(valueAt)});
        if (value < 1 || value > 8) return unknown;
        return {ExifOrientation::Value, static_cast<int>(value)};
    }
    // None in the first directory before any other directory is named:
    // whether the tool finds one, there or elsewhere, depends on the layout,
    // so any in a directory reachable from it leaves the orientation unknown.
    std::vector<std::size_t> pending{ifd0}, seen;
    while (!pending.empty() && seen.size() < 32) {
        const std::size_t dir = pending.back();
        pending.pop_back();
        if (std::find(seen.begin(), seen.end(), dir) != seen.end()) continue;
        seen.push_back(dir);
        if (dir >= size || size - dir < 2) return unknown;
        const std::size_t count = u16(dir);
        if (size - dir - 2 < 12 * count) return unknown;
        for (std::size_t i = 0; i < count; ++i) {
            const std::size_t at = dir + 2 + 12 * i;
            if (u16(at) == kOrientation) return unknown;
            if (namesDirectory(u16(at))) pending.push_back(u32(at + 8));
        }
        const std::size_t next = dir + 2 + 12 * count;
        if (size - next >= 4 && u32(next) != 0) pending.push_back(u32(next));
    }
    return {};
}

// The start of an XMP block, as the tool tells one.
constexpr char kXmpNamespace[] = "http://ns.adobe.com/xap/1.0/";

// True when the text holds "tiff:Orientation" in any letter case: the tool
// takes such an XMP field as the orientation when the Exif block has none.
bool mentionsTiffOrientation(const std::vector<unsigned char>& text) {
    constexpr std::string_view kField = "tiff:orientation";
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c - 'A' + 'a') : c; };
    return std::search(text.begin(), text.end(), kField.begin(), kField.end(), [&](unsigned char a, char b) {
               return lower(a) == static_cast<unsigned char>(b);
           }) != text.end();
}

// The frame header (SOFn) follows the segments before it; each segment
// gives its own length, so the walk reads a few bytes per segment, and the
// whole of each APP1 block. The tool takes its Exif from the first APP1
// block that is not XMP, and an orientation from XMP only when the Exif has
// none, so the walk goes on to the scan until the first of those has given
// one.
std::optional<ImageHeader> jpegHeader(Reader& r) {
    std::optional<ImageHeader> header;
    ExifOrientation exif;
    bool exifRead = false, xmpOrientation = false;
    std::uint64_t at = 2;
    unsigned char seg[9];
    auto found = [&]() -> std::optional<ImageHeader> {
        if (!header) return header;
        if (exif.kind == ExifOrientation::Value) header->orientation = exif.value;
        else if (exif.kind == ExifOrientation::Unknown || xmpOrientation) header->orientation = std::nullopt;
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
            if (exif.kind != ExifOrientation::None) return found();
        }
        if (marker == 0xE1 && length > 2) {
            std::vector<unsigned char> payload(length - 2);
            if (!r.read(at + 4, payload.data(), static_cast<DWORD>(payload.size()))) {
                exif.kind = ExifOrientation::Unknown;
                return found();
            }
            const bool xmp = payload.size() > sizeof kXmpNamespace &&
                             std::memcmp(payload.data(), kXmpNamespace, sizeof kXmpNamespace) == 0;
            if (xmp) {
                xmpOrientation = xmpOrientation || mentionsTiffOrientation(payload);
            } else if (!exifRead) {
                exifRead = true;
                // Another kind of block in its place the tool may still read as Exif.
                exif = payload.size() >= 6 && std::memcmp(payload.data(), "Exif\0\0", 6) == 0
                           ? exifOrientation(payload.data(), payload.size())
                           : ExifOrientation{ExifOrientation::Unknown};
                if (header && exif.kind != ExifOrientation::None) return found();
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

std::optional<ImageHeader> readHeader(Reader& r) {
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

}  // namespace

std::optional<PixelSize> readImageSize(const std::wstring& path) {
    const std::optional<ImageHeader> header = readImageHeader(path);
    if (!header) return std::nullopt;
    return header->size;
}

std::uint64_t mostPixelsPerByte(ImageFormat format) {
    // Measured as the fewest bytes per pixel each format reaches:
    // - JPEG: a whole baseline picture codes every 8 x 8 block of every
    //   component in at least two bits, so a flat grey one reaches about
    //   256 pixels a byte (253 measured at 8000 x 8000); photos 2 to 20.
    // - PNG: 1,410 pictures of every kind on a desktop (icons, diagrams,
    //   plots, screenshots) at most 147 (an empty plot), photos below 2; only
    //   a picture of one colour goes beyond, up to the 1032 bytes of rows
    //   deflate packs into one (344 pixels a byte in 8-bit colour, 1803
    //   measured for a white 1-bit one).
    // - WebP: photos below 20; a picture of one colour 562 lossy, 25,539
    //   lossless.
    // - BMP: 1 to 8 stored whole, about 128 run-length coded.
    switch (format) {
        case ImageFormat::Jpeg: return 2560;
        case ImageFormat::Png: return 256;
        case ImageFormat::WebP: return 1024;
        case ImageFormat::Bmp: return 256;
    }
    return 0;
}

bool claimsImplausibleSize(const ImageHeader& header) {
    const std::uint64_t pixels = std::uint64_t{header.size.width} * header.size.height;
    if (pixels <= kAlwaysTakenPixels) return false;
    return pixels / mostPixelsPerByte(header.format) > header.fileBytes;
}

std::optional<ImageHeader> readImageHeader(const std::wstring& path) {
    Reader r(path);
    std::optional<ImageHeader> header = readHeader(r);
    if (header) header->fileBytes = r.size();
    return header;
}

