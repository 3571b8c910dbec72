/*
 * Holds the text of the image tool's policy, gives the path it has beside the tool, and tells
 * whether a file on disk is that text byte for byte. The check compares against the same span that
 * magickPolicyBytes hands out, so a file holding exactly those bytes passes.
 */
#include "convert/toolpolicy.h"

#include <windows.h>

#include <cstring>
#include <vector>

#include "base/paths.h"
#include "win32/handles.h"

// The order of the coder rules matters: the tool lets the last matching rule decide, so the one
// refusing every coder comes first and the one naming the formats opens those again. Swapped, no
// format could be read or written.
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
    "  <policy domain=\"resource\" name=\"width\" value=\"65535\" />\n"
    "  <policy domain=\"resource\" name=\"height\" value=\"65535\" />\n"
    "  <policy domain=\"resource\" name=\"area\" value=\"256MP\" />\n"
    "  <policy domain=\"resource\" name=\"memory\" value=\"4GiB\" />\n"
    "  <policy domain=\"resource\" name=\"map\" value=\"8GiB\" />\n"
    "  <policy domain=\"resource\" name=\"disk\" value=\"8GiB\" />\n"
    "  <policy domain=\"resource\" name=\"time\" value=\"600\" />\n"
    "</policymap>\n";

namespace {

bool fileHasContent(const std::wstring& path, std::span<const unsigned char> expected) {
    win32::UniqueHandle f(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                      OPEN_EXISTING, 0, nullptr));
    if (!f) return false;
    LARGE_INTEGER size{};
    // Comparing sizes first refuses a file that merely begins with the policy, and keeps the
    // buffer at the policy's length however large the file is.
    if (!GetFileSizeEx(f.get(), &size) || static_cast<size_t>(size.QuadPart) != expected.size()) return false;
    std::vector<unsigned char> buf(expected.size());
    DWORD got = 0;
    if (!ReadFile(f.get(), buf.data(), static_cast<DWORD>(buf.size()), &got, nullptr) || got != buf.size())
        return false;
    return std::memcmp(buf.data(), expected.data(), buf.size()) == 0;
}

}  // namespace

std::span<const unsigned char> magickPolicyBytes() {
    // The length leaves out the closing null, so a file that carries one is a byte too long and
    // does not match.
    return {reinterpret_cast<const unsigned char*>(kMagickPolicy), std::strlen(kMagickPolicy)};
}

bool magickPolicyIsOwn(const std::wstring& path) { return fileHasContent(path, magickPolicyBytes()); }

std::wstring magickPolicyPath(const ToolPlace& tool) {
    if (tool.empty()) return {};
    return JoinPath({tool.Folder(), L"policy.xml"});
}
