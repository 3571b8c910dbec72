// A look at the window toolkit and the UI builder on their own: a main window
// split into the common controls under Korean captions and a table of
// file-like rows on the left and a photo scaled to fit on the right, and a
// wait dialog that a background thread closes after two seconds.
//
//   ToolkitDemo.exe [--width N --height N] [--dialog] [--photo PATH]
//                   [--rows N] [--current N] [--checked A,B,...] [--selected A,B,...]
//
// --width/--height size the main window; --dialog opens the wait dialog at
// start; --photo names the picture (default: demo_photo.jpg beside the
// program); --rows gives the table's row count (default 300); --current
// makes a row current and scrolls to it; --checked and --selected name rows
// to check and to select at start.

#include <windows.h>

#include <chrono>
#include <cwchar>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/resources.h"
#include "base/paths.h"
#include "uibuilder/kelvraui.h"
#include "win32/process.h"

namespace {

void must(MaybeError err) {
    if (err) endProcessWithStop(err->Text());
}

// File-like rows made from their index: folder, name, prefix, rotation.
class DemoRows : public TableModelBase, public TableModel, public ItemChecker {
public:
    explicit DemoRows(int n) : checked(static_cast<size_t>(n), false) {}
    int RowCount() const override { return static_cast<int>(checked.size()); }
    TableValue Value(int row, int col) const override {
        switch (col) {
        case 0:
            return L"C:\\사진\\2026 여행\\" + std::to_wstring(row / 500 + 1) + L"일차\\";
        case 1: {
            wchar_t name[32];
            std::swprintf(name, 32, L"IMG_%06d.jpg", row + 1);
            return std::wstring(name);
        }
        case 2:
            return row % 10 == 3 ? std::wstring(L"바다") : std::wstring();
        default:
            return std::to_wstring(row % 4 * 90);
        }
    }
    bool Checked(int row) const override { return checked[static_cast<size_t>(row)]; }
    MaybeError SetChecked(int row, bool on) override {
        checked[static_cast<size_t>(row)] = on;
        PublishRowChanged(row);
        return std::nullopt;
    }

