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
#include <optional>
#include <string>
#include <vector>

#include "app/folderpicker.h"
#include "app/openfolder.h"
#include "app/sendto.h"
#include "app/settings.h"
#include "app/taskbar.h"
#include "app/workpaths.h"
#include "base/paths.h"
#include "convert/convstart.h"
#include "preview/previewmgr.h"
#include "preview/previewworker.h"
#include "srclist/srclistmodel.h"
#include "uibuilder/kelvraui.h"

inline constexpr wchar_t kVersion[] = L"0.0.1";

// The controls of the main window that its handlers read and change.
struct MainControls {
    // The list beside the preview.
    Splitter* listAndPreview = nullptr;
    TableView* sourceTable = nullptr;
    ImageView* previewView = nullptr;
    // 원본경로 and 저장경로 with their buttons.
    LineEdit* sourceFolder = nullptr;
    PushButton* pickSourceButton = nullptr;
    LineEdit* targetFolder = nullptr;
    PushButton* pickTargetButton = nullptr;
    PushButton* sourceAsTargetButton = nullptr;
    // The size: kept, or a fixed width or height, each with its presets.
    RadioButton* keepSizeRadio = nullptr;
    RadioButton* byWidthRadio = nullptr;
    RadioButton* byHeightRadio = nullptr;
    NumberEdit* widthEdit = nullptr;
    NumberEdit* heightEdit = nullptr;
    ComboBox* widthPresets = nullptr;
    ComboBox* heightPresets = nullptr;
    // "확대하지 않음": an image already smaller than the target keeps its size.
    CheckBox* noEnlargeCheck = nullptr;
    ComboBox* qualitySelect = nullptr;
    // "최대 크기(KB):": the size limit of JPG and WEBP outputs, off for PNG.
    NumberEdit* maxKBEdit = nullptr;
    ComboBox* formatSelect = nullptr;
    ComboBox* threadsSelect = nullptr;
    LineEdit* workNameEdit = nullptr;
    // "작업명칭으로 이름" or "원본 파일 이름": what output names start from.
    ComboBox* nameFromSelect = nullptr;
    LineEdit* prefixEdit = nullptr;
    // The random part, the count and the date in output names.
    CheckBox* randomCheck = nullptr;
    CheckBox* countCheck = nullptr;
    CheckBox* dateCheck = nullptr;
    // "하위 폴더 유지": outputs in their sources' folders below the source folder.
    CheckBox* keepFoldersCheck = nullptr;
    // "원본 날짜 유지": outputs with their sources' file times.
    CheckBox* keepDatesCheck = nullptr;
    // "보내기 메뉴에 추가": shows whether Explorer's Send To menu holds this
    // program, and puts it there or takes it out.
    CheckBox* sendToCheck = nullptr;
    // "메타데이터 지우기": outputs without Exif, XMP and comments.
    CheckBox* stripMetadataCheck = nullptr;
    // The row of list commands, 변환시작 and 초기화.
    std::vector<PushButton*> commandButtons;
};

class MainWin {
public:
    // A window whose jobs and previews run the tool given, with the preview
    // files in the work folder.
    explicit MainWin(const WorkPaths& paths) : tool_(paths.tool), previews_(paths.tool, paths.workFolder) {}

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
    // Runs on the window thread once the window has started, after Starting;
    // tests drive the window from here.
    std::function<void()> afterStarting;

    // Composes and runs the main window; returns after it has closed.
    void Start();

    // What the window is made of and shows, for whoever drives it as a user
    // would and looks at what it shows.
    const MainControls& Ui() const { return ui_; }
    KelvraUI& Builder() { return *builder_; }
    SrcListModel& SourceList() { return *sourceList_; }
    const SrcListModel& SourceList() const { return *sourceList_; }
    // The preview files made so far; emptied once the window has closed.
    PreviewMgr& Previews() { return previews_; }
    // The image the preview shows, the source and turn it was asked for, and
    // its row; -1 for none.
    const std::shared_ptr<Image>& ShownImage() const { return shownImage_; }
    const std::wstring& PreviewedPath() const { return previewedPath_; }
    int PreviewedRotation() const { return previewedRotation_; }
    int PreviewedRow() const { return previewedRow_; }
    // The rows selected last, which the preview follows.
    const std::vector<int>& LastSelection() const { return lastSelection_; }

