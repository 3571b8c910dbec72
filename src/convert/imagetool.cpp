#include "convert/imagetool.h"

#include "base/paths.h"
#include "win32/process.h"

namespace {

void appendRotation(std::vector<std::wstring>& args, int rotate) {
    if (rotate != 0) {
        args.emplace_back(L"-rotate");
        args.push_back(std::to_wstring(rotate));
    }
}

std::vector<std::wstring> resizeArgs(const std::wstring& src, const std::wstring& dst, const std::wstring& geometry,
                                     int quality, int rotate) {
    std::vector<std::wstring> args{src, L"-auto-orient", L"-resize", geometry, L"-quality", std::to_wstring(quality)};
    appendRotation(args, rotate);
    args.push_back(dst);
    return args;
}

ToolError runOrFail(std::vector<std::wstring> args) {
    if (runImageTool(std::move(args))) return std::nullopt;
    return L"convert error";
}

}  // namespace

std::wstring escapeToolOutputName(const std::wstring& path) {
    std::wstring out;
    out.reserve(path.size());
    for (wchar_t c : path) {
        out += c;
        if (c == L'%') out += L'%';
    }
    return out;
}

bool runImageTool(std::vector<std::wstring> args) {
    if (args.empty()) return false;
    const std::wstring output = args.back();
    args.back() = escapeToolOutputName(output);
    win32::ProcessOptions options;
    options.hidden = true;
    options.nullStdHandles = true;
    options.wait = true;
    // Whether the tool started and how it ended tell nothing reliable; the
    // output file does.
    win32::RunProcess(magickPath, args, options);
    return isExistFile(output);
}

std::vector<std::wstring> qualityConvertArgs(const std::wstring& src, const std::wstring& dst, int quality,
                                             int rotate) {
    std::vector<std::wstring> args{src, L"-auto-orient", L"-quality", std::to_wstring(quality)};
    appendRotation(args, rotate);
    args.push_back(dst);
    return args;
}

std::vector<std::wstring> widthConvertArgs(const std::wstring& src, const std::wstring& dst, int width, int quality,
                                           int rotate) {
    return resizeArgs(src, dst, std::to_wstring(width), quality, rotate);
}

std::vector<std::wstring> heightConvertArgs(const std::wstring& src, const std::wstring& dst, int height,
                                            int quality, int rotate) {
    return resizeArgs(src, dst, L"x" + std::to_wstring(height), quality, rotate);
}

ToolError qualityConvertImage(const std::wstring& src, const std::wstring& dst, int quality, int rotate) {
    return runOrFail(qualityConvertArgs(src, dst, quality, rotate));
}

ToolError widthConvertImage(const std::wstring& src, const std::wstring& dst, int width, int quality, int rotate) {
    return runOrFail(widthConvertArgs(src, dst, width, quality, rotate));
}

ToolError heightConvertImage(const std::wstring& src, const std::wstring& dst, int height, int quality, int rotate) {
    return runOrFail(heightConvertArgs(src, dst, height, quality, rotate));
}
