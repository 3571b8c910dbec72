/*
 * Builds the main window, runs it, and carries its settings from one session to the next. Start
 * lays out the widgets through a builder, attaches the handlers and stays in the message loop
 * until the window closes. Once the window is up, Starting puts the remembered settings into the
 * widgets and queues slower work, such as reading a source folder, through the builder's Sync. On
 * closing, the widgets are read back and saved while they still exist. For the two folders, a
 * remembered value is held beside the text shown for it, so a folder that could not be used this
 * time is not forgotten.
 */
#include "app/mainwin.h"

#include <windows.h>
#include <tuple>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "app/scandialog.h"
#include "app/srclisttable.h"
#include "base/paths.h"
#include "base/trace.h"
#include "convert/convstart.h"
#include "srclist/folderscan.h"
#include "webopen/webopen.h"
#include "win32/process.h"

namespace {

// Fixed width in 96-dpi units, the height left as it was.
void fixWidth(WindowBase* w, int width) {
    // Minimum and maximum get the same width, which pins it; both heights are passed back
    // unchanged.
    logFailure(w->SetMinMaxSize({width, w->MinSize().Height}, {width, w->MaxSize().Height}),
               L"fixing a widget's width");
}

// A window larger than its monitor's work area is shrunk to it and centred
// there, so that its title bar and edges stay reachable.
void fitToWorkArea(HWND window) {
    // Windows fills the structure only if cbSize is set beforehand.
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return;
    RECT r;
    GetWindowRect(window, &r);
    const RECT& work = info.rcWork;
    const int workW = work.right - work.left, workH = work.bottom - work.top;
    int w = r.right - r.left, h = r.bottom - r.top;
    // A window that fits is left where it is, even if part of it lies outside the work area.
    if (w <= workW && h <= workH) return;
    // Each side is limited on its own. On a 1366×728 work area, a 1500×700 window becomes
    // 1366×700, at the left edge and 14 below the top.
    w = std::min(w, workW);
    h = std::min(h, workH);
    MoveWindow(window, work.left + (workW - w) / 2, work.top + (workH - h) / 2, w, h, TRUE);
}

}  // namespace

// Even counts from 2 to twice the logical processors: 8 processors give 2, 4, … 16. The option
// form preselects the last entry, so the list must not be empty.
std::vector<std::wstring> MainWin::getThreadLimitSelectStr() {
    std::vector<std::wstring> texts;
    const int n = win32::LogicalProcessorCount();
    for (int i = 2; i <= 2 * n; i += 2) texts.push_back(std::to_wstring(i));
    return texts;
}

void MainWin::Start() {
    // Releases the shown image on every way out of Start, an exception included; after a normal
    // end the image is already gone and this does nothing.
    struct FreeOnReturn {
        MainWin& w;
        ~FreeOnReturn() { w.freeCurrImage(); }
    } freeOnReturn{*this};

    // Containers nest by call order, and each opened one needs its End. The vertical composite
    // filled by the Init calls becomes the first pane of the split, and the preview, added after
    // that composite is closed, the second.
    builder_ = NewWin(std::wstring(L"TiRVO v") + kVersion, 1500, 800);
    ui_.listAndPreview = builder_->Split(Horizontal);
    builder_->Composite(LayoutKind::Vertical);
    InitLicense();
    InitPathForm();
    InitImageSizeForm();
    InitOptionForm();
    InitSrcList();
    builder_->End();
    InitPreview();
    builder_->End();

    MainWindow* window = builder_->Window();
    window->KeyDown().Attach([this](Key key) { OnSrcListKeyDown(key); });
    // The worker hands its functions to the window through Sync, so it uses builder_ for as long
    // as it lives.
    previewWorker_ = std::make_unique<PreviewWorker>(previews_, [this](std::function<void()> f) { builder_->Sync(std::move(f)); });
    builder_->startingFunc = [this] { Starting(); };
    // Runs while the widgets can still be read. Returning true lets the window close, whether or
    // not the settings could be written.
    builder_->closingFunc = [this] {
        keepSettings();
        return true;
    };
    window->SizeChanged().Attach([this] { OnSizeChanged(); });
    // A folder dropped on the window is taken as the source folder.
    DragAcceptFiles(window->Handle(), TRUE);
    window->DropFiles().Attach([this](const std::vector<std::wstring>& paths) { OnDropFiles(paths); });
    // Back from a dialog: a drop that came meanwhile is taken now.
    window->Activating().Attach([this] {
        if (!pendingDrops_.empty()) builder_->Sync([this] { takePendingDrop(); });
    });
    // Blocks until the window has closed; what follows is the teardown, whose order matters.
    builder_->StartForeground();
    // Ends after the preview in hand; nothing it made reaches the view now.
    previewWorker_.reset();
    freeCurrImage();
    // The window and its widgets are gone; only the preview cache stays in use.
    ui_.previewView = nullptr;
    ui_.listAndPreview = nullptr;
    // Comes after the worker is destroyed, because the worker's callback calls into the builder.
    builder_.reset();
}

