#include "convert/pngtext.h"

#include <windows.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "win32/handles.h"

namespace {

std::uint32_t be32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

bool isTextChunk(const unsigned char* type) {
    return std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 || std::memcmp(type, "iTXt", 4) == 0;
}

// Follows a keyword byte by byte, as the PNG writer normalises it: a byte
// outside Latin-1's printable ones stands for a blank, blanks at either end
// go and a run of them becomes one. Tells whether the normalised keyword is
// "profile" in any letter case.
class ProfileKeyword {
public:
    // False once the keyword can no longer be "profile".
    bool take(unsigned char c) {
        const bool blank = !((c > 32 && c <= 126) || c >= 161);
        // Blanks may lead and follow "profile", never stand inside it.
        const bool fits = blank ? matched_ == 0 || matched_ == kWord.size()
                                : matched_ < kWord.size() && std::tolower(c) == kWord[matched_];
        if (!fits) {
            failed_ = true;
            return false;
        }
        if (!blank) ++matched_;
        return true;
    }
    bool isProfile() const { return !failed_ && matched_ == kWord.size(); }

private:
    static constexpr std::string_view kWord = "profile";
    size_t matched_ = 0;
    bool failed_ = false;
};

// Whether the keyword that opens a text chunk's data (up to its first zero,
// or the whole data) is "profile" once normalised.
bool isProfileKeyword(const unsigned char* data, size_t n) {
    ProfileKeyword keyword;
    for (size_t i = 0; i < n && data[i] != 0; ++i)
        if (!keyword.take(data[i])) return false;
    return keyword.isProfile();
}

}  // namespace

bool pngTextNamesAFile(const std::wstring& path) {
    win32::UniqueHandle file(CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                         nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
    if (!file) return false;
    auto read = [&](std::uint64_t at, void* into, DWORD n) {
        LARGE_INTEGER pos;
        pos.QuadPart = static_cast<LONGLONG>(at);
        DWORD got = 0;
        return SetFilePointerEx(file.get(), pos, nullptr, FILE_BEGIN) && ReadFile(file.get(), into, n, &got, nullptr) &&
               got == n;
    };
    unsigned char head[8];
    if (!read(0, head, 8) || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0) return false;
    // Chunk by chunk, reading only each chunk's length, type and the keyword
    // that opens every text chunk, a piece at a time until its end shows;
    // the tool reads text after the pixels too, so the walk goes on to the
    // end.
    std::uint64_t at = 8;
    for (;;) {
        unsigned char chunk[8];
        if (!read(at, chunk, 8)) return false;
        const std::uint32_t length = be32(chunk);
        if (isTextChunk(chunk + 4)) {
            ProfileKeyword keyword;
            bool going = true, ended = false;
            unsigned char piece[256];
            for (std::uint32_t done = 0; going && !ended && done < length;) {
                const DWORD n = static_cast<DWORD>(std::min<std::uint32_t>(sizeof piece, length - done));
                if (!read(at + 8 + done, piece, n)) return false;
                for (DWORD i = 0; i < n && going && !ended; ++i) {
                    if (piece[i] == 0) ended = true;
                    else going = keyword.take(piece[i]);
                }
                done += n;
            }
            if (going && keyword.isProfile()) return true;
        }
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) return false;
        at += 12ull + length;
    }
}

bool removePngText(const std::wstring& path, PngText which) {
    std::vector<unsigned char> bytes;
    {
        win32::UniqueHandle file(CreateFileW(LongPath(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                             OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr));
        if (!file) return false;
        unsigned char head[8];
        DWORD got = 0;
        if (!ReadFile(file.get(), head, 8, &got, nullptr)) return false;
        if (got < 8 || std::memcmp(head, "\x89PNG\r\n\x1a\n", 8) != 0) return true;
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file.get(), &size)) return false;
        if (static_cast<unsigned long long>(size.QuadPart) > SIZE_MAX / 2) {
            SetLastError(ERROR_NOT_ENOUGH_MEMORY);
            return false;
        }
        bytes.resize(static_cast<size_t>(size.QuadPart));
        std::memcpy(bytes.data(), head, 8);
        size_t done = 8;
        while (done < bytes.size()) {
            const DWORD chunk = static_cast<DWORD>(std::min<size_t>(bytes.size() - done, 1u << 24));
            if (!ReadFile(file.get(), bytes.data() + done, chunk, &got, nullptr)) return false;
            if (got == 0) break;
            done += got;
        }
        bytes.resize(done);
    }
    std::vector<unsigned char> kept(bytes.begin(), bytes.begin() + 8);
    bool removed = false;
    for (size_t at = 8;;) {
        if (bytes.size() - at < 12) {
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        const std::uint64_t whole = 12ull + be32(&bytes[at]);
        if (whole > bytes.size() - at) {
            SetLastError(ERROR_INVALID_DATA);
            return false;
        }
        const unsigned char* type = &bytes[at + 4];
        const bool drop = isTextChunk(type) ? (which == PngText::All || isProfileKeyword(type + 4, whole - 12))
                                            : which == PngText::All && std::memcmp(type, "eXIf", 4) == 0;
        if (drop) removed = true;
        else kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + whole));
        if (std::memcmp(type, "IEND", 4) == 0) break;
        at += whole;
    }
    if (!removed) return true;
    return writeFileAtomically(path, kept);
}
