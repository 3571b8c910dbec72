/*
 * Drives the main window with window messages and reads back what it shows. runMain hands the test
 * body to the window's start-up hook, and from there the body clicks, types and presses keys on
 * the window's own thread, pumping messages while it waits for a preview. A ScreenWatcher polls
 * from a second thread meanwhile, so a modal box that holds up the body still gets its answer.
 * Readers built on InternalGetWindowText send no message, which lets them work while the window's
 * thread is busy.
 */
#include "app/mainwin_driver.h"

#include <cstdlib>
#include <cstring>

#include <commctrl.h>
#include <shlobj.h>

#include <gtest/gtest.h>

#include "support/windowsupport.h"
#include "win32/text.h"

namespace testing_support {

// thread_ is the last member declared, so the mutex, flags and strings used here are constructed
// before this loop starts.
void ScreenWatcher::watch(std::stop_token stop) {
    // A box can still be up on the next pass, since its answer is only posted; remembering the
    // handle keeps it from being recorded and answered twice.
    std::set<HWND> handled;
    while (!stop.stop_requested()) {
        if (!dialogTitle_.empty() && !sawDialog_) {
            if (HWND dlg = findOwnWindow(nullptr, dialogTitle_)) {
                sawDialog_ = true;
                mainDisabledDuringDialog_ = !IsWindowEnabled(main_);
                // Sent rather than posted, so the dialog has normally dealt with the close before
                // IsWindow looks; the timeout keeps a busy dialog from holding the watcher.
                SendMessageTimeoutW(dlg, WM_SYSCOMMAND, SC_CLOSE, 0, SMTO_NORMAL, 2000, nullptr);
                // Still there unless the job itself ended it meanwhile.
                dialogRefusedClose_ = IsWindow(dlg) != 0;
                if (afterClose_) afterClose_();
            }
        }
        HWND box = findOwnWindow(L"#32770", L"알림");
        if (box && !handled.count(box)) {
            wchar_t text[4096] = {};
            // 0xFFFF is the control ID a system message box gives its text.
            InternalGetWindowText(GetDlgItem(box, 0xFFFF), text, 4096);
            SeenBox seen{text, GetWindow(box, GW_OWNER) == main_, IsWindowEnabled(main_) != 0};
            {
                // Recorded before the answer is posted, so a box dismissed by this watcher is
                // already in boxes_ when its caller resumes.
                std::lock_guard lock(mutex_);
                boxes_.push_back(seen);
            }
            handled.insert(box);
            PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer_), 0);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

HDROP dropOf(const std::vector<std::wstring>& paths) {
    std::wstring list;
    // Each path ends in a null and one more null ends the list: {"a", "bc"} becomes "a\0bc\0\0", 6
    // characters or 12 bytes after the 20-byte header.
    for (const std::wstring& path : paths) list += path + L'\0';
    list += L'\0';
    const size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    // GHND zeroes the block, leaving the drop point and non-client flag at 0.
    HGLOBAL g = GlobalAlloc(GHND, bytes);
    auto* df = static_cast<DROPFILES*>(GlobalLock(g));
    df->pFiles = sizeof(DROPFILES);
    df->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(df) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(g);
    return static_cast<HDROP>(g);
}

// Returns only after the click has been handled, including any modal box it opens.
void click(Button* b) { SendMessageW(b->Handle(), BM_CLICK, 0, 0); }

PushButton* button(const MainWin& w, const std::wstring& caption) {
    for (PushButton* b : w.Ui().commandButtons) {
        wchar_t text[256] = {};
        InternalGetWindowText(b->Handle(), text, 256);
        if (caption == text) return b;
    }
    ADD_FAILURE() << "no command button with the caption " << win32::Narrow(caption);
    // ADD_FAILURE only records the failure, and there is no button to return.
    std::abort();
}

void typeText(WindowBase* edit, const std::wstring& text) {
    SendMessageW(edit->Handle(), WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring cellText(TableView* tv, int row, int col) { return listViewText(tv->hwndNormalLV, row, col); }

void clickRow(TableView* tv, int row) {
    RECT r{};
    // The message reads its input from the rectangle: top is the subitem, here column 1, and left
    // is the part wanted.
    r.top = 1;
    r.left = LVIR_LABEL;
    SendMessageW(tv->hwndNormalLV, LVM_GETSUBITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    const LPARAM p = MAKELPARAM((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    SendMessageW(tv->hwndNormalLV, WM_LBUTTONDOWN, MK_LBUTTON, p);
    SendMessageW(tv->hwndNormalLV, WM_LBUTTONUP, 0, p);
}

void clickCheckBox(TableView* tv, int row) {
    const HWND lv = tv->hwndNormalLV;
    RECT r{};
    r.left = LVIR_BOUNDS;
    SendMessageW(lv, LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&r));
    const int y = (r.top + r.bottom) / 2;
    // The check box is where the list view's own hit test says.
    for (int x = r.left; x < r.left + 60; ++x) {
        LVHITTESTINFO hti{};
        hti.pt = {x, y};
        SendMessageW(lv, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti));
        // LVHT_ONITEM covers icon, label and state icon, so the masked value must equal the state
        // icon alone. LVHT_ABOVE shares that bit, which the row check rules out.
        if (hti.iItem == row && (hti.flags & LVHT_ONITEM) == LVHT_ONITEMSTATEICON) {
            SendMessageW(lv, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x + 2, y));
            SendMessageW(lv, WM_LBUTTONUP, 0, MAKELPARAM(x + 2, y));
            return;
        }
    }
    ADD_FAILURE() << "no check box found on row " << row;
}

void pressKey(HWND window, UINT vk) {
    SetFocus(window);
    // Through the window's dialog handling, as its message loop passes keys.
    const HWND top = GetAncestor(window, GA_ROOT);
    for (MSG m : {MSG{window, WM_KEYDOWN, vk, keyDownLParam(vk, false), 0, {}},
                  MSG{window, WM_KEYUP, vk, keyDownLParam(vk, true) | static_cast<LPARAM>(1LL << 31), 0, {}}}) {
        // A key that the dialog handling consumed, such as Tab, must not be dispatched again.
        if (!IsDialogMessageW(top, &m)) {
            TranslateMessage(&m);
            DispatchMessageW(&m);
        }
    }
}

bool waitForPreview(MainWin& w, const std::wstring& path, int rotate) {
    return pumpUntil(
        [&] {
            // Checks the view as well as the window's own state, as the image must also have
            // reached the control.
            return w.PreviewedPath() == path && w.PreviewedRotation() == rotate && w.ShownImage() &&
                   w.Ui().previewView->Image() == w.ShownImage();
        },
        20000);
}

bool clickRowAndSeeNoPreview(MainWin& w, int row) {
    // Indexes the source list by table row, so both must be in the same order and row must be in
    // range.
    const std::wstring path = w.SourceList().items[static_cast<size_t>(row)].FullPath();
    clickRow(w.Ui().sourceTable, row);
    const bool tried = pumpUntil(
        [&] {
            // An entry for the path shows the preview was attempted, which tells a failed image
            // from one not yet processed.
            for (const PreviewData& d : w.Previews().Entries())
                if (d.SrcPath == path) return true;
            return false;
        },
        20000);
    // Time enough for an image, were there one, to reach the view.
    pumpFor(300);
    return tried && w.ShownImage() == nullptr && w.Ui().previewView->Image() == nullptr;
}

std::vector<std::wstring> shownRows(TableView* tv) {
    std::vector<std::wstring> rows;
    const int n = static_cast<int>(SendMessageW(tv->hwndNormalLV, LVM_GETITEMCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        std::wstring row;
        // The two cells are joined without a separator: "ab" and "c" give "abc".
        for (int col = 0; col < 2; ++col) row += listViewText(tv->hwndNormalLV, i, col);
        rows.push_back(row);
    }
    return rows;
}

void runMain(MainWin& w, const std::function<void()>& body) {
    // Holds body and w by reference, so it has to run before runMain returns.
    w.afterStarting = [&] {
        body();
        // Posted, so the close is handled after body has returned.
        PostMessageW(w.Builder().Window()->Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);
    };
    w.Start();
}

std::vector<std::wstring> texts(const std::vector<ComboBox*>& boxes) {
    std::vector<std::wstring> t;
    for (auto* b : boxes) t.push_back(b->Text());
    return t;
}

std::wstring allConverted(int images, const std::wstring& jobFolder) {
    return L"이미지 " + std::to_wstring(images) + L"개를 모두 변환했습니다.\n" + jobFolder + L"\n\n작업 폴더를 열까요?";
}

std::vector<std::wstring> childTexts(HWND window) {
    std::vector<std::wstring> out;
    // Visits nested descendants too. The callback captures nothing, as a plain function pointer is
    // required, so the vector travels through the LPARAM.
    EnumChildWindows(
        window,
        [](HWND h, LPARAM p) -> BOOL {
            wchar_t buf[512] = {};
            InternalGetWindowText(h, buf, 512);
            // Controls without text add an empty string, keeping positions in step with the
            // enumeration.
            reinterpret_cast<std::vector<std::wstring>*>(p)->push_back(buf);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&out));
    return out;
}

std::set<std::wstring> captions(HWND window) {
    std::set<std::wstring> out;
    // Empty texts are dropped and equal captions merge into one.
    for (std::wstring& text : childTexts(window))
        if (!text.empty()) out.insert(std::move(text));
    return out;
}

}  // namespace testing_support