    // Takes a folder as the source folder, as if picked with "변경".
    void useSourceFolder(const std::wstring& folder);
    // Adds the image files among full paths to the list, each once, and names
    // the others in one message.
    void addSourceImages(const std::vector<std::wstring>& files);
    // The preview of the row, made off the window thread and shown on it.
    void updatePreview(int index);
    // The row's preview loaded and shown anew, as after another row's; on
    // the window thread.
    void reloadPreview(int index);
    // The worker limits the drop-down offers.
    static std::vector<std::wstring> getThreadLimitSelectStr();

private:
    // Whatever path a handler takes out, the command buttons are on again.
    struct ButtonsOff;
    // Marks the picking and scanning of a source folder, so that a folder
    // dropped meanwhile is not taken on top of it but after it, once the
    // handler that took the folder has ended.
    struct TakingSourceFolder;

    void Starting();
    void OnSizeChanged();
    void enableButtons(bool enable);
    void freeCurrImage();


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
    void OnDropFiles(const std::vector<std::wstring>& paths);
    // Takes full paths, each in its order: with a folder among them the first
    // becomes the source folder and the list is made anew from every folder
    // scanned and every file; files alone join the list. Each image is
    // listed once, and the paths that are neither folders nor image files
    // are named in one message.
    void takePaths(const std::vector<std::wstring>& paths);
    // Takes the paths dropped meanwhile once the list is free.
    void takePendingDrop();
    // The one message naming what was given but is no image file.
    void nameLeftOut(const std::vector<std::wstring>& others);

    // The list commands and their keys.
    void OnSrcListKeyDown(Key key);
    void OnDeleteSrcListSelected();
    void OnApplySrcListChecked();
    void OnApplySrcListSelected();
    void OnRotateLeft();
    void OnRotateRight();
    // Turns each selected row by step degrees, back to 0 past a whole turn.
    void turnSelected(int step);
    // The prefix edit's text when it can name a sub-folder and start the
    // output names; otherwise the rule it breaks is shown and nothing is
    // returned.
    std::optional<std::wstring> usablePrefix();

    // The preview display.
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
    // The steps of the start: whether the options let a job start (each
    // problem shown), the question about files at the outputs' names (false
    // when the user cancels), the job under its progress dialog, and the end
    // message.
    bool canStart(const ConvOptions& options);
    bool askAboutFilesInTheWay(ConvSettings& settings, const std::wstring& jobFolder, TaskbarProgress& bar);
    ConvRun runJob(const ConvSettings& settings, const std::shared_ptr<TaskbarProgress>& bar);
    void reportJob(const ConvResults& results, const std::wstring& jobFolder);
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

    MainControls ui_;
    std::shared_ptr<KelvraUI> builder_;
    std::shared_ptr<SrcListModel> sourceList_;
    const ToolPlace tool_;
    PreviewMgr previews_;
    // Makes the preview files off the window thread while the window lives.
    std::unique_ptr<PreviewWorker> previewWorker_;
    std::shared_ptr<Image> shownImage_;
    // What the preview shown was asked for: the row, its source and turn,
    // whether without enlarging, and the size-limited output when a limit
    // was in force.
    int previewedRow_ = -1;
    std::wstring previewedPath_;
    int previewedRotation_ = 0;
    bool previewedNoEnlarge_ = false;
    std::optional<OutputShape> previewedLimit_;
    std::vector<int> lastSelection_;
    // True while a source folder is picked or scanned.
    bool takingSourceFolder_ = false;
    // A folder the settings file held, and what its field showed for it at
    // start. While the field still shows that, the user has not changed it,
    // and the file keeps the folder, even one not shown: a drive not plugged
    // in, a source folder set aside for what was given at start.
    struct KeptFolder {
        std::wstring kept, shown;
    };
    KeptFolder keptSource_, keptTarget_;
    // Drops that came while the list was in use, taken in turn once it is
    // free again.
    std::vector<std::vector<std::wstring>> pendingDrops_;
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
