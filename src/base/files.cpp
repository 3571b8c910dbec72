#include "base/files.h"

#include <windows.h>

#include <algorithm>

#include "base/random.h"
#include "win32/handles.h"

bool writeFileAtomically(const std::wstring& path, std::span<const unsigned char> data) {
    std::wstring temp = path + L"." + randByte(4) + L".part";
    {
        win32::UniqueHandle f(CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                          FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!f) return false;
        size_t done = 0;
        while (done < data.size()) {
            DWORD chunk = static_cast<DWORD>(std::min<size_t>(data.size() - done, 1u << 24));
            DWORD wrote = 0;
            if (!WriteFile(f.get(), data.data() + done, chunk, &wrote, nullptr) || wrote == 0) break;
            done += wrote;
        }
        if (done != data.size() || !FlushFileBuffers(f.get())) {
            f.reset();
            DeleteFileW(temp.c_str());
            return false;
        }
    }
    if (!MoveFileExW(temp.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        DeleteFileW(temp.c_str());
        return false;
    }
    return true;
}
