#include "preview/previewmgr.h"

#include <windows.h>

#include <algorithm>
#include <ctime>

#include "base/files.h"
#include "base/paths.h"
#include "base/random.h"
#include "convert/outputargs.h"
#include "convert/pngtext.h"
#include "convert/toolsource.h"

namespace {

constexpr int kPreviewWidth = 1024, kPreviewQuality = 75;

}  // namespace

std::wstring previewExtension(const std::wstring& srcPath, bool limited) {
    if (limited) return L".png";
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

void removeStalePreviewFiles(const std::wstring& folder, std::chrono::seconds olderThan) {
    if (folder.empty()) return;
    removeOldFiles(folder, L"tirvo_*", isPreviewFileName, olderThan);
}

std::vector<std::wstring> previewConvertArgs(const std::wstring& src, const std::wstring& dst, int rotate,
                                             bool noEnlarge) {
    // The preview is the width conversion at a fixed width and quality.
    return widthConvertArgs(src, dst, kPreviewWidth, kPreviewQuality, rotate, readImageHeader(src),
                            {.noEnlarge = noEnlarge});
}

namespace {

// Whether the preview shows a size-limited output: only a limit in force
// changes what the output looks like beyond the preview's own.
bool showsLimit(const std::optional<OutputShape>& limited) { return limited && sizeLimitBytes(*limited) > 0; }

}  // namespace

ToolError PreviewMgr::Convert(const std::wstring& srcPath, const std::wstring& targetPath, int rotate,
                              bool noEnlarge, const std::optional<OutputShape>& limited) {
    // Never shown: the tool would read another file into the picture.
    if (pngTextNamesAFile(srcPath)) return L"convert fail";
    // Nor one whose header claims more than the file could carry: the tool
    // would fill memory and disk with what it leaves out.
    const std::optional<ImageHeader> header = readImageHeader(srcPath);
    if (header && claimsImplausibleSize(*header)) return L"convert fail";
    const ToolSourceName source(tool_, srcPath);
    if (!showsLimit(limited)) {
        if (runImageTool(tool_, widthConvertArgs(source.Path(), targetPath, kPreviewWidth, kPreviewQuality, rotate,
                                                 header, {.noEnlarge = noEnlarge}))
                .ok())
            return std::nullopt;
        return L"convert fail";
    }
    // The output as the job makes it: once as asked, and once more with the
    // writer's search for a size only when that is over the limit.
    const std::uint64_t limit = sizeLimitBytes(*limited);
    const std::wstring output = MakeTargetPath(extensionOf(limited->format));
    struct RemoveOutput {
        const std::wstring& path;
        ~RemoveOutput() { removeOwnFile(path); }
    } removeOutput{output};
    const std::vector<std::wstring> args = outputConvertArgs(*limited, source.Path(), output, rotate, header);
    if (!runImageTool(tool_, args).ok()) return L"convert fail";
    if (fileSizeOf(output).value_or(0) > limit &&
        (!runImageTool(tool_, withSizeSearch(args, limited->format, limit)).ok() ||
         fileSizeOf(output).value_or(0) > limit))
        return L"convert fail";
    // Shown no wider than the preview, in a format that loses nothing more.
    if (runImageTool(tool_, widthConvertArgs(output, targetPath, kPreviewWidth, kPreviewQuality, 0,
                                             readImageHeader(output), {.noEnlarge = true}))
            .ok())
        return std::nullopt;
    return L"convert fail";
}

std::wstring PreviewMgr::MakeTargetPath(const std::wstring& ext) {
    const std::wstring name =
        L"tirvo_" + std::to_wstring(static_cast<long long>(std::time(nullptr))) + L"_" + randByte(4) + ext;
    return JoinPath({folder_, name});
}

std::wstring PreviewMgr::Get(const std::wstring& srcPath, int rotate, bool noEnlarge,
                             const std::optional<OutputShape>& limited) {
    // Only a limit in force tells previews apart beyond the rotation and
    // noEnlarge: without one, every output shape has the same preview.
    const std::optional<OutputShape> shown = showsLimit(limited) ? limited : std::nullopt;
    std::wstring target;
    {
        std::lock_guard lock(mutex_);
        auto entry = std::find_if(List.begin(), List.end(), [&](const PreviewData& e) { return e.SrcPath == srcPath; });
        if (entry != List.end() && entry->Rotate == rotate && entry->NoEnlarge == noEnlarge && entry->Limited == shown)
            return entry->TargetPath;
        target = MakeTargetPath(previewExtension(srcPath, shown.has_value()));
        if (entry != List.end()) {
            removeOwnFile(entry->TargetPath);
            entry->TargetPath = target;
            entry->Rotate = rotate;
            entry->NoEnlarge = noEnlarge;
            entry->Limited = shown;
        } else {
            List.push_back({srcPath, target, rotate, noEnlarge, shown});
        }
    }
    // The tool runs without the lock, so that a reset on the window thread
    // never waits for a preview in hand.
    Convert(srcPath, target, rotate, noEnlarge, shown);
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
