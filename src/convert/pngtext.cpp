#include "convert/pngtext.h"

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "base/files.h"
#include "base/paths.h"
#include "win32/handles.h"

namespace {

std::uint32_t be32(const unsigned char* p) {
    return (static_cast<std::uint32_t>(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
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
    // that opens every text chunk; the tool reads text after the pixels too,
    // so the walk goes on to the end.
    std::uint64_t at = 8;
    for (;;) {
        unsigned char chunk[8];
        if (!read(at, chunk, 8)) return false;
        const std::uint32_t length = be32(chunk);
        const bool text = std::memcmp(chunk + 4, "tEXt", 4) == 0 || std::memcmp(chunk + 4, "zTXt", 4) == 0 ||
                          std::memcmp(chunk + 4, "iTXt", 4) == 0;
        if (text && length >= 8) {
            char keyword[8];
            // "profile" and the zero that ends a keyword.
            if (read(at + 8, keyword, 8) && _strnicmp(keyword, "profile", 7) == 0 && keyword[7] == '\0') return true;
        }
        if (std::memcmp(chunk + 4, "IEND", 4) == 0) return false;
        at += 12ull + length;
    }
}

bool removePngText(const std::wstring& path) {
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
        const bool drop = std::memcmp(type, "tEXt", 4) == 0 || std::memcmp(type, "zTXt", 4) == 0 ||
                          std::memcmp(type, "iTXt", 4) == 0 || std::memcmp(type, "eXIf", 4) == 0;
        if (drop) removed = true;
        else kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                         bytes.begin() + static_cast<std::ptrdiff_t>(at + whole));
        if (std::memcmp(type, "IEND", 4) == 0) break;
        at += whole;
    }
    if (!removed) return true;
    return writeFileAtomically(path, kept);
}
