// The option and path handlers: resize mode, size presets, the two folders
// and the reset of the work list.

#include <windows.h>

#include <algorithm>
#include <cwchar>
#include <tuple>

#include "app/mainwin.h"
#include "app/scandialog.h"
#include "base/paths.h"
#include "base/trace.h"
#include "convert/convstart.h"
#include "srclist/folderscan.h"

// Not counted: the destructor turns the buttons on even if another guard is still alive. Two of
// these must therefore not overlap, or the inner one's end would free the buttons while the outer
// one still works.
struct MainWin::ButtonsOff {
    MainWin& w;
    explicit ButtonsOff(MainWin& win) : w(win) { w.enableButtons(false); }
    ~ButtonsOff() { w.enableButtons(true); }
};

struct MainWin::TakingSourceFolder {
    MainWin& w;
    explicit TakingSourceFolder(MainWin& win) : w(win) { w.takingSourceFolder_ = true; }
    ~TakingSourceFolder() {
        w.takingSourceFolder_ = false;
        // Handed to Sync rather than called here, so the drop is taken after the handler that
        // holds this guard. The lambda captures the window, not the guard, which is gone by then.
        if (!w.pendingDrops_.empty()) w.builder_->Sync([&w = w] { w.takePendingDrop(); });
    }
};

namespace {

// The preset's text as a decimal integer, or 0.
double presetValue(const ComboBox* select) {
    return static_cast<double>(parseDecimal(select->Text()).value_or(0));
}

}  // namespace

std::optional<std::wstring> checkedWorkType(RadioButton* anyOfGroup) {
    // A button without a group and a group with nothing recorded both count as no choice, while a
    // recorded button whose value is not text goes to stop.
    RadioButton* checked = anyOfGroup->Group() ? anyOfGroup->Group()->CheckedButton() : nullptr;
    if (!checked) return std::nullopt;
    const auto* text = std::get_if<std::wstring>(&checked->Value());
    if (!text) stop(L"radio button value is not text");
    return *text;
}

// The match is exact, so "Width" gives none just as an unknown word does.
std::optional<ResizeMode> resizeModeOf(const std::wstring& value) {
    if (value == L"none") return ResizeMode::None;
    if (value == L"width") return ResizeMode::Width;
    if (value == L"height") return ResizeMode::Height;
    return std::nullopt;
}

ResizeMode checkedResizeMode(RadioButton* anyOfGroup) {
    const std::optional<std::wstring> value = checkedWorkType(anyOfGroup);
    if (!value) return ResizeMode::None;
    const std::optional<ResizeMode> mode = resizeModeOf(*value);
    if (!mode) stop(L"resize button value is not a resize mode");
    return *mode;
}

void MainWin::OnFormatChanged() {
    ui_.maxKBEdit->SetEnabled(ui_.formatSelect->Text() != L"PNG");
    OnOutputChanged();
}

void MainWin::showSendTo() {
    const std::wstring folder = sendToFolderOf();
    // With no Send To folder the box shows unchecked and no shortcut is looked for.
    ui_.sendToCheck->SetChecked(!folder.empty() && hasSendToShortcut(folder, executablePath()));
}

