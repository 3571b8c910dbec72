#include "convert/imagesize.h"

#include <windows.h>

#include <array>
#include <cstdlib>
#include <cstring>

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

// The frame header (SOFn) follows the segments before it; each segment
// gives its own length, so the walk reads a few bytes per segment.
std::optional<PixelSize> jpegSize(Reader& r) {
    std::uint64_t at = 2;
    unsigned char seg[9];
    for (int segments = 0; segments < 4096; ++segments) {
        if (!r.read(at, seg, 4) || seg[0] != 0xFF) return std::nullopt;
        const unsigned char marker = seg[1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        const std::uint32_t length = be16(seg + 2);
        const bool frame = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frame) {
            if (!r.read(at + 4, seg, 5)) return std::nullopt;
            return sized(be16(seg + 3), be16(seg + 1));
        }
        if (marker == 0xD9 || marker == 0xDA || length < 2) return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

}  // namespace

std::optional<PixelSize> readImageSize(const std::wstring& path) {
    Reader r(path);
    std::array<unsigned char, 30> h{};
    if (!r.ok() || !r.read(0, h.data(), 2)) return std::nullopt;
    if (h[0] == 0xFF && h[1] == 0xD8) return jpegSize(r);
    if (!r.read(0, h.data(), static_cast<DWORD>(h.size()))) return std::nullopt;
    const unsigned char* p = h.data();
    if (std::memcmp(p, "\x89PNG\r\n\x1a\n", 8) == 0 && std::memcmp(p + 12, "IHDR", 4) == 0)
        return sized(be32(p + 16), be32(p + 20));
    if (p[0] == 'B' && p[1] == 'M') {
        // Heights are negative for images stored top row first.
        const auto w = static_cast<std::int32_t>(le32(p + 18)), hgt = static_cast<std::int32_t>(le32(p + 22));
        return sized(static_cast<std::uint32_t>(std::abs(w)), static_cast<std::uint32_t>(std::abs(hgt)));
    }
    if (std::memcmp(p, "RIFF", 4) == 0 && std::memcmp(p + 8, "WEBP", 4) == 0) {
        if (std::memcmp(p + 12, "VP8 ", 4) == 0) return sized(le16(p + 26) & 0x3FFF, le16(p + 28) & 0x3FFF);
        if (std::memcmp(p + 12, "VP8L", 4) == 0) {
            const std::uint32_t bits = le32(p + 21);
            return sized((bits & 0x3FFF) + 1, ((bits >> 14) & 0x3FFF) + 1);
        }
        if (std::memcmp(p + 12, "VP8X", 4) == 0) return sized(le24(p + 24) + 1, le24(p + 27) + 1);
    }
    return std::nullopt;
}
