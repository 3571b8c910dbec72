#pragma once
// The UI builder: a record per top-level window (a main window or a modal
// dialog) with a stack of open containers. Widgets are made in the
// container on top of the stack; Composite, GroupBox and Split open
// containers and End closes them, so the nesting of the building calls
// mirrors the window.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "toolkit/core/form.h"
#include "toolkit/draw/image.h"
#include "toolkit/widgets/checkbox.h"
#include "toolkit/widgets/combobox.h"
#include "toolkit/widgets/groupbox.h"
#include "toolkit/widgets/imageview.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/lineedit.h"
#include "toolkit/widgets/numberedit.h"
#include "toolkit/widgets/progressbar.h"
#include "toolkit/widgets/pushbutton.h"
#include "toolkit/widgets/radiobutton.h"
#include "toolkit/widgets/spacer.h"
#include "toolkit/widgets/splitter.h"
#include "toolkit/widgets/tableview.h"
#include "uibuilder/msgbox.h"

// The layout a window or a container lays its children out with.
enum class LayoutKind { Vertical, Horizontal, Flow };

// Where a label's text sits in its width.
enum class LabelAlign { Left, Center, Right };

// One column of the table appender. Align is "left", "center" or "right";
// any other text leaves the toolkit's default alignment.
struct TvHeader {
    std::wstring Title;
    int Width = 0;  // 96-dpi units
    std::wstring Align;
};


class KelvraUI : public std::enable_shared_from_this<KelvraUI> {
public:
    // Window records only: "Window() method is not support dialog window. Use Dlg() method".
    MainWindow* Window() const;
    // Dialog records only: "Dlg() method is not support non dialog window. Use Window() method.".
    Dialog* Dlg() const;

    ::Composite* Composite(LayoutKind kind = LayoutKind::Vertical);
    // A group box does not flow: Flow gives it a vertical box.
    ::GroupBox* GroupBox(const std::wstring& title, LayoutKind kind = LayoutKind::Vertical);
    Splitter* Split(Orientation orientation = Horizontal);
    void End();

    // Appenders: each makes one widget in the current parent, which the
    // toolkit appends to the parent's children as it makes it, and gives it
    // its settings. A widget that cannot be made or added stops the program.
    ::PushButton* PushButton(const std::wstring& text, std::function<void()> onClicked);
    // The handler may be none.
    ::CheckBox* CheckBox(const std::wstring& text, bool checked, std::function<void()> onCheckStateChanged);
    ::RadioButton* RadioButton(const std::wstring& text, PropertyValue value);
    ComboBox* DropDownBox(const std::vector<std::wstring>& items, int currentIndex = 0);
    // Without a value, text or mode the widget keeps the toolkit's own.
    ::NumberEdit* NumberEdit(std::optional<int> value = std::nullopt);
    ::LineEdit* LineEdit(std::optional<std::wstring> text = std::nullopt);
    ::Label* Label(const std::wstring& text, LabelAlign align = LabelAlign::Left);
    ::ImageView* ImageView(std::optional<ImageViewMode> mode = std::nullopt);
    // The position is set before the range, so the control clamps it to 0..100 first.
    ::ProgressBar* ProgressBar(int minimum, int maximum, int position);
    Spacer* HSpacer();
    ::TableView* TableView(std::shared_ptr<TableModel> model, const std::vector<TvHeader>& headers, bool checkBoxes,
                           bool multiSelection);
    // The container new widgets go into: the top of the stack, else the form.
    Container* CurrentParent() const;

    // Shows the main window and runs it until it has closed.
    void StartForeground();
    // Shows the dialog, runs it modally and returns its result.
    int StartForegroundDLG();
    // From any thread: hides the dialog, stores the result and closes it on
    // the window thread.
    void CloseDLG(int result);
    // From any thread: f runs on the window thread, in order.
    void Sync(std::function<void()> f);
    void MoveCenter();
    KelvraUI& NoResize();
    void SetForeground();

    std::shared_ptr<::Dialog> dialog;
    std::shared_ptr<MainWindow> window;
    std::vector<Container*> parentList;
    bool IsIgnoreClose = false;
    std::function<void()> startingFunc;
    std::function<bool()> closingFunc;

    FormBase* form() const { return dialog ? static_cast<FormBase*>(dialog.get()) : window.get(); }
    // The Closing handler of the record's form.
    void closeCheck(bool& canceled);
};

// Without margins a window's layout keeps 9 on every side.
std::shared_ptr<KelvraUI> NewMainWindowAt(const std::wstring& title, int x, int y, int width, int height,
                                          std::optional<Margins> margins, LayoutKind kind = LayoutKind::Vertical);
// A main window in the middle of the desktop.
std::shared_ptr<KelvraUI> NewWin(const std::wstring& title, int width, int height,
                                 LayoutKind kind = LayoutKind::Vertical);
std::shared_ptr<KelvraUI> NewDialog(MainWindow* owner, const std::wstring& title, int width, int height,
                                    std::optional<Margins> margins, LayoutKind kind = LayoutKind::Vertical);
POINT CenterPos(int width, int height);
// Writes the icon into the temporary folder once, then loads it at the
// small-icon size; every window made afterwards carries it.
void LoadBuilderIcon(const std::string& contents, const std::wstring& name);
std::shared_ptr<Icon> builderIcon();
// The image for 96 dpi, or none when it cannot be loaded.
std::shared_ptr<Image> LoadImageFile(const std::wstring& path);