void MainWin::OnSendToClicked() {
    const std::wstring folder = sendToFolderOf();
    // The click has already changed the box, so its state is what the user wants, not what the
    // menu holds.
    const bool add = ui_.sendToCheck->Checked();
    // A missing folder is turned into the same kind of error a failed add or remove gives, so one
    // message path serves all three.
    const auto done = folder.empty() ? std::unexpected(HRESULT_FROM_WIN32(ERROR_PATH_NOT_FOUND))
                      : add          ? addSendToShortcut(folder, executablePath())
                                     : removeSendToShortcut(folder);
    if (!done) {
        const HRESULT hr = done.error();
        wchar_t code[16];
        // A path not found, Win32 error 3, reads 0x80070003: ten characters and the terminator,
        // which fit in 16.
        std::swprintf(code, 16, L"0x%08lX", static_cast<unsigned long>(hr));
        // Only a Win32 HRESULT carries a system error number in its low 16 bits; for other
        // facilities the code stands alone.
        const std::wstring reason =
            (HRESULT_FACILITY(hr) == FACILITY_WIN32 ? systemErrorText(HRESULT_CODE(hr)) + L" " : std::wstring()) +
            L"(" + code + L")";
        MsgBox((add ? L"보내기 메뉴에 넣지 못했습니다.\n" : L"보내기 메뉴에서 빼지 못했습니다.\n") + reason,
               builder_->Window());
    }
    // Runs after success and failure alike, so a box ticked for an add that failed goes back to
    // what the folder really holds.
    showSendTo();
}

// Tied to the order of the drop-down's entries: the second is the source name, and anything else,
// no selection (-1) included, means the work name.
NameFrom nameFromOf(ComboBox* select) { return select->CurrentIndex() == 1 ? NameFrom::SourceName : NameFrom::WorkName; }

void checkAsRecorded(RadioButton* button) {
    RadioButtonGroup* group = button->Group();
    if (group) {
        // Recorded before any button changes, because the handlers set off below read the mode
        // through checkedResizeMode, which asks the group and not the buttons.
        group->checkedButton = button;
        for (RadioButton* other : group->Buttons())
            if (other != button) other->SetChecked(false);
    }
    if (!button->Checked()) {
        button->SetChecked(true);
        return;
    }
    // Already showing checked: its handlers still get the last word.
    button->checkedChangedPublisher.Publish();
}

void MainWin::OnNoneRadioChanged() {
    ui_.widthEdit->SetEnabled(false);
    ui_.heightEdit->SetEnabled(false);
    OnOutputChanged();
}

void MainWin::OnWidthRadioChanged() {
    ui_.widthEdit->SetEnabled(true);
    ui_.heightEdit->SetEnabled(false);
    OnOutputChanged();
}

void MainWin::OnHeightRadioChanged() {
    ui_.widthEdit->SetEnabled(false);
    ui_.heightEdit->SetEnabled(true);
    OnOutputChanged();
}

// A preset counts only while width is the recorded mode. "800" sets 800; a text that is no number
// sets 0.
void MainWin::OnWidthSelectChanged() {
    if (checkedResizeMode(ui_.byWidthRadio) == ResizeMode::Width)
        logFailure(ui_.widthEdit->SetValue(presetValue(ui_.widthPresets)), L"setting the width from its preset");
}

void MainWin::OnHeightSelectChanged() {
    // Any button of the group leads to the same record, so asking through the width button is
    // enough to learn whether height is chosen.
    if (checkedResizeMode(ui_.byWidthRadio) == ResizeMode::Height)
        logFailure(ui_.heightEdit->SetValue(presetValue(ui_.heightPresets)), L"setting the height from its preset");
}

void MainWin::OnBtnSrcPath() {
    ButtonsOff off(*this);
    // Set before the picker opens, so a drop made while picking waits too. Declared last, it ends
    // first, on a cancelled pick as well.
    TakingSourceFolder taking(*this);
    std::optional<std::wstring> folder = pickFolder(L"원본경로 선택");
    if (!folder) return;
    logFailure(ui_.sourceFolder->SetText(*folder), L"showing the picked source folder");
    buildSrcList(*folder);
}

void MainWin::OnBtnTargetPath() {
    if (std::optional<std::wstring> folder = pickFolder(L"저장경로 선택"))
        logFailure(ui_.targetFolder->SetText(*folder), L"showing the picked target folder");
}

void MainWin::OnSrcToTargetPath() {
    logFailure(ui_.targetFolder->SetText(ui_.sourceFolder->Text()), L"copying the source folder to the target folder");
}