void MainWin::InitLicense() {
    builder_->Composite(LayoutKind::Horizontal);
    builder_->PushButton(L"Zendrik 홈페이지", [] { openWeb(kHomePageUrl); });
    builder_->Label(L"TiRVO는 변환에 ImageMagick를 사용합니다.", LabelAlign::Left);
    builder_->PushButton(L"ImageMagick 홈페이지", [] { openWeb(kMagickHomeUrl); });
    builder_->PushButton(L"ImageMagick 라이선스", [] { openWeb(kMagickLicenseUrl); });
    builder_->End();
}

// Both edits start empty. Starting fills them later, if the remembered folders can be used.
void MainWin::InitPathForm() {
    builder_->Composite(LayoutKind::Horizontal);
    builder_->Label(L"원본경로");
    ui_.sourceFolder = builder_->LineEdit(L"");
    ui_.pickSourceButton = builder_->PushButton(L"변경", [this] { OnBtnSrcPath(); });
    builder_->End();

    builder_->Composite(LayoutKind::Horizontal);
    builder_->Label(L"저장경로");
    ui_.targetFolder = builder_->LineEdit(L"");
    ui_.sourceAsTargetButton = builder_->PushButton(L"원본경로사용", [this] { OnSrcToTargetPath(); });
    ui_.pickTargetButton = builder_->PushButton(L"변경", [this] { OnBtnTargetPath(); });
    builder_->End();
}

// The mode radios come first, then one row each for width and height. Both value edits start
// disabled to match the mode without resizing, which Starting checks.
void MainWin::InitImageSizeForm() {
    builder_->GroupBox(L"이미지 사이즈 변경", LayoutKind::Horizontal);
    ui_.keepSizeRadio = builder_->RadioButton(L"변경없음", std::wstring(L"none"));
    ui_.keepSizeRadio->CheckedChanged().Attach([this] { OnNoneRadioChanged(); });
    ui_.byWidthRadio = builder_->RadioButton(L"폭 기준", std::wstring(L"width"));
    ui_.byWidthRadio->CheckedChanged().Attach([this] { OnWidthRadioChanged(); });
    ui_.byHeightRadio = builder_->RadioButton(L"높이 기준", std::wstring(L"height"));
    ui_.byHeightRadio->CheckedChanged().Attach([this] { OnHeightRadioChanged(); });

    // One size row: its label, the value edit (off until its mode is chosen)
    // and the presets that fill it.
    auto sizeRow = [this](const wchar_t* label, NumberEdit*& edit, ComboBox*& select,
                          const std::vector<std::wstring>& presets, void (MainWin::*onPreset)()) {
        builder_->Label(label);
        edit = builder_->NumberEdit(0);
        fixWidth(edit, 80);
        edit->SetEnabled(false);
        edit->ValueChanged().Attach([this] { OnOutputChanged(); });
        // The first preset is selected before the handler is attached, so building the row does
        // not run it.
        select = builder_->DropDownBox(presets, 0);
        // onPreset is captured by value: the handler outlives this call of sizeRow, and a
        // reference to its parameter would dangle.
        select->CurrentIndexChanged().Attach([this, onPreset] { (this->*onPreset)(); });
    };
    sizeRow(L"이미지 폭:", ui_.widthEdit, ui_.widthPresets,
            {L"320", L"400", L"480", L"512", L"640", L"800", L"1024", L"1280", L"1366", L"1600", L"1920", L"1980",
             L"2560"},
            &MainWin::OnWidthSelectChanged);
    sizeRow(L"이미지 높이:", ui_.heightEdit, ui_.heightPresets,
            {L"240", L"300", L"360", L"384", L"432", L"480", L"600", L"720", L"768", L"900", L"1050", L"1080", L"1200",
             L"1440", L"1600"},
            &MainWin::OnHeightSelectChanged);
    ui_.noEnlargeCheck = builder_->CheckBox(L"확대하지 않음", false, [this] { OnOutputChanged(); });
    builder_->HSpacer();
    builder_->End();
}

