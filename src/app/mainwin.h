#pragma once
// The main window's controller: the widgets the handlers read and change, the
// source list, the preview cache and the preview's state. Its handlers are
// split by concern: mainwin.cpp composes the window, mainwin_options.cpp
// keeps the options and paths, mainwin_list.cpp edits the list,
// mainwin_preview.cpp shows the preview, mainwin_convert.cpp starts a
// conversion.

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/folderpicker.h"
#include "app/openfolder.h"
#include "app/sendto.h"
#include "app/settings.h"
#include "app/taskbar.h"
#include "base/paths.h"
#include "convert/convstart.h"
#include "preview/previewmgr.h"
#include "preview/previewworker.h"
#include "srclist/srclistmodel.h"
#include "uibuilder/kelvraui.h"

inline constexpr wchar_t kVersion[] = L"0.0.1";

class mainWin {
public:
    PreviewMgr pm;
    std::shared_ptr<KelvraUI> wm;
    std::shared_ptr<SrcListModel> srcCbModel;
    // The list beside the preview.
    Splitter* split = nullptr;
    TableView* srcTv = nullptr;
    ImageView* piv = nullptr;
    std::shared_ptr<Image> currImage;
    LineEdit* srcPath = nullptr;
    PushButton* btnSrcPath = nullptr;
    LineEdit* targetPath = nullptr;
    PushButton* btnTargetPath = nullptr;
    PushButton* btnSrcToTargetPath = nullptr;
    RadioButton* noneRadio = nullptr;
    RadioButton* widthRadio = nullptr;
    RadioButton* heightRadio = nullptr;
    NumberEdit* widthEdit = nullptr;
    NumberEdit* heightEdit = nullptr;
    ComboBox* widthSelect = nullptr;
    ComboBox* heightSelect = nullptr;
    // "확대하지 않음": an image already smaller than the target keeps its size.
    CheckBox* noEnlargeCheck = nullptr;
    ComboBox* qualitySelect = nullptr;
    // "최대 크기(KB):": the size limit of JPG and WEBP outputs, off for PNG.
    NumberEdit* maxKBEdit = nullptr;
    ComboBox* convFormatSelect = nullptr;
    LineEdit* workNameEdit = nullptr;
    // "작업명칭으로 이름" or "원본 파일 이름": what output names start from.
    ComboBox* nameFromSelect = nullptr;
    LineEdit* prefixEdit = nullptr;
    CheckBox* hasRandCheck = nullptr;
    CheckBox* hasCountCheck = nullptr;
    CheckBox* hasDateCheck = nullptr;
    // "하위 폴더 유지": outputs in their sources' folders below the source folder.
    CheckBox* keepFoldersCheck = nullptr;
    // "원본 날짜 유지": outputs with their sources' file times.
    CheckBox* keepDatesCheck = nullptr;
    // "보내기 메뉴에 추가": shows whether Explorer's Send To menu holds this
    // program, and puts it there or takes it out.
    CheckBox* sendToCheck = nullptr;
    // "메타데이터 지우기": outputs without Exif, XMP and comments.
    CheckBox* stripMetadataCheck = nullptr;
    std::mutex pvMutex;
    std::vector<PushButton*> buttons;
    std::vector<int> lastSelectedIdxs;
    int lastPreviewIdx = -1;
    ComboBox* threadCntSelect = nullptr;
    std::wstring lastPreviewPath;
    int lastPreviewRotate = 0;
    // Whether the preview shown was made without enlarging.
    bool lastPreviewNoEnlarge = false;
    // The size-limited output the preview shown is, when a limit was in force.
    std::optional<OutputShape> lastPreviewLimited;
    // True while a source folder is picked or scanned.
    bool takingSourceFolder = false;
    // Makes the preview files off the window thread while the window lives.
    std::unique_ptr<PreviewWorker> previewWorker;

    // Whether a folder is there, asked with a bound: none when the system has
    // not answered in time (a share whose server is away), so that the window
    // never waits on the network's time-out. Tests put their own in its place.
    std::function<std::optional<bool>(const std::wstring&)> folderThere = [](const std::wstring& folder) {
        return isExistFolderWithin(folder, std::chrono::seconds(3));
    };
    // The folder picker; tests put a prepared answer in its place.
    FolderPicker pickFolder = pickFolderWithShell;
    // The taskbar button's progress during a job.
    TaskbarProgressMaker taskbar = taskbarProgressOf;
    // Shows the job folder when the user asks at the end of a job.
    FolderOpener openFolder = [](const std::wstring& folder) { openFolderInExplorer(folder); };
    // The Send To folder that the check box above works on; tests give
    // their own.
    std::function<std::wstring()> sendToFolderOf = sendToFolder;
    // Folders and files to take as soon as the window has started, as a drop
    // on the window takes them (what was dropped on the program's file, given
    // as its arguments); they win over the source folder of last time.
    std::vector<std::wstring> startPaths;
    // The file that keeps what the user set between runs; none keeps nothing.
    std::wstring settingsFile;
    // A folder the settings file held, and what its field showed for it at
    // start. While the field still shows that, the user has not changed it,
    // and the file keeps the folder, even one not shown: a drive not plugged
    // in, a source folder set aside for what was given at start.
    struct KeptFolder {
        std::wstring kept, shown;
    };
    KeptFolder keptSource, keptTarget;
    // Drops that came while the list was in use, taken in turn once it is
    // free again.
    std::vector<std::vector<std::wstring>> pendingDrop;
    // Runs on the window thread once the window has started, after Starting;
    // tests drive the window from here.
    std::function<void()> afterStarting;

