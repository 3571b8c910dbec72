#include "app/mainwin.h"

#include <windows.h>
#include <tuple>
#include <shellapi.h>

#include <algorithm>
#include <utility>

#include "app/scandialog.h"
#include "app/srclisttable.h"
#include "app/startup.h"
#include "base/paths.h"
#include "base/trace.h"
#include "convert/convstart.h"
#include "srclist/folderscan.h"
#include "webopen/webopen.h"
#include "win32/process.h"

namespace {

// Fixed width in 96-dpi units, the height left as it was.
void fixWidth(WindowBase* w, int width) {
    logFailure(w->SetMinMaxSize({width, w->MinSize().Height}, {width, w->MaxSize().Height}),
               L"fixing a widget's width");
}

// A window larger than its monitor's work area is shrunk to it and centred
// there, so that its title bar and edges stay reachable.
void fitToWorkArea(HWND window) {
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) return;
    RECT r;
    GetWindowRect(window, &r);
    const RECT& work = info.rcWork;
    const int workW = work.right - work.left, workH = work.bottom - work.top;
    int w = r.right - r.left, h = r.bottom - r.top;
    if (w <= workW && h <= workH) return;
    w = std::min(w, workW);
    h = std::min(h, workH);
    MoveWindow(window, work.left + (workW - w) / 2, work.top + (workH - h) / 2, w, h, TRUE);
}

}  // namespace

std::vector<std::wstring> mainWin::getThreadLimitSelectStr() {
    std::vector<std::wstring> texts;
    const int n = win32::LogicalProcessorCount();
    for (int i = 2; i <= 2 * n; i += 2) texts.push_back(std::to_wstring(i));
    return texts;
}

void mainWin::Start() {
    struct FreeOnReturn {
        mainWin& w;
        ~FreeOnReturn() { w.freeCurrImage(); }
    } freeOnReturn{*this};

    wm = NewWin(std::wstring(L"TiRVO v") + kVersion, 1500, 800);
    split = wm->Split(Horizontal);
    wm->Composite(LayoutKind::Vertical);
    InitLicense();
    InitPathForm();
    InitImageSizeForm();
    InitOptionForm();
    InitSrcList();
    wm->End();
    InitPreview();
    wm->End();

    MainWindow* window = wm->Window();
    window->KeyDown().Attach([this](Key key) { OnSrcListKeyDown(key); });
    previewWorker = std::make_unique<PreviewWorker>(pm, [this](std::function<void()> f) { wm->Sync(std::move(f)); });
    wm->startingFunc = [this] { Starting(); };
    wm->closingFunc = [this] {
        keepSettings();
        return true;
    };
    window->SizeChanged().Attach([this] { OnSizeChanged(); });
    // A folder dropped on the window is taken as the source folder.
    DragAcceptFiles(window->Handle(), TRUE);
    window->DropFiles().Attach([this](const std::vector<std::wstring>& paths) { OnDropFiles(paths); });
    // Back from a dialog: a drop that came meanwhile is taken now.
    window->Activating().Attach([this] {
        if (!pendingDrop.empty()) wm->Sync([this] { takePendingDrop(); });
    });
    wm->StartForeground();
    // Ends after the preview in hand; nothing it made reaches the view now.
    previewWorker.reset();
    freeCurrImage();
    // The window and its widgets are gone; only the preview cache stays in use.
    piv = nullptr;
    split = nullptr;
    wm.reset();
}

void mainWin::InitLicense() {
    wm->Composite(LayoutKind::Horizontal);
    wm->PushButton(L"Zendrik 홈페이지", [] { openWeb(kHomePageUrl); });
    wm->Label(L"TiRVO는 변환에 ImageMagick를 사용합니다.", LabelAlign::Left);
    wm->PushButton(L"ImageMagick 홈페이지", [] { openWeb(kMagickHomeUrl); });
    wm->PushButton(L"ImageMagick 라이선스", [] { openWeb(kMagickLicenseUrl); });
    wm->End();
}

void mainWin::InitPathForm() {
    wm->Composite(LayoutKind::Horizontal);
    wm->Label(L"원본경로");
    srcPath = wm->LineEdit(L"");
    btnSrcPath = wm->PushButton(L"변경", [this] { OnBtnSrcPath(); });
    wm->End();

    wm->Composite(LayoutKind::Horizontal);
    wm->Label(L"저장경로");
    targetPath = wm->LineEdit(L"");
    btnSrcToTargetPath = wm->PushButton(L"원본경로사용", [this] { OnSrcToTargetPath(); });
    btnTargetPath = wm->PushButton(L"변경", [this] { OnBtnTargetPath(); });
    wm->End();
}