void MainWin::InitOptionForm() {
    builder_->GroupBox(L"변환옵션", LayoutKind::Vertical);
    builder_->Composite(LayoutKind::Horizontal);
    builder_->Label(L"작업명칭:");
    ui_.workNameEdit = builder_->LineEdit(L"");
    // The order is fixed by applySettings, which selects index 1 for the source file's name and 0
    // otherwise.
    ui_.nameFromSelect = builder_->DropDownBox({L"작업명칭으로 이름", L"원본 파일 이름"}, 0);
    // Room for the longer choice beside the arrow.
    fixWidth(ui_.nameFromSelect, 130);
    builder_->Label(L"Prefix:");
    ui_.prefixEdit = builder_->LineEdit(L"");
    ui_.randomCheck = builder_->CheckBox(L"랜덤값포함", false, nullptr);
    ui_.countCheck = builder_->CheckBox(L"카운트포함", false, nullptr);
    ui_.dateCheck = builder_->CheckBox(L"날짜포함", false, nullptr);
    builder_->End();

    // The format and its size, and the work's threads: one row, so that the
    // window fits a screen 1024 pixels wide.
    builder_->Composite(LayoutKind::Horizontal);
    builder_->Label(L"변환포맷:");
    // Index 1 preselects WEBP. The texts themselves are saved as the format, so renaming an entry
    // makes a remembered one unknown.
    ui_.formatSelect = builder_->DropDownBox({L"JPG", L"WEBP", L"PNG"}, 1);
    ui_.formatSelect->CurrentIndexChanged().Attach([this] { OnFormatChanged(); });
    builder_->Label(L"이미지 퀄리티:");
    std::vector<std::wstring> qualities;
    // Sixteen steps from 100 down to 25. Index 5 is 100 - 5 × 5 = 75, the same value
    // currentSettings falls back to.
    for (int q = 100; q >= 25; q -= 5) qualities.push_back(std::to_wstring(q));
    ui_.qualitySelect = builder_->DropDownBox(qualities, 5);
    ui_.qualitySelect->CurrentIndexChanged().Attach([this] { OnOutputChanged(); });
    builder_->Label(L"최대 크기(KB):");
    ui_.maxKBEdit = builder_->NumberEdit(0);
    // The same bounds that currentSettings clamps to when it saves the value.
    logFailure(ui_.maxKBEdit->SetRange(0, kMaxSizeLimitKB), L"bounding the size limit");
    fixWidth(ui_.maxKBEdit, 70);
    ui_.maxKBEdit->ValueChanged().Attach([this] { OnOutputChanged(); });
    builder_->Label(L"작업스레드수:");
    const std::vector<std::wstring> limits = getThreadLimitSelectStr();
    ui_.threadsSelect = builder_->DropDownBox(limits);
    // Preselects the highest count: with 8 logical processors the list has 8 entries, and index 7
    // is 16.
    logFailure(ui_.threadsSelect->SetCurrentIndex(static_cast<int>(limits.size()) - 1),
               L"choosing the default thread count");
    builder_->HSpacer();
    builder_->End();

    builder_->Composite(LayoutKind::Horizontal);
    ui_.stripMetadataCheck = builder_->CheckBox(L"메타데이터 지우기", false, nullptr);
    ui_.keepFoldersCheck = builder_->CheckBox(L"하위 폴더 유지", false, nullptr);
    ui_.keepDatesCheck = builder_->CheckBox(L"원본 날짜 유지", false, nullptr);
    // A user's click only: the box is also set to show the folder's state.
    ui_.sendToCheck = builder_->CheckBox(L"보내기 메뉴에 추가", false, nullptr);
    ui_.sendToCheck->Clicked().Attach([this] { OnSendToClicked(); });
    builder_->HSpacer();
    builder_->End();

    builder_->Composite(LayoutKind::Horizontal);
    // Kept together so that enableButtons can switch the whole row at once; a button added here is
    // switched with it.
    ui_.commandButtons = {
        builder_->PushButton(L"선택된 파일 리스트에서 삭제", [this] { OnDeleteSrcListSelected(); }),
        builder_->PushButton(L"체크된 파일에 적용", [this] { OnApplySrcListChecked(); }),
        builder_->PushButton(L"선택된 파일에 적용", [this] { OnApplySrcListSelected(); }),
        builder_->PushButton(L"<- 회전", [this] { OnRotateLeft(); }),
        builder_->PushButton(L"회전 ->", [this] { OnRotateRight(); }),
        builder_->PushButton(L"변환시작", [this] { OnStartConvert(); }),
        builder_->PushButton(L"초기화", [this] { OnReset(); }),
    };
    builder_->End();
    builder_->End();
}