void MainWin::OnReset() {
    sourceList_->ResetRows();
    // Made the recorded mode as well, so the presets and the conversion read
    // "none" from then on, as the window shows.
    checkAsRecorded(ui_.keepSizeRadio);
    logFailure(ui_.prefixEdit->SetText(L""), L"clearing the prefix");
    // A preview still being made belongs to the old list.
    previewWorker_->Cancel();
    previews_.Clear();
    previewedPath_.clear();
    previewedRotation_ = 0;
}

void MainWin::useSourceFolder(const std::wstring& folder) {
    ButtonsOff off(*this);
    TakingSourceFolder taking(*this);
    logFailure(ui_.sourceFolder->SetText(folder), L"showing the source folder");
    buildSrcList(folder);
}

void MainWin::OnDropFiles(const std::vector<std::wstring>& paths) {
    // Not while a dialog holds the window or a folder is being taken: the
    // list is in use until they end, and the drop is taken then.
    if (takingSourceFolder_ || !IsWindowEnabled(builder_->Window()->Handle())) {
        // Kept as one entry, so the paths of one drop are later judged together.
        pendingDrops_.push_back(paths);
        return;
    }
    // Drops still waiting came first: this one is taken after them, or a
    // folder among them would replace the list this one joined.
    if (!pendingDrops_.empty()) {
        pendingDrops_.push_back(paths);
        takePendingDrop();
        return;
    }
    takePaths(paths);
}

void MainWin::takePendingDrop() {
    // One drop after the other, as they came, while the list stays free.
    while (!pendingDrops_.empty() && !takingSourceFolder_ && IsWindowEnabled(builder_->Window()->Handle())) {
        // Taken out of the queue before it is worked on: takePaths can open dialogs, during which
        // new drops may be appended and would invalidate a reference to the front.
        const std::vector<std::wstring> paths = std::move(pendingDrops_.front());
        pendingDrops_.erase(pendingDrops_.begin());
        takePaths(paths);
    }
}

// For a.png, D:\x and D:\y, D:\x becomes the source folder shown, and all three paths go into the
// new list.
void MainWin::takePaths(const std::vector<std::wstring>& paths) {
    const auto folder = std::find_if(paths.begin(), paths.end(), [](const std::wstring& p) { return isExistFolder(p); });
    if (folder == paths.end()) {
        addSourceImages(paths);
        return;
    }
    // Handled before the guards below, since useSourceFolder sets its own.
    if (paths.size() == 1) {
        useSourceFolder(*folder);
        return;
    }
    // Declared outside the block so that the guards have ended, with the buttons on again, before
    // the message opens.
    std::vector<std::wstring> others;
    {
        ButtonsOff off(*this);
        TakingSourceFolder taking(*this);
        logFailure(ui_.sourceFolder->SetText(*folder), L"showing the source folder");
        others = buildSrcListFrom(*sourceList_, scanWaitDialog(builder_->Window()), paths);
    }
    nameLeftOut(others);
}

void MainWin::addSourceImages(const std::vector<std::wstring>& files) {
    nameLeftOut(addSourceFiles(*sourceList_, files));
}

void MainWin::nameLeftOut(const std::vector<std::wstring>& others) {
    if (others.empty()) return;
    std::wstring text = L"BMP, JPEG, PNG, WebP 이미지가 아닌 파일 " + std::to_wstring(others.size()) +
                        L"개는 목록에 넣지 않았습니다.";
    constexpr size_t kListed = 10;
    // Thirteen names give ten lines and a last one counting the other 3. A name without a
    // backslash is shown whole, as npos + 1 wraps to 0.
    for (size_t i = 0; i < others.size() && i < kListed; ++i)
        text += L"\n" + others[i].substr(others[i].find_last_of(L'\\') + 1);
    if (others.size() > kListed) text += L"\n… 외 " + std::to_wstring(others.size() - kListed) + L"개";
    MsgBox(text, builder_->Window());
}
