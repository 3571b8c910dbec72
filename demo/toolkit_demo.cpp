// A look at the window toolkit and the UI builder on their own: a main window
// split into the common controls under Korean captions on the left and a
// photo scaled to fit on the right, and a wait dialog that a background
// thread closes after two seconds.
//
//   ToolkitDemo.exe [--width N --height N] [--dialog] [--photo PATH]
//
// --width/--height size the main window; --dialog opens the wait dialog at
// start; --photo names the picture (default: demo_photo.jpg beside the program).

#include <windows.h>

#include <chrono>
#include <cwchar>
#include <string>
#include <thread>

#include "base/paths.h"
#include "toolkit/widgets/checkbox.h"
#include "toolkit/widgets/combobox.h"
#include "toolkit/widgets/imageview.h"
#include "toolkit/widgets/label.h"
#include "toolkit/widgets/lineedit.h"
#include "toolkit/widgets/progressbar.h"
#include "toolkit/widgets/pushbutton.h"
#include "toolkit/widgets/radiobutton.h"
#include "toolkit/widgets/spacer.h"
#include "uibuilder/kelvraui.h"

namespace {

void must(MaybeError err) {
    if (err) endProcessWithStop(err->Text());
}

template <typename T>
T* must(Result<std::shared_ptr<T>> made) {
    if (!made) endProcessWithStop(made.error().Text());
    return made->get();
}

Label* label(Container* parent, const wchar_t* text) {
    Label* l = must(NewLabel(parent));
    must(l->SetText(text));
    return l;
}

// A wait dialog the user cannot close; a background thread ends it.
void runWaitDialog(MainWindow* owner) {
    auto dlg = NewDialog(owner, L"변환 중", 360, 140, std::nullopt);
    dlg->IsIgnoreClose = true;
    label(dlg->CurrentParent(), L"이미지를 변환하고 있습니다. 잠시 기다려 주세요.");
    ProgressBar* bar = must(NewProgressBar(dlg->CurrentParent()));
    bar->SetValue(0);
    bar->SetRange(0, 20);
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
    int width = 0, height = 0;
    bool openDialog = false;
    std::wstring photo = JoinPath({executablePath(), L"..", L"demo_photo.jpg"});
    for (int i = 1; i < __argc; ++i) {
        const std::wstring arg = __wargv[i];
        if (arg == L"--width" && i + 1 < __argc) width = _wtoi(__wargv[++i]);
        else if (arg == L"--height" && i + 1 < __argc) height = _wtoi(__wargv[++i]);
        else if (arg == L"--photo" && i + 1 < __argc) photo = __wargv[++i];
        else if (arg == L"--dialog") openDialog = true;
    }
    try {
        auto ui = NewWin(L"TiRVO 툴킷 데모", width ? width : 900, height ? height : 520);
        ui->Split();
        ui->Composite();

        ui->GroupBox(L"경로");
        for (const wchar_t* caption : {L"원본경로", L"대상경로"}) {
            ui->Composite({1});
            label(ui->CurrentParent(), caption);
            must(must(NewLineEdit(ui->CurrentParent()))->SetText(L"C:\\사진\\2026 여행"));
            must(must(NewPushButton(ui->CurrentParent()))->SetText(L"변경"));
            ui->End();
        }
        ui->End();

        ui->Composite({1});
        for (const wchar_t* caption : {L"작업명", L"접두어", L"무작위", L"시간", L"번호"}) label(ui->CurrentParent(), caption);
        must(NewHSpacer(ui->CurrentParent()));
        ui->End();

        ui->Composite({1});
        must(must(NewCheckBox(ui->CurrentParent()))->SetText(L"하위 폴더 포함"));
        must(must(NewCheckBox(ui->CurrentParent()))->SetText(L"기존 파일 덮어쓰기"));
        must(NewHSpacer(ui->CurrentParent()));
        ui->End();

        ui->Composite({1});
        for (const wchar_t* caption : {L"원본크기", L"가로고정", L"세로고정"})
            must(must(NewRadioButton(ui->CurrentParent()))->SetText(caption));
        must(NewHSpacer(ui->CurrentParent()));
        ui->End();

        ui->Composite({1});
        label(ui->CurrentParent(), L"변환형식");
        must(must(NewDropDownBox(ui->CurrentParent()))->SetModel({L"JPG", L"WEBP", L"PNG"}));
        label(ui->CurrentParent(), L"품질");
        ComboBox* quality = must(NewDropDownBox(ui->CurrentParent()));
        must(quality->SetModel({L"100", L"95", L"90", L"85", L"80", L"75", L"70"}));
        must(quality->SetCurrentIndex(5));
        must(NewHSpacer(ui->CurrentParent()));
        ui->End();

        ui->Composite({1});
        must(NewHSpacer(ui->CurrentParent()));
        PushButton* wait = must(NewPushButton(ui->CurrentParent()));
        must(wait->SetText(L"2초 대기"));
        MainWindow* mw = ui->Window();
        wait->Clicked().Attach([mw] { runWaitDialog(mw); });
        must(must(NewPushButton(ui->CurrentParent()))->SetText(L"변환시작"));
        ui->End();
        must(NewVSpacer(ui->CurrentParent()));
        ui->End();  // the left pane

        ImageView* view = must(NewImageView(ui->CurrentParent()));
        view->SetMode(ImageViewModeScaleToFit);
        std::shared_ptr<Image> image = LoadImage(photo);
        if (image) must(view->SetImage(image));
        ui->End();  // the splitter

        if (openDialog) ui->startingFunc = [ui, mw] { ui->Sync([mw] { runWaitDialog(mw); }); };
        ui->StartForeground();
        if (image) image->Dispose();
    } catch (const Stop& s) {
        endProcessWithStop(s.Message());
    }
    return 0;
}
