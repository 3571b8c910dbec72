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

// Turns each selected row by step degrees, back to 0 past a whole turn.
void turnSelected(mainWin& w, int step) {
    FocusTableAfter focus{w.srcTv};
    const std::vector<int> selected = w.srcTv->SelectedIndexes();
    if (selected.empty()) return;
    w.srcCbModel->Turn(selected, step);
    if (w.lastPreviewIdx == -1) {
        if (const int current = w.srcTv->CurrentIndex(); current != -1) w.updatePreview(current);
    } else {
        w.updatePreview(w.lastPreviewIdx);
    }
}

}  // namespace

void mainWin::OnSrcListKeyDown(Key key) {
    switch (key) {
    case VK_RETURN: OnApplySrcListSelected(); break;
    case VK_LEFT: OnRotateLeft(); break;
    case VK_RIGHT: OnRotateRight(); break;
    case VK_DELETE: OnDeleteSrcListSelected(); break;
    default: break;
    }
}

void mainWin::OnDeleteSrcListSelected() {
    const std::vector<int> selected = srcTv->SelectedIndexes();
    if (selected.empty()) return;
    const int first = selected.front();
    srcCbModel->RemoveRows(selected);
    if (first > 0) {
        logFailure(srcTv->SetCurrentIndex(first - 1), L"selecting the row before the removed ones");
        updatePreview(first - 1);
    } else if (!srcCbModel->items.empty()) {
        updatePreview(0);
    } else {
        lastPreviewIdx = -1;
    }
}

namespace {

// The prefix edit's text when it can name a sub-folder and start the output
// names; otherwise the rule it breaks is shown and nothing is returned.
std::optional<std::wstring> usablePrefix(mainWin& w) {
    std::wstring prefix = w.prefixEdit->Text();
    if (std::wstring problem = prefixProblem(prefix); !problem.empty()) {
        MsgBox(problem, w.wm->Window());
        return std::nullopt;
    }
    return prefix;
}

}  // namespace

void mainWin::OnApplySrcListSelected() {
    const std::vector<int> selected = srcTv->SelectedIndexes();
    if (selected.empty()) return;
    const std::optional<std::wstring> prefix = usablePrefix(*this);
    if (!prefix) return;
    srcCbModel->SetPrefix(selected, *prefix);
}

void mainWin::OnApplySrcListChecked() {
    const std::optional<std::wstring> prefix = usablePrefix(*this);
    if (!prefix) return;
    srcCbModel->SetPrefix(srcCbModel->CheckedRows(), *prefix);
}

void mainWin::OnRotateLeft() { turnSelected(*this, -90); }

void mainWin::OnRotateRight() { turnSelected(*this, 90); }
