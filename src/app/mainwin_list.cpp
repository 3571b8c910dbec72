// The list commands: deleting rows, giving rows a prefix, turning them, and
// the keys that do the same.

#include <windows.h>

#include <tuple>

#include "app/convtexts.h"
#include "app/mainwin.h"

namespace {

// Whatever path a turn takes out, the table has the keyboard focus after it.
struct FocusTableAfter {
    TableView* table;
    // A refused focus is normal for a window that is hidden, disabled or going.
    ~FocusTableAfter() { std::ignore = table->SetFocus(); }
};

}  // namespace

void MainWin::turnSelected(int step) {
    FocusTableAfter focus{ui_.sourceTable};
    const std::vector<int> selected = ui_.sourceTable->SelectedIndexes();
    if (selected.empty()) return;
    sourceList_->Turn(selected, step);
    if (previewedRow_ == -1) {
        if (const int current = ui_.sourceTable->CurrentIndex(); current != -1) updatePreview(current);
    } else {
        updatePreview(previewedRow_);
    }
}

void MainWin::OnSrcListKeyDown(Key key) {
    switch (key) {
    case VK_RETURN: OnApplySrcListSelected(); break;
    case VK_LEFT: OnRotateLeft(); break;
    case VK_RIGHT: OnRotateRight(); break;
    case VK_DELETE: OnDeleteSrcListSelected(); break;
    default: break;
    }
}

void MainWin::OnDeleteSrcListSelected() {
    const std::vector<int> selected = ui_.sourceTable->SelectedIndexes();
    if (selected.empty()) return;
    const int first = selected.front();
    sourceList_->RemoveRows(selected);
    if (first > 0) {
        logFailure(ui_.sourceTable->SetCurrentIndex(first - 1), L"selecting the row before the removed ones");
        updatePreview(first - 1);
    } else if (!sourceList_->items.empty()) {
        updatePreview(0);
    } else {
        previewedRow_ = -1;
    }
}

std::optional<std::wstring> MainWin::usablePrefix() {
    std::wstring prefix = ui_.prefixEdit->Text();
    if (std::wstring problem = prefixProblem(prefix); !problem.empty()) {
        MsgBox(problem, builder_->Window());
        return std::nullopt;
    }
    return prefix;
}

void MainWin::OnApplySrcListSelected() {
    const std::vector<int> selected = ui_.sourceTable->SelectedIndexes();
    if (selected.empty()) return;
    const std::optional<std::wstring> prefix = usablePrefix();
    if (!prefix) return;
    sourceList_->SetPrefix(selected, *prefix);
}

void MainWin::OnApplySrcListChecked() {
    const std::optional<std::wstring> prefix = usablePrefix();
    if (!prefix) return;
    sourceList_->SetPrefix(sourceList_->CheckedRows(), *prefix);
}

void MainWin::OnRotateLeft() { turnSelected(-90); }

void MainWin::OnRotateRight() { turnSelected(90); }
