// The preview display: which row to show when the current row or the
// selection changes, and the preview of that row at its rotation, made off
// the window thread and shown on it.

#include <tuple>

#include "app/mainwin.h"

void mainWin::updatePreview(int index) {
    std::lock_guard lock(pvMutex);
    if (index < 0 || index >= srcCbModel->RowCount()) return;
    lastPreviewIdx = index;
    const std::wstring path = srcCbModel->items[static_cast<size_t>(index)].FullPath();
    wm->Sync([this, path, index] {
        // The list may have changed since: a row that is gone, or now holds
        // another image, shows nothing.
        if (index >= srcCbModel->RowCount()) return;
        const SrcListItem& item = srcCbModel->items[static_cast<size_t>(index)];
        if (item.FullPath() != path) return;
        loadPreview(path, item.Rotate);
    });
}

void mainWin::loadPreview(const std::wstring& path, int rotation) {
    const bool noEnlarge = noEnlargeCheck->Checked();
    std::optional<OutputShape> limited = previewedShape();
    if (path == lastPreviewPath && rotation == lastPreviewRotate && noEnlarge == lastPreviewNoEnlarge &&
        limited == lastPreviewLimited)
        return;
    lastPreviewPath = path;
    lastPreviewRotate = rotation;
    lastPreviewNoEnlarge = noEnlarge;
    lastPreviewLimited = limited;
    freeCurrImage();
    // The tool may take a second on a large photo; the window stays live and
    // only the last request's preview reaches the view.
    previewWorker->Request(path, rotation, [this](const std::wstring& previewPath) {
        freeCurrImage();
        currImage = LoadImageFile(previewPath);
        if (currImage) logFailure(piv->SetImage(currImage), L"showing the preview image");
    }, noEnlarge, std::move(limited));
}

void mainWin::OnOutputChanged() {
    if (lastPreviewIdx >= 0) updatePreview(lastPreviewIdx);
}

void mainWin::OnSrcListCurrentIdxChanged() {
    const int current = srcTv->CurrentIndex();
    if (current == -1) return;
    enableButtons(false);
    updatePreview(current);
    enableButtons(true);
}

void mainWin::OnSrcListSelectIndexesChanged() {
    const std::vector<int> selected = srcTv->SelectedIndexes();
    if (!selected.empty() && !lastSelectedIdxs.empty()) {
        if (selected.front() == lastSelectedIdxs.front()) {
            if (selected.back() != lastSelectedIdxs.back()) updatePreview(selected.back());
        } else {
            updatePreview(selected.front());
        }
    }
    if (!selected.empty()) lastSelectedIdxs = selected;
}