// The model is shared: the table shows it through SrcListTable, while the window keeps its own
// pointer to fill it on a scan. The row number -1 stands for no row previewed yet.
void MainWin::InitSrcList() {
    previewedRow_ = -1;
    sourceList_ = std::make_shared<SrcListModel>();
    ui_.sourceTable = builder_->TableView(std::make_shared<SrcListTable>(sourceList_),
                          {{L"경로", 300, L""}, {L"파일명", 200, L""}, {L"Prefix", 150, L""}, {L"회전", 80, L""}}, true,
                          true);
    ui_.sourceTable->CurrentIndexChanged().Attach([this] { OnSrcListCurrentIdxChanged(); });
    ui_.sourceTable->SelectedIndexesChanged().Attach([this] { OnSrcListSelectIndexesChanged(); });
    // The same handler as for a change of row, so activating the row that is already current runs
    // it again.
    ui_.sourceTable->ItemActivated().Attach([this] { OnSrcListCurrentIdxChanged(); });
    ui_.sourceTable->KeyDown().Attach([this](Key key) { OnSrcListKeyDown(key); });
}

void MainWin::InitPreview() {
    ui_.previewView = builder_->ImageView();
    ui_.previewView->SetMode(ImageViewModeScaleToFit);
}

// The order matters. The window is fitted to the screen first, and a remembered placement may then
// replace that. The radio for keeping the size is checked before the settings are applied, so that
// a remembered width or height mode can take over from it. Scans and messages are queued rather
// than run here.
void MainWin::Starting() {
    fitToWorkArea(builder_->Window()->Handle());
    showSendTo();
    // The toolkit's programmatic check: the group's record stays empty.
    ui_.keepSizeRadio->SetChecked(true);
    // Taken after the window has shown, so a scan's dialog has its owner on
    // screen.
    if (!settingsFile.empty()) {
        const Settings kept = loadSettings(settingsFile);
        // Collects the folders that gave no answer, to name them in one message.
        std::vector<std::wstring> silent = applySettings(kept);
        // Nothing is shown for the source yet. If the edit is still empty on closing,
        // currentSettings finds it equal to the empty shown text and saves the remembered folder
        // again.
        keptSource_ = {kept.sourceFolder, L""};
        // Folders or files given at start win over the folder of last time.
        if (startPaths.empty() && !kept.sourceFolder.empty()) {
            // Three outcomes: there, not there, or no answer. A folder that is gone is dropped
            // without a message; one that gives no answer is reported.
            const std::optional<bool> there = folderThere(kept.sourceFolder);
            if (!there) silent.push_back(kept.sourceFolder);
            if (there == true) {
                keptSource_.shown = kept.sourceFolder;
                // The folder is copied into the function, since kept no longer exists when it
                // runs.
                builder_->Sync([this, folder = kept.sourceFolder] { useSourceFolder(folder); });
            }
        }
        if (!silent.empty()) {
            std::wstring text = L"기억해 둔 폴더가 응답하지 않아 쓰지 않았습니다.";
            for (const std::wstring& folder : silent) text += L"\n" + folder;
            builder_->Sync([this, text] { MsgBox(text, builder_->Window()); });
        }
    }
    // The exchange empties startPaths, so the paths given at start are taken once.
    if (!startPaths.empty()) builder_->Sync([this, paths = std::exchange(startPaths, {})] { takePaths(paths); });
    if (afterStarting) builder_->Sync(afterStarting);
}