void mainWin::InitImageSizeForm() {
    wm->GroupBox(L"이미지 사이즈 변경", LayoutKind::Horizontal);
    noneRadio = wm->RadioButton(L"변경없음", std::wstring(L"none"));
    noneRadio->CheckedChanged().Attach([this] { OnNoneRadioChanged(); });
    widthRadio = wm->RadioButton(L"폭 기준", std::wstring(L"width"));
    widthRadio->CheckedChanged().Attach([this] { OnWidthRadioChanged(); });
    heightRadio = wm->RadioButton(L"높이 기준", std::wstring(L"height"));
    heightRadio->CheckedChanged().Attach([this] { OnHeightRadioChanged(); });

    // One size row: its label, the value edit (off until its mode is chosen)
    // and the presets that fill it.
    auto sizeRow = [this](const wchar_t* label, NumberEdit*& edit, ComboBox*& select,
                          const std::vector<std::wstring>& presets, void (mainWin::*onPreset)()) {
        wm->Label(label);
        edit = wm->NumberEdit(0);
        fixWidth(edit, 80);
        edit->SetEnabled(false);
        edit->ValueChanged().Attach([this] { OnOutputChanged(); });
        select = wm->DropDownBox(presets, 0);
        select->CurrentIndexChanged().Attach([this, onPreset] { (this->*onPreset)(); });
    };
    sizeRow(L"이미지 폭:", widthEdit, widthSelect,
            {L"320", L"400", L"480", L"512", L"640", L"800", L"1024", L"1280", L"1366", L"1600", L"1920", L"1980",
             L"2560"},
            &mainWin::OnWidthSelectChanged);
    sizeRow(L"이미지 높이:", heightEdit, heightSelect,
            {L"240", L"300", L"360", L"384", L"432", L"480", L"600", L"720", L"768", L"900", L"1050", L"1080", L"1200",
             L"1440", L"1600"},
            &mainWin::OnHeightSelectChanged);
    noEnlargeCheck = wm->CheckBox(L"확대하지 않음", false, [this] { OnOutputChanged(); });
    wm->HSpacer();
    wm->End();
}

void mainWin::InitOptionForm() {
    wm->GroupBox(L"변환옵션", LayoutKind::Vertical);
    wm->Composite(LayoutKind::Horizontal);
    wm->Label(L"작업명칭:");
    workNameEdit = wm->LineEdit(L"");
    nameFromSelect = wm->DropDownBox({L"작업명칭으로 이름", L"원본 파일 이름"}, 0);
    // Room for the longer choice beside the arrow.
    fixWidth(nameFromSelect, 130);
    wm->Label(L"Prefix:");
    prefixEdit = wm->LineEdit(L"");
    hasRandCheck = wm->CheckBox(L"랜덤값포함", false, nullptr);
    hasCountCheck = wm->CheckBox(L"카운트포함", false, nullptr);
    hasDateCheck = wm->CheckBox(L"날짜포함", false, nullptr);
    wm->End();

    // The format and its size, and the work's threads: one row, so that the
    // window fits a screen 1024 pixels wide.
    wm->Composite(LayoutKind::Horizontal);
    wm->Label(L"변환포맷:");
    convFormatSelect = wm->DropDownBox({L"JPG", L"WEBP", L"PNG"}, 1);
    convFormatSelect->CurrentIndexChanged().Attach([this] { OnFormatChanged(); });
    wm->Label(L"이미지 퀄리티:");
    std::vector<std::wstring> qualities;
    for (int q = 100; q >= 25; q -= 5) qualities.push_back(std::to_wstring(q));
    qualitySelect = wm->DropDownBox(qualities, 5);
    qualitySelect->CurrentIndexChanged().Attach([this] { OnOutputChanged(); });
    wm->Label(L"최대 크기(KB):");
    maxKBEdit = wm->NumberEdit(0);
    logFailure(maxKBEdit->SetRange(0, kMaxSizeLimitKB), L"bounding the size limit");
    fixWidth(maxKBEdit, 70);
    maxKBEdit->ValueChanged().Attach([this] { OnOutputChanged(); });
    wm->Label(L"작업스레드수:");
    const std::vector<std::wstring> limits = getThreadLimitSelectStr();
    threadCntSelect = wm->DropDownBox(limits);
    logFailure(threadCntSelect->SetCurrentIndex(static_cast<int>(limits.size()) - 1),
               L"choosing the default thread count");
    wm->HSpacer();
    wm->End();

    wm->Composite(LayoutKind::Horizontal);
    stripMetadataCheck = wm->CheckBox(L"메타데이터 지우기", false, nullptr);
    keepFoldersCheck = wm->CheckBox(L"하위 폴더 유지", false, nullptr);
    keepDatesCheck = wm->CheckBox(L"원본 날짜 유지", false, nullptr);
    // A user's click only: the box is also set to show the folder's state.
    sendToCheck = wm->CheckBox(L"보내기 메뉴에 추가", false, nullptr);
    sendToCheck->Clicked().Attach([this] { OnSendToClicked(); });
    wm->HSpacer();
    wm->End();

    wm->Composite(LayoutKind::Horizontal);
    buttons = {
        wm->PushButton(L"선택된 파일 리스트에서 삭제", [this] { OnDeleteSrcListSelected(); }),
        wm->PushButton(L"체크된 파일에 적용", [this] { OnApplySrcListChecked(); }),
        wm->PushButton(L"선택된 파일에 적용", [this] { OnApplySrcListSelected(); }),
        wm->PushButton(L"<- 회전", [this] { OnRotateLeft(); }),
        wm->PushButton(L"회전 ->", [this] { OnRotateRight(); }),
        wm->PushButton(L"변환시작", [this] { OnStartConvert(); }),
        wm->PushButton(L"초기화", [this] { OnReset(); }),
    };
    wm->End();
    wm->End();
}

