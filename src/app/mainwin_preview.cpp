// The preview display: which row to show when the current row or the
// selection changes, and the preview of that row at its rotation, made off
// the window thread and shown on it.

#include <tuple>

#include "app/mainwin.h"

void MainWin::updatePreview(int index) {
    if (index < 0 || index >= sourceList_->RowCount()) return;
    previewedRow_ = index;
    const std::wstring path = sourceList_->items[static_cast<size_t>(index)].FullPath();
    builder_->Sync([this, path, index] {
        // The list may have changed since: a row that is gone, or now holds
        // another image, shows nothing.
        if (index >= sourceList_->RowCount()) return;
        const SrcListItem& item = sourceList_->items[static_cast<size_t>(index)];
        if (item.FullPath() != path) return;
        loadPreview(path, item.Rotate);
    });
}

void MainWin::reloadPreview(int index) {
    if (index < 0 || index >= sourceList_->RowCount()) return;
    const SrcListItem& item = sourceList_->items[static_cast<size_t>(index)];
    previewedPath_.clear();
    loadPreview(item.FullPath(), item.Rotate);
}

void MainWin::loadPreview(const std::wstring& path, int rotation) {
    const bool noEnlarge = ui_.noEnlargeCheck->Checked();
    std::optional<OutputShape> limited = previewedShape();
    if (path == previewedPath_ && rotation == previewedRotation_ && noEnlarge == previewedNoEnlarge_ &&
        limited == previewedLimit_)
        return;
    previewedPath_ = path;
    previewedRotation_ = rotation;
    previewedNoEnlarge_ = noEnlarge;
    previewedLimit_ = limited;
    freeCurrImage();
    // The tool may take a second on a large photo; the window stays live and
    // only the last request's preview reaches the view.
    previewWorker_->Request(path, rotation, [this](const std::wstring& previewPath) {
        freeCurrImage();
        shownImage_ = LoadImageFile(previewPath);
        if (shownImage_) logFailure(ui_.previewView->SetImage(shownImage_), L"showing the preview image");
    }, noEnlarge, std::move(limited));
}

void MainWin::OnOutputChanged() {
    if (previewedRow_ >= 0) updatePreview(previewedRow_);
}

void MainWin::OnSrcListCurrentIdxChanged() {
    const int current = ui_.sourceTable->CurrentIndex();
    if (current == -1) return;
    updatePreview(current);
}

void MainWin::OnSrcListSelectIndexesChanged() {
    const std::vector<int> selected = ui_.sourceTable->SelectedIndexes();
    if (!selected.empty() && !lastSelection_.empty()) {
        if (selected.front() == lastSelection_.front()) {
            if (selected.back() != lastSelection_.back()) updatePreview(selected.back());
        } else {
            updatePreview(selected.front());
        }
    }
    if (!selected.empty()) lastSelection_ = selected;
}