void MainWin::OnSizeChanged() {
    // The window may have no status bar.
    if (auto* bar = builder_->Window()->StatusBar()) bar->Invalidate();
}

void MainWin::enableButtons(bool enable) {
    for (PushButton* b : ui_.commandButtons) b->SetEnabled(enable);
}

// May be called repeatedly: without a shown image it returns at once.
void MainWin::freeCurrImage() {
    if (!shownImage_) return;
    // The view lets go first, so it never draws a released image.
    if (ui_.previewView) logFailure(ui_.previewView->SetImage(nullptr), L"taking the image from the preview");
    shownImage_->Dispose();
    shownImage_.reset();
}

// The leading :: picks the free function; a plain call would find this member, which takes one
// argument, and fail to compile.
void MainWin::buildSrcList(const std::wstring& folder) {
    ::buildSrcList(*sourceList_, scanWaitDialog(builder_->Window()), folder);
}

// Reads the widgets, so it must run before they are destroyed. A folder edit that still holds the
// text shown at start yields the remembered folder; other text is saved just when it is a full
// path.
Settings MainWin::currentSettings() {
    Settings s;
    const std::wstring source = ui_.sourceFolder->Text();
    if (source == keptSource_.shown) s.sourceFolder = keptSource_.kept;
    // One that does not answer now is kept: it is what the user chose.
    else if (isFullPath(source) && folderThere(source) != false) s.sourceFolder = source;
    // Say E:\out was remembered but its drive is unplugged: applySettings leaves the edit empty
    // and records the pair E:\out and "". On closing, the empty text matches the shown one, and
    // E:\out is saved again instead of being lost.
    const std::wstring target = ui_.targetFolder->Text();
    if (target == keptTarget_.shown) s.targetFolder = keptTarget_.kept;
    else if (isFullPath(target)) s.targetFolder = target;
    s.format = ui_.formatSelect->Text();
    s.quality = static_cast<int>(parseDecimal(ui_.qualitySelect->Text()).value_or(75));
    s.resize = checkedResizeMode(ui_.keepSizeRadio);
    // Clamped while still a double, so the conversion to int cannot overflow.
    s.width = static_cast<int>(std::clamp<double>(ui_.widthEdit->Value(), 0, kMaxSettingsSide));
    s.height = static_cast<int>(std::clamp<double>(ui_.heightEdit->Value(), 0, kMaxSettingsSide));
    // A 0 means no remembered count: applySettings then leaves the default selected.
    s.threads = static_cast<int>(parseDecimal(ui_.threadsSelect->Text()).value_or(0));
    s.noEnlarge = ui_.noEnlargeCheck->Checked();
    s.stripMetadata = ui_.stripMetadataCheck->Checked();
    s.nameFrom = nameFromOf(ui_.nameFromSelect);
    s.keepFolders = ui_.keepFoldersCheck->Checked();
    s.keepDates = ui_.keepDatesCheck->Checked();
    s.maxKB = static_cast<int>(std::clamp<double>(ui_.maxKBEdit->Value(), 0, kMaxSizeLimitKB));
    WINDOWPLACEMENT place{};
    // GetWindowPlacement fails unless length is set first.
    place.length = sizeof(place);
    if (GetWindowPlacement(builder_->Window()->Handle(), &place)) {
        // The place of the restored window, even if it is maximized now, so leaving the maximized
        // state next time brings back the old size. It is in workspace coordinates, which
        // SetWindowPlacement expects as well.
        const RECT& r = place.rcNormalPosition;
        s.window = WindowPlace{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                               static_cast<int>(r.bottom - r.top), place.showCmd == SW_SHOWMAXIMIZED};
    }
    s.panes = ui_.listAndPreview->PaneSizes();
    return s;
}