void mainWin::InitSrcList() {
    lastPreviewIdx = -1;
    srcCbModel = std::make_shared<SrcListModel>();
    srcTv = wm->TableView(std::make_shared<SrcListTable>(srcCbModel),
                          {{L"경로", 300, L""}, {L"파일명", 200, L""}, {L"Prefix", 150, L""}, {L"회전", 80, L""}}, true,
                          true);
    srcTv->CurrentIndexChanged().Attach([this] { OnSrcListCurrentIdxChanged(); });
    srcTv->SelectedIndexesChanged().Attach([this] { OnSrcListSelectIndexesChanged(); });
    srcTv->ItemActivated().Attach([this] { OnSrcListCurrentIdxChanged(); });
    srcTv->KeyDown().Attach([this](Key key) { OnSrcListKeyDown(key); });
}

void mainWin::InitPreview() {
    piv = wm->ImageView();
    piv->SetMode(ImageViewModeScaleToFit);
}

void mainWin::Starting() {
    fitToWorkArea(wm->Window()->Handle());
    showSendTo();
    // The toolkit's programmatic check: the group's record stays empty.
    noneRadio->SetChecked(true);
    // Taken after the window has shown, so a scan's dialog has its owner on
    // screen.
    if (!settingsFile.empty()) {
        const Settings kept = loadSettings(settingsFile);
        std::vector<std::wstring> silent = applySettings(kept);
        keptSource = {kept.sourceFolder, L""};
        // Folders or files given at start win over the folder of last time.
        if (startPaths.empty() && !kept.sourceFolder.empty()) {
            const std::optional<bool> there = folderThere(kept.sourceFolder);
            if (!there) silent.push_back(kept.sourceFolder);
            if (there == true) {
                keptSource.shown = kept.sourceFolder;
                wm->Sync([this, folder = kept.sourceFolder] { useSourceFolder(folder); });
            }
        }
        if (!silent.empty()) {
            std::wstring text = L"기억해 둔 폴더가 응답하지 않아 쓰지 않았습니다.";
            for (const std::wstring& folder : silent) text += L"\n" + folder;
            wm->Sync([this, text] { MsgBox(text, wm->Window()); });
        }
    }
    if (!startPaths.empty()) wm->Sync([this, paths = std::exchange(startPaths, {})] { takePaths(paths); });
    if (afterStarting) wm->Sync(afterStarting);
}

void mainWin::OnSizeChanged() {
    if (auto* bar = wm->Window()->StatusBar()) bar->Invalidate();
}

void mainWin::enableButtons(bool enable) {
    for (PushButton* b : buttons) b->SetEnabled(enable);
}

void mainWin::freeCurrImage() {
    if (!currImage) return;
    // The view lets go first, so it never draws a released image.
    if (piv) logFailure(piv->SetImage(nullptr), L"taking the image from the preview");
    currImage->Dispose();
    currImage.reset();
}

void mainWin::buildSrcList(const std::wstring& folder) {
    ::buildSrcList(*srcCbModel, scanWaitDialog(wm->Window()), folder);
}

