#include "preview/previewmgr.h"

#include <windows.h>

#include <ctime>

#include "base/paths.h"
#include "base/random.h"

std::wstring previewExtension(const std::wstring& srcPath) {
    std::wstring ext = pathExtension(srcPath);
    // The extensions of the formats the image loader decodes keep the
    // source's own format; WebP and any other become PNG. No extension stays
    // none: the list never holds such a source.
    if (ext.empty()) return ext;
    static const wchar_t* const readable[] = {L".bmp", L".jpg", L".jpeg", L".png", L".gif", L".tif", L".tiff"};
    for (const wchar_t* r : readable)
        if (CompareStringOrdinal(ext.c_str(), -1, r, -1, TRUE) == CSTR_EQUAL) return ext;
    return L".png";
}

std::vector<std::wstring> previewConvertArgs(const std::wstring& src, const std::wstring& dst, int rotate) {
    // The preview is the width conversion at a fixed width and quality.
    return widthConvertArgs(src, dst, 1024, 75, rotate);
}

ToolError PreviewMgr::Convert(const std::wstring& srcPath, const std::wstring& targetPath, int rotate) {
    if (runImageTool(previewConvertArgs(srcPath, targetPath, rotate)).ok()) return std::nullopt;
    return L"convert fail";
}

std::wstring PreviewMgr::MakeTargetPath(const std::wstring& ext) {
    const std::wstring name =
        L"tirvo_" + std::to_wstring(static_cast<long long>(std::time(nullptr))) + L"_" + randByte(4) + ext;
    return JoinPath({workTempDir, name});
}

std::wstring PreviewMgr::Get(const std::wstring& srcPath, int rotate) {
    std::lock_guard lock(mutex_);
    for (auto& entry : List) {
        if (entry.SrcPath != srcPath) continue;
        if (entry.Rotate == rotate) return entry.TargetPath;
        DeleteFileW(entry.TargetPath.c_str());
        entry.TargetPath = MakeTargetPath(previewExtension(srcPath));
        entry.Rotate = rotate;
        Convert(srcPath, entry.TargetPath, rotate);
        return entry.TargetPath;
    }
    PreviewData entry{srcPath, MakeTargetPath(previewExtension(srcPath)), rotate};
    List.push_back(entry);
    Convert(srcPath, entry.TargetPath, rotate);
    return entry.TargetPath;
}

void PreviewMgr::Clear() {
    std::lock_guard lock(mutex_);
    for (const auto& entry : List) DeleteFileW(entry.TargetPath.c_str());
    List.clear();
}

std::vector<PreviewData> PreviewMgr::Entries() {
    std::lock_guard lock(mutex_);
    return List;
}