// Returns the folders that gave no answer instead of showing a message, as Starting adds the
// source folder to the same list.
std::vector<std::wstring> MainWin::applySettings(const Settings& s) {
    std::vector<std::wstring> silent;
    // A remembered folder that no longer exists, or does not answer, is not used.
    if (!s.targetFolder.empty()) {
        const std::optional<bool> there = folderThere(s.targetFolder);
        if (!there) silent.push_back(s.targetFolder);
        if (there == true) logFailure(ui_.targetFolder->SetText(s.targetFolder), L"showing the remembered target folder");
    }
    // Read back from the edit after the attempt to fill it, so the pair holds what is really
    // shown: the folder, or whatever the edit had if it was not used.
    keptTarget_ = {s.targetFolder, ui_.targetFolder->Text()};
    // Selects the entry with exactly this text. One that is not in the list leaves the selection
    // alone: 32 threads remembered from a larger machine keep the default where the list ends at
    // 16.
    auto choose = [](ComboBox* box, const std::wstring& text, const wchar_t* what) {
        const auto& texts = box->Model();
        const auto at = std::find(texts.begin(), texts.end(), text);
        if (at != texts.end()) logFailure(box->SetCurrentIndex(static_cast<int>(at - texts.begin())), what);
    };
    choose(ui_.formatSelect, s.format, L"choosing the remembered format");
    choose(ui_.qualitySelect, std::to_wstring(s.quality), L"choosing the remembered quality");
    if (s.threads > 0) choose(ui_.threadsSelect, std::to_wstring(s.threads), L"choosing the remembered thread count");
    logFailure(ui_.widthEdit->SetValue(s.width), L"showing the remembered width");
    logFailure(ui_.heightEdit->SetValue(s.height), L"showing the remembered height");
    // Keeping the size needs no case here, because Starting has already checked that radio.
    if (s.resize == ResizeMode::Width) checkAsRecorded(ui_.byWidthRadio);
    if (s.resize == ResizeMode::Height) checkAsRecorded(ui_.byHeightRadio);
    ui_.noEnlargeCheck->SetChecked(s.noEnlarge);
    ui_.stripMetadataCheck->SetChecked(s.stripMetadata);
    ui_.keepFoldersCheck->SetChecked(s.keepFolders);
    ui_.keepDatesCheck->SetChecked(s.keepDates);
    logFailure(ui_.maxKBEdit->SetValue(s.maxKB), L"showing the remembered size limit");
    // Called directly because choose changes nothing for an unknown format, so a change event
    // cannot be relied on.
    OnFormatChanged();
    logFailure(ui_.nameFromSelect->SetCurrentIndex(s.nameFrom == NameFrom::SourceName ? 1 : 0),
               L"choosing the remembered naming");
    if (s.window) {
        // The monitors may differ from last time, so the remembered rectangle is adjusted before
        // use.
        const WindowPlace p = ontoAMonitor(*s.window);
        WINDOWPLACEMENT place{};
        place.length = sizeof(place);
        // A window closed while minimized was saved as not maximized, so it opens at its normal
        // size instead of minimized.
        place.showCmd = p.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        // Turns the saved origin and size back into edges: x 100 and width 1500 give a right edge
        // of 1600.
        place.rcNormalPosition = {p.x, p.y, p.x + p.width, p.y + p.height};
        if (!SetWindowPlacement(builder_->Window()->Handle(), &place)) logLastError(L"placing the window as last time");
    }
    // An empty list means no sizes were remembered, and the split keeps its own.
    if (!s.panes.empty()) ui_.listAndPreview->SetPaneSizes(s.panes);
    return silent;
}

void MainWin::keepSettings() {
    // Without a settings file nothing is kept; Starting skips loading on the same condition.
    if (settingsFile.empty()) return;
    // A failed write is logged and the window still closes.
    if (!saveSettings(settingsFile, currentSettings())) logLastError(L"writing the settings file " + settingsFile);
}