Settings mainWin::currentSettings() {
    Settings s;
    const std::wstring source = srcPath->Text();
    if (source == keptSource.shown) s.sourceFolder = keptSource.kept;
    // One that does not answer now is kept: it is what the user chose.
    else if (isFullPath(source) && folderThere(source) != false) s.sourceFolder = source;
    const std::wstring target = targetPath->Text();
    if (target == keptTarget.shown) s.targetFolder = keptTarget.kept;
    else if (isFullPath(target)) s.targetFolder = target;
    s.format = convFormatSelect->Text();
    s.quality = static_cast<int>(parseDecimal(qualitySelect->Text()).value_or(75));
    s.resize = checkedResizeMode(noneRadio);
    s.width = static_cast<int>(std::clamp<double>(widthEdit->Value(), 0, kMaxSettingsSide));
    s.height = static_cast<int>(std::clamp<double>(heightEdit->Value(), 0, kMaxSettingsSide));
    s.threads = static_cast<int>(parseDecimal(threadCntSelect->Text()).value_or(0));
    s.noEnlarge = noEnlargeCheck->Checked();
    s.stripMetadata = stripMetadataCheck->Checked();
    s.nameFrom = nameFromOf(nameFromSelect);
    s.keepFolders = keepFoldersCheck->Checked();
    s.keepDates = keepDatesCheck->Checked();
    s.maxKB = static_cast<int>(std::clamp<double>(maxKBEdit->Value(), 0, kMaxSizeLimitKB));
    WINDOWPLACEMENT place{};
    place.length = sizeof(place);
    if (GetWindowPlacement(wm->Window()->Handle(), &place)) {
        const RECT& r = place.rcNormalPosition;
        s.window = WindowPlace{static_cast<int>(r.left), static_cast<int>(r.top), static_cast<int>(r.right - r.left),
                               static_cast<int>(r.bottom - r.top), place.showCmd == SW_SHOWMAXIMIZED};
    }
    s.panes = split->PaneSizes();
    return s;
}

std::vector<std::wstring> mainWin::applySettings(const Settings& s) {
    std::vector<std::wstring> silent;
    // A remembered folder that no longer exists, or does not answer, is not used.
    if (!s.targetFolder.empty()) {
        const std::optional<bool> there = folderThere(s.targetFolder);
        if (!there) silent.push_back(s.targetFolder);
        if (there == true) logFailure(targetPath->SetText(s.targetFolder), L"showing the remembered target folder");
    }
    keptTarget = {s.targetFolder, targetPath->Text()};
    auto choose = [](ComboBox* box, const std::wstring& text, const wchar_t* what) {
        const auto& texts = box->Model();
        const auto at = std::find(texts.begin(), texts.end(), text);
        if (at != texts.end()) logFailure(box->SetCurrentIndex(static_cast<int>(at - texts.begin())), what);
    };
    choose(convFormatSelect, s.format, L"choosing the remembered format");
    choose(qualitySelect, std::to_wstring(s.quality), L"choosing the remembered quality");
    if (s.threads > 0) choose(threadCntSelect, std::to_wstring(s.threads), L"choosing the remembered thread count");
    logFailure(widthEdit->SetValue(s.width), L"showing the remembered width");
    logFailure(heightEdit->SetValue(s.height), L"showing the remembered height");
    if (s.resize == ResizeMode::Width) checkAsRecorded(widthRadio);
    if (s.resize == ResizeMode::Height) checkAsRecorded(heightRadio);
    noEnlargeCheck->SetChecked(s.noEnlarge);
    stripMetadataCheck->SetChecked(s.stripMetadata);
    keepFoldersCheck->SetChecked(s.keepFolders);
    keepDatesCheck->SetChecked(s.keepDates);
    logFailure(maxKBEdit->SetValue(s.maxKB), L"showing the remembered size limit");
    OnFormatChanged();
    logFailure(nameFromSelect->SetCurrentIndex(s.nameFrom == NameFrom::SourceName ? 1 : 0),
               L"choosing the remembered naming");
    if (s.window) {
        const WindowPlace p = ontoAMonitor(*s.window);
        WINDOWPLACEMENT place{};
        place.length = sizeof(place);
        place.showCmd = p.maximized ? SW_SHOWMAXIMIZED : SW_SHOWNORMAL;
        place.rcNormalPosition = {p.x, p.y, p.x + p.width, p.y + p.height};
        if (!SetWindowPlacement(wm->Window()->Handle(), &place)) logLastError(L"placing the window as last time");
    }
    if (!s.panes.empty()) split->SetPaneSizes(s.panes);
    return silent;
}

void mainWin::keepSettings() {
    if (settingsFile.empty()) return;
    if (!saveSettings(settingsFile, currentSettings())) logLastError(L"writing the settings file " + settingsFile);
}