    // Composes and runs the main window; returns after it has closed.
    void Start();
    void Starting();
    void OnSizeChanged();
    void enableButtons(bool enable);
    void freeCurrImage();
    static std::vector<std::wstring> getThreadLimitSelectStr();

    void InitLicense();
    void InitPathForm();
    void InitImageSizeForm();
    void InitOptionForm();
    void InitSrcList();
    void InitPreview();

    // Option and path handlers.
    void OnNoneRadioChanged();
    void OnWidthRadioChanged();
    void OnHeightRadioChanged();
    void OnWidthSelectChanged();
    void OnHeightSelectChanged();
    void OnBtnSrcPath();
    void OnBtnTargetPath();
    void OnSrcToTargetPath();
    void OnReset();
    // Takes a folder as the source folder, as if picked with "변경".
    void useSourceFolder(const std::wstring& folder);
    void OnDropFiles(const std::vector<std::wstring>& paths);
    // Takes full paths, each in its order: with a folder among them the first
    // becomes the source folder and the list is made anew from every folder
    // scanned and every file; files alone join the list. Each image is
    // listed once, and the paths that are neither folders nor image files
    // are named in one message.
    void takePaths(const std::vector<std::wstring>& paths);
    // Takes the paths dropped meanwhile once the list is free.
    void takePendingDrop();
    // Adds the image files among full paths to the list, each once, and names
    // the others in one message.
    void addSourceImages(const std::vector<std::wstring>& files);
    // The one message naming what was given but is no image file.
    void nameLeftOut(const std::vector<std::wstring>& others);

    // The list commands and their keys.
    void OnSrcListKeyDown(Key key);
    void OnDeleteSrcListSelected();
    void OnApplySrcListChecked();
    void OnApplySrcListSelected();
    void OnRotateLeft();
    void OnRotateRight();

    // The preview display.
    void updatePreview(int index);
    void loadPreview(const std::wstring& path, int rotation);
    void OnSrcListCurrentIdxChanged();
    void OnSrcListSelectIndexesChanged();
    // Puts the program in the Send To menu or takes it out, as the box now says.
    void OnSendToClicked();
    // The box as the Send To folder is now.
    void showSendTo();
    // The size limit's edit, on only for a format that has a quality.
    void OnFormatChanged();
    // The preview shown again when what it shows of the output has changed:
    // "확대하지 않음", and with a size limit in force, the output's format,
    // size and quality.
    void OnOutputChanged();
    // The output's shape as the controls give it when a size limit is in
    // force, which the preview then shows; none without one.
    std::optional<OutputShape> previewedShape();

    // The conversion start: options, checks, job folder, progress dialog.
    void OnStartConvert();
    void convProc();
    // The options as the controls show them now.
    ConvOptions readOptions();

    // What the user set, as the controls and the window show it now.
    Settings currentSettings();
    // Sets the controls and the window as the settings say, each only as far
    // as it is valid here; gives back the remembered folders that did not
    // answer.
    std::vector<std::wstring> applySettings(const Settings& settings);
    // Writes the settings file, when there is one.
    void keepSettings();

    // The list from a folder, behind the scan's wait dialog.
    void buildSrcList(const std::wstring& folder);
};

// The value text of the group's recorded checked button, or none.
std::optional<std::wstring> checkedWorkType(RadioButton* anyOfGroup);
// The resize mode of a resize button's value text ("none", "width",
// "height"), or none for another text.
std::optional<ResizeMode> resizeModeOf(const std::wstring& value);
// The resize mode the group's recorded checked button stands for; None when
// no button is recorded.
ResizeMode checkedResizeMode(RadioButton* anyOfGroup);

// What output names start from as the naming drop-down shows it.
NameFrom nameFromOf(ComboBox* select);

// Makes the button its group's recorded checked button as a user's click
// would, unchecking the others; its CheckedChanged handlers run last.
void checkAsRecorded(RadioButton* button);
