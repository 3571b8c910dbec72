#pragma once
// Preview files of source images in the temporary work folder: one per
// source, remembered with the rotation it was made for.

#include <chrono>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "convert/convsettings.h"
#include "convert/imagetool.h"
#include "convert/toolplace.h"

struct PreviewData {
    std::wstring SrcPath;
    std::wstring TargetPath;
    int Rotate = 0;
    bool NoEnlarge = false;  // made without enlarging a narrower source
    std::optional<OutputShape> Limited;  // the size-limited output it shows
};

class PreviewMgr {
public:
    // Previews made with the tool given, their files in the folder given.
    PreviewMgr(ToolPlace tool, std::wstring folder) : tool_(std::move(tool)), folder_(std::move(folder)) {}

    // A preview file for the source at that rotation, not enlarged when
    // noEnlarge, made when there is none yet. With an output shape whose size
    // limit is in force, the preview is that output, as it will come out. The path is returned even when making the file failed. The lock is
    // not held while the tool runs: a Clear meanwhile returns at once, and the
    // file made for the cleared entry is removed when the run ends.
    std::wstring Get(const std::wstring& srcPath, int rotate, bool noEnlarge = false,
                     const std::optional<OutputShape>& limited = std::nullopt);
    // A new file path in the previews' folder for the extension (with its dot, or empty).
    std::wstring MakeTargetPath(const std::wstring& ext);
    // The preview conversion: 1024 pixels wide at quality 75; a narrower
    // source keeps its width when noEnlarge. With an output shape whose size
    // limit is in force, the output is made as the job makes it, at its size
    // and in its format, within the limit, and shown at most 1024 pixels wide
    // without a further loss; an output that cannot keep within the limit, as
    // the job would not place it, has no preview.
    ToolError Convert(const std::wstring& srcPath, const std::wstring& targetPath, int rotate, bool noEnlarge = false,
                      const std::optional<OutputShape>& limited = std::nullopt);
    // Deletes every preview file of the list and empties it.
    void Clear();

    std::vector<PreviewData> Entries();

private:
    const ToolPlace tool_;
    const std::wstring folder_;
    std::mutex mutex_;
    std::vector<PreviewData> List;
};

// The preview file's extension: the source's own, letter case included, when
// the image loader can read that format (or it has none), otherwise ".png";
// ".png" for a size-limited output, which keeps what the limit made of it.
std::wstring previewExtension(const std::wstring& srcPath, bool limited = false);

// True for the names MakeTargetPath gives.
bool isPreviewFileName(const std::wstring& name);

// Deletes preview files of this program's naming in the folder that an
// earlier run, cut short, left behind, once older than the given age: younger
// ones may belong to another copy of the program still running.
void removeStalePreviewFiles(const std::wstring& folder, std::chrono::seconds olderThan);

std::vector<std::wstring> previewConvertArgs(const std::wstring& src, const std::wstring& dst, int rotate,
                                             bool noEnlarge = false);
