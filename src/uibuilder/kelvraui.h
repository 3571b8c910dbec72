#pragma once
// The UI builder: a record per top-level window (a main window or a modal
// dialog) with a stack of open containers. Widgets are made in the
// container on top of the stack; Composite, GroupBox and Split open
// containers and End closes them, so the nesting of the building calls
// mirrors the window.

#include <cstdint>
#include <functional>
#include <initializer_list>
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

// The builder's own names, which windows.h defines as macros.
#undef CreateWindow
#undef LoadIcon
#undef LoadImage

// 0 vertical, 1 horizontal, 2 flow; only the first element of the list counts.
using LayoutKind = std::uint8_t;

// 0 left, 1 centre, 2 right; only the first element of the list counts.
using LabelAlign = std::uint8_t;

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

    ::Composite* Composite(std::initializer_list<LayoutKind> kind = {});
    ::GroupBox* GroupBox(const std::wstring& title, std::initializer_list<LayoutKind> kind = {});
    Splitter* Split(std::initializer_list<LayoutKind> kind = {});
    void End();
    void Append(const std::shared_ptr<WidgetBase>& widget);

    // Appenders: each makes one widget in the current parent, gives it its
    // settings and appends it. A widget that cannot be made stops the program.
    ::PushButton* PushButton(const std::wstring& text, std::function<void()> onClicked);
    // The handler may be none.
    ::CheckBox* CheckBox(const std::wstring& text, bool checked, std::function<void()> onCheckStateChanged);
    ::RadioButton* RadioButton(const std::wstring& text, PropertyValue value);
    // The current item is the given index, or the first.
    ComboBox* DropDownBox(const std::vector<std::wstring>& items, std::initializer_list<int> index = {});
    ::NumberEdit* NumberEdit(std::initializer_list<int> value = {});
    ::LineEdit* LineEdit(std::initializer_list<std::wstring> text = {});
    ::Label* Label(const std::wstring& text, std::initializer_list<LabelAlign> align = {});
    ::ImageView* ImageView(std::initializer_list<ImageViewMode> mode = {});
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

std::shared_ptr<KelvraUI> CreateWindow(const std::wstring& title, int x, int y, int width, int height,
                                       std::optional<Margins> margins, std::initializer_list<LayoutKind> kind = {});
std::shared_ptr<KelvraUI> NewWin(const std::wstring& title, int width, int height,
                                 std::initializer_list<LayoutKind> kind = {});
std::shared_ptr<KelvraUI> NewDialog(MainWindow* owner, const std::wstring& title, int width, int height,
                                    std::optional<Margins> margins, std::initializer_list<LayoutKind> kind = {});
POINT CenterPos(int width, int height);
// Writes the icon into the temporary folder once, then loads it at the
// small-icon size; every window made afterwards carries it.
void LoadIcon(const std::string& contents, const std::wstring& name);
std::shared_ptr<Icon> builderIcon();
// The image for 96 dpi, or none when it cannot be loaded.
std::shared_ptr<Image> LoadImage(const std::wstring& path);
