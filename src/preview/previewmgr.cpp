#include "preview/previewmgr.h"

#include <windows.h>

#include <algorithm>
#include <ctime>

#include "base/files.h"
#include "base/paths.h"
#include "base/random.h"
#include "convert/pngtext.h"

namespace {

constexpr int kPreviewWidth = 1024, kPreviewQuality = 75;

}  // namespace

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

bool isPreviewFileName(const std::wstring& name) {
    // "tirvo_", the Unix time in seconds, "_", 8 hex digits, then nothing or
    // the source's extension.
    constexpr size_t kStart = 6;
    if (name.compare(0, kStart, L"tirvo_") != 0) return false;
    size_t i = kStart;
    while (i < name.size() && name[i] >= L'0' && name[i] <= L'9') ++i;
    if (i == kStart || i >= name.size() || name[i] != L'_' || !isHexName(name, i + 1, 8)) return false;
    const size_t end = i + 9;
    return name.size() == end || (name[end] == L'.' && name.find_first_of(L"._", end + 1) == std::wstring::npos);
}

void removeStalePreviewFiles(std::chrono::seconds olderThan) {
    if (workTempDir.empty()) return;
    removeOldFiles(workTempDir, L"tirvo_*", isPreviewFileName, olderThan);
}

std::vector<std::wstring> previewConvertArgs(const std::wstring& src, const std::wstring& dst, int rotate,
                                             bool noEnlarge) {
    // The preview is the width conversion at a fixed width and quality.
    return widthConvertArgs(src, dst, kPreviewWidth, kPreviewQuality, rotate, readImageHeader(src),
                            {.noEnlarge = noEnlarge});
}

ToolError PreviewMgr::Convert(const std::wstring& srcPath, const std::wstring& targetPath, int rotate,
                              bool noEnlarge) {
    // Never shown: the tool would read another file into the picture.
    if (pngTextNamesAFile(srcPath)) return L"convert fail";
    // Nor one whose header claims more than the file could carry: the tool
    // would fill memory and disk with what it leaves out.
    const std::optional<ImageHeader> header = readImageHeader(srcPath);
    if (header && claimsImplausibleSize(*header)) return L"convert fail";
    const ToolSourceName source(srcPath);
    if (runImageTool(widthConvertArgs(source.Path(), targetPath, kPreviewWidth, kPreviewQuality, rotate, header,
                                      {.noEnlarge = noEnlarge}))
            .ok())
        return std::nullopt;
    return L"convert fail";
}

std::wstring PreviewMgr::MakeTargetPath(const std::wstring& ext) {
    const std::wstring name =
        L"tirvo_" + std::to_wstring(static_cast<long long>(std::time(nullptr))) + L"_" + randByte(4) + ext;
    return JoinPath({workTempDir, name});
}

std::wstring PreviewMgr::Get(const std::wstring& srcPath, int rotate, bool noEnlarge) {
    std::wstring target;
    {
        std::lock_guard lock(mutex_);
        auto entry = std::find_if(List.begin(), List.end(), [&](const PreviewData& e) { return e.SrcPath == srcPath; });
        if (entry != List.end() && entry->Rotate == rotate && entry->NoEnlarge == noEnlarge) return entry->TargetPath;
        target = MakeTargetPath(previewExtension(srcPath));
        if (entry != List.end()) {
            removeOwnFile(entry->TargetPath);
            entry->TargetPath = target;
            entry->Rotate = rotate;
            entry->NoEnlarge = noEnlarge;
        } else {
            List.push_back({srcPath, target, rotate, noEnlarge});
        }
    }
    // The tool runs without the lock, so that a reset on the window thread
    // never waits for a preview in hand.
    Convert(srcPath, target, rotate, noEnlarge);
    std::lock_guard lock(mutex_);
    // Cleared or replaced meanwhile: the file belongs to no entry, and nothing
    // else would remove it.
    if (std::none_of(List.begin(), List.end(), [&](const PreviewData& e) { return e.TargetPath == target; }))
        removeOwnFile(target);
    return target;
}

void PreviewMgr::Clear() {
    std::lock_guard lock(mutex_);
    for (const auto& entry : List) removeOwnFile(entry.TargetPath);
    List.clear();
}

std::vector<PreviewData> PreviewMgr::Entries() {
    std::lock_guard lock(mutex_);
    return List;
}
