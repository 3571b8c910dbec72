// A look at the window toolkit on its own: a main window with the common
// controls under Korean captions, and a fixed-size modal dialog.
//
//   ToolkitDemo.exe [--width N --height N] [--dialog]
//
// --width/--height size the main window; --dialog opens the dialog at start,
// which then fills its progress bar and closes itself.

#include <windows.h>

#include <chrono>
#include <cwchar>
#include <string>
#include <thread>

#include "toolkit/checkbox.h"
#include "toolkit/combobox.h"
#include "toolkit/form.h"
#include "toolkit/groupbox.h"
#include "toolkit/label.h"
#include "toolkit/layout/layout.h"
#include "toolkit/lineedit.h"
#include "toolkit/progressbar.h"
#include "toolkit/pushbutton.h"
#include "toolkit/radiobutton.h"
#include "toolkit/spacer.h"

namespace {

template <typename T>
T* must(Result<std::shared_ptr<T>> made) {
    if (!made) endProcessWithStop(made.error().Text());
    return made->get();
}

// A row without margins, as the program's composites are.
Composite* row(Container* parent) {
    Composite* c = must(NewComposite(parent));
    auto layout = NewHBoxLayout();
    layout->SetSpacing(6);
    c->SetLayout(layout);
    return c;
}

Label* label(Container* parent, const wchar_t* text) {
    Label* l = must(NewLabel(parent));
    l->SetText(text);
    return l;
}

void runDialog(MainWindow* owner, bool closeItself) {
    Dialog* dlg = must(newDialogWithStyle(owner, WS_THICKFRAME));
    dlg->SetTitle(L"변환 중");
    dlg->SetWidth(360);
    dlg->SetHeight(140);
    dlg->SetMinMaxSize({360, 140}, {360, 140});
    SetWindowLongPtrW(dlg->Handle(), GWL_STYLE, GetWindowLongPtrW(dlg->Handle(), GWL_STYLE) & ~WS_THICKFRAME);
    SetWindowPos(dlg->Handle(), nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED);
    auto layout = NewVBoxLayout();
    layout->SetMargins({9, 9, 9, 9});
    layout->SetSpacing(6);
    dlg->SetLayout(layout);
    label(dlg, L"이미지를 변환하고 있습니다. 잠시 기다려 주세요.");
    ProgressBar* bar = must(NewProgressBar(dlg));
    bar->SetValue(0);
    bar->SetRange(0, 20);
    std::jthread worker;
    dlg->Starting().Attach([&] {
        worker = std::jthread([dlg, bar, closeItself](std::stop_token stop) {
            for (int i = 1; i <= 20 && !stop.stop_requested(); ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(closeItself ? 400 : 150));
                dlg->Synchronize([bar, i] { bar->SetValue(i); });
            }
            if (closeItself)
                dlg->Synchronize([dlg] {
                    dlg->Hide();
                    dlg->Close(1);
                });
        });
    });
    dlg->Run();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, PWSTR, int) {
    int width = 0, height = 0;
    bool openDialog = false;
    for (int i = 1; i < __argc; ++i) {
        const std::wstring arg = __wargv[i];
        if (arg == L"--width" && i + 1 < __argc) width = _wtoi(__wargv[++i]);
        else if (arg == L"--height" && i + 1 < __argc) height = _wtoi(__wargv[++i]);
        else if (arg == L"--dialog") openDialog = true;
    }
    try {
        MainWindow* mw = must(NewMainWindowWithCfg({L"TiRVO 툴킷 데모", {}}));
        auto keep = mw->shared_from_this();
        mw->SetWidth(width ? width : 640);
        mw->SetHeight(height ? height : 420);
        auto layout = NewVBoxLayout();
        layout->SetMargins({9, 9, 9, 9});
        layout->SetSpacing(6);
        mw->SetLayout(layout);

        GroupBox* paths = must(NewGroupBox(mw));
        paths->SetTitle(L"경로");
        auto pathsLayout = NewVBoxLayout();
        pathsLayout->SetMargins({9, 9, 9, 9});
        pathsLayout->SetSpacing(6);
        paths->SetLayout(pathsLayout);
        for (const wchar_t* caption : {L"원본경로", L"대상경로"}) {
            Composite* r = row(paths);
            label(r, caption);
            LineEdit* edit = must(NewLineEdit(r));
            edit->SetText(L"C:\\사진\\2026 여행");
            must(NewPushButton(r))->SetText(L"변경");
        }

        Composite* labels = row(mw);
        for (const wchar_t* caption : {L"작업명", L"접두어", L"무작위", L"시간", L"번호"}) label(labels, caption);
        must(NewHSpacer(labels));

        Composite* options = row(mw);
        must(NewCheckBox(options))->SetText(L"하위 폴더 포함");
        must(NewCheckBox(options))->SetText(L"기존 파일 덮어쓰기");
        must(NewHSpacer(options));

        Composite* resize = row(mw);
        for (const wchar_t* caption : {L"원본크기", L"가로고정", L"세로고정"}) must(NewRadioButton(resize))->SetText(caption);
        must(NewHSpacer(resize));

        Composite* format = row(mw);
        label(format, L"변환형식");
        must(NewDropDownBox(format))->SetModel({L"JPG", L"WEBP", L"PNG"});
        label(format, L"품질");
        ComboBox* quality = must(NewDropDownBox(format));
        quality->SetModel({L"100", L"95", L"90", L"85", L"80", L"75", L"70"});
        quality->SetCurrentIndex(5);
        must(NewHSpacer(format));

        Composite* actions = row(mw);
        must(NewHSpacer(actions));
        PushButton* open = must(NewPushButton(actions));
        open->SetText(L"대화상자 열기");
        open->Clicked().Attach([mw] { runDialog(mw, false); });
        must(NewPushButton(actions))->SetText(L"변환시작");
        must(NewVSpacer(mw));

        mw->Show();
        if (openDialog) mw->Starting().Attach([mw] { mw->Synchronize([mw] { runDialog(mw, true); }); });
        mw->Run();
    } catch (const Stop& s) {
        endProcessWithStop(s.Message());
    }
    return 0;
}
