#include "app/extract.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "app/assets.h"
#include "app/paths.h"
#include "convert/naming.h"
#include "win32/handles.h"

const char kMagickPolicy[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE policymap [\n"
    "<!ELEMENT policymap (policy)*>\n"
    "<!ELEMENT policy EMPTY>\n"
    "<!ATTLIST policy domain (delegate|coder|filter|path|resource|system|cache|module) #IMPLIED>\n"
    "<!ATTLIST policy name CDATA #IMPLIED>\n"
    "<!ATTLIST policy pattern CDATA #IMPLIED>\n"
    "<!ATTLIST policy rights CDATA #IMPLIED>\n"
    "<!ATTLIST policy value CDATA #IMPLIED>\n"
    "]>\n"
    "<policymap>\n"
    "  <policy domain=\"delegate\" rights=\"none\" pattern=\"*\" />\n"
    "  <policy domain=\"coder\" rights=\"none\" pattern=\"*\" />\n"
    "  <policy domain=\"coder\" rights=\"read|write\" "
    "pattern=\"{BMP,BMP2,BMP3,JPEG,JPG,PNG,PNG8,PNG24,PNG32,PNG48,PNG64,PNG00,WEBP}\" />\n"
    "</policymap>\n";

namespace {

std::span<const unsigned char> policyBytes() {
    return {reinterpret_cast<const unsigned char*>(kMagickPolicy), std::strlen(kMagickPolicy)};
}

bool fileHasContent(const std::wstring& path, std::span<const unsigned char> expected) {
    win32::UniqueHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    if (!f) return false;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(f.get(), &size) || static_cast<size_t>(size.QuadPart) != expected.size()) return false;
    std::vector<unsigned char> buf(expected.size());
    DWORD got = 0;
    if (!ReadFile(f.get(), buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) || got != buf.size())
        return false;
    return std::memcmp(buf.data(), expected.data(), buf.size()) == 0;
}

}  // namespace

std::wstring magickPolicyPath() {
    if (magickPath.empty()) return {};
    return JoinPath({magickPath, L"..", L"policy.xml"});
}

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

void extractMagick() {
    if (magickPath.empty()) return;
    auto tool = magickExeData();
    if (tool.empty()) return;

    // One attribute query tells both whether the tool is there and whether an
    // earlier write was cut short.
    WIN32_FILE_ATTRIBUTE_DATA attrs{};
    bool write = false;
    if (GetFileAttributesExW(magickPath.c_str(), GetFileExInfoStandard, &attrs)) {
        const unsigned long long size =
            (static_cast<unsigned long long>(attrs.nFileSizeHigh) << 32) | attrs.nFileSizeLow;
        write = size != tool.size();
    } else {
        write = !isExistFile(magickPath);
    }
    if (write) writeFileAtomically(magickPath, tool);

    const std::wstring policy = magickPolicyPath();
    if (!fileHasContent(policy, policyBytes())) writeFileAtomically(policy, policyBytes());
}