    std::vector<bool> checked;
};

std::vector<int> rowList(const wchar_t* text) {
    std::vector<int> rows;
    std::wstringstream in(text);
    for (std::wstring part; std::getline(in, part, L',');)
        if (!part.empty()) rows.push_back(std::stoi(part));
    return rows;
}

// A wait dialog the user cannot close; a background thread ends it.
void runWaitDialog(MainWindow* owner) {
    auto dlg = NewDialog(owner, L"변환 중", 360, 140, std::nullopt);
    dlg->IsIgnoreClose = true;
    dlg->Label(L"이미지를 변환하고 있습니다. 잠시 기다려 주세요.");
    ProgressBar* bar = dlg->ProgressBar(0, 20, 0);
    std::jthread worker;
    dlg->startingFunc = [&] {
        worker = std::jthread([&dlg, bar](std::stop_token stop) {
            for (int i = 1; i <= 20 && !stop.stop_requested(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                dlg->Sync([bar, i] { bar->SetValue(i); });
            }
            dlg->CloseDLG(1);
        });
    };
    dlg->StartForegroundDLG();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    // Shown as TiRVO shows its windows and its stops.
    setStopReport({.programName = L"TiRVO", .showBox = win32::EnvironmentValue(L"TIRVO_NO_STOP_BOX") != L"1"});
    setProgramIcon(IDI_TIRVO);
    int width = 0, height = 0;
    bool openDialog = false;
    int rows = 300, current = -1;
    std::vector<int> checkedRows, selectedRows;
    std::wstring photo = JoinPath({executablePath(), L"..", L"demo_photo.jpg"});
    for (int i = 1; i < __argc; ++i) {
        const std::wstring arg = __wargv[i];
        if (arg == L"--width" && i + 1 < __argc) width = _wtoi(__wargv[++i]);
        else if (arg == L"--height" && i + 1 < __argc) height = _wtoi(__wargv[++i]);
        else if (arg == L"--photo" && i + 1 < __argc) photo = __wargv[++i];
        else if (arg == L"--dialog") openDialog = true;
        else if (arg == L"--rows" && i + 1 < __argc) rows = _wtoi(__wargv[++i]);
        else if (arg == L"--current" && i + 1 < __argc) current = _wtoi(__wargv[++i]);
        else if (arg == L"--checked" && i + 1 < __argc) checkedRows = rowList(__wargv[++i]);
        else if (arg == L"--selected" && i + 1 < __argc) selectedRows = rowList(__wargv[++i]);
    }
    try {
        auto ui = NewWin(L"TiRVO 툴킷 데모", width ? width : 900, height ? height : 520);
        ui->Split();
        ui->Composite();

        ui->GroupBox(L"경로");
        for (const wchar_t* caption : {L"원본경로", L"대상경로"}) {
            ui->Composite(LayoutKind::Horizontal);
            ui->Label(caption);
            ui->LineEdit(L"C:\\사진\\2026 여행");
            ui->PushButton(L"변경", nullptr);
            ui->End();
        }
        ui->End();

        ui->Composite(LayoutKind::Horizontal);
        for (const wchar_t* caption : {L"작업명", L"접두어", L"무작위", L"시간", L"번호"}) ui->Label(caption);
        ui->HSpacer();
        ui->End();

        ui->Composite(LayoutKind::Horizontal);
        ui->CheckBox(L"하위 폴더 포함", false, nullptr);
        ui->CheckBox(L"기존 파일 덮어쓰기", false, nullptr);
        ui->HSpacer();
        ui->End();

        ui->Composite(LayoutKind::Horizontal);
        ui->RadioButton(L"원본크기", std::wstring(L"none"));
        ui->RadioButton(L"가로고정", std::wstring(L"width"));
        ui->RadioButton(L"세로고정", std::wstring(L"height"));
        ui->HSpacer();
        ui->End();

        ui->Composite(LayoutKind::Horizontal);
        ui->Label(L"변환형식");
        ui->DropDownBox({L"JPG", L"WEBP", L"PNG"});
        ui->Label(L"품질");
        ui->DropDownBox({L"100", L"95", L"90", L"85", L"80", L"75", L"70"}, 5);
        ui->Label(L"가로");
        ComboBox* preset = ui->DropDownBox({L"직접 입력", L"3840", L"1920", L"1280", L"800"}, 2);
        NumberEdit* targetWidth = ui->NumberEdit(1920);
        must(targetWidth->FixWidth(80));
        preset->CurrentIndexChanged().Attach([preset, targetWidth] {
            const int i = preset->CurrentIndex();
            targetWidth->SetEnabled(i == 0);
            if (i > 0) must(targetWidth->SetValue(std::stod(preset->Model()[static_cast<size_t>(i)])));
        });
        targetWidth->SetEnabled(false);
        ui->HSpacer();
        ui->End();

        ui->Composite(LayoutKind::Horizontal);
        ui->HSpacer();
        MainWindow* mw = ui->Window();
        ui->PushButton(L"2초 대기", [mw] { runWaitDialog(mw); });
        ui->PushButton(L"변환시작", nullptr);
        ui->End();

        auto model = std::make_shared<DemoRows>(rows);
        for (int r : checkedRows)
            if (r >= 0 && r < rows) model->checked[static_cast<size_t>(r)] = true;
        Label* status = ui->Label(L"");
        TableView* table = ui->TableView(
            model, {{L"폴더", 220, L"left"}, {L"파일명", 150, L"left"}, {L"접두어", 70, L"center"}, {L"회전", 50, L"right"}},
            true, true);
        auto showSelection = [table, status] {
            must(status->SetText(L"현재 " + std::to_wstring(table->CurrentIndex()) + L" · 선택 " +
                                  std::to_wstring(table->SelectedIndexes().size()) + L"개"));
        };
        table->CurrentIndexChanged().Attach(showSelection);
        table->SelectedIndexesChanged().Attach(showSelection);
        ui->End();  // the left pane

        ImageView* view = ui->ImageView(ImageViewModeScaleToFit);
        std::shared_ptr<Image> image = LoadImageFile(photo);
        if (image) must(view->SetImage(image));
        ui->End();  // the splitter

        ui->startingFunc = [ui, mw, openDialog, table, current, selectedRows] {
            if (current >= 0) must(table->SetCurrentIndex(current));
            if (!selectedRows.empty()) must(table->SetSelectedIndexes(selectedRows));
            // Scrolled once the list view has its size.
            if (current >= 0) table->SizeChanged().Once([table, current] { table->EnsureItemVisible(current); });
            if (openDialog) ui->Sync([mw] { runWaitDialog(mw); });
        };
        ui->StartForeground();
        if (image) image->Dispose();
    } catch (const Stop& s) {
        endProcessWithStop(s.Message());
    }
    return 0;
}
