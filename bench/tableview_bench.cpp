// Table view speed with 100,000 rows, against a bare owner-data list view of
// the same size answering the same texts from the same model:
//   (a) a rows reset followed by the first fully painted page;
//   (b) selecting every row with Ctrl+A up to the published selection change
//       and reading the selected rows, against the bare view's select-all and
//       its own walk of its selected rows;
//   (c) scrolling page by page through 1,000 rows, each page painted.
// Prints each time and the ratio table ÷ bare; the aim is at most 1.2 each.

#include <windows.h>
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>
#include <vector>

#include "toolkit/core/form.h"
#include "toolkit/layout/layout.h"
#include "toolkit/widgets/tableview.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRows = 100000;
// Each result is the sum over these rounds, not a mean. The printed milliseconds cover three runs,
// while the ratio is the same either way.
constexpr int kRounds = 3;

// An empty MaybeError means success. Any error is printed and ends the whole process with status
// 1, so callers need no path for failure.
void must(MaybeError err) {
    if (err) {
        std::fprintf(stderr, "%ls\n", err->Message().c_str());
        std::exit(1);
    }
}

double ms(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double, std::milli>(b - a).count(); }

// Both list views read this one model, so the cost of making texts weighs on both sides alike.
// Everything is computed from the row index and nothing is stored.
class Rows : public TableModelBase, public TableModel, public ItemChecker {
public:
    int RowCount() const override { return rows; }
    // Row 503 gives the folder "2일차" (503 / 500 + 1), "IMG_000504.jpg", "바다" (503 % 10 is 3) and
    // "270" (503 % 4 * 90). Every column yields a std::wstring, which bareHostProc relies on when
    // it unpacks the value with std::get.
    TableValue Value(int row, int col) const override {
        wchar_t buf[64];
        switch (col) {
        case 0:
            std::swprintf(buf, 64, L"C:\\사진\\%d일차\\", row / 500 + 1);
            break;
        case 1:
            std::swprintf(buf, 64, L"IMG_%06d.jpg", row + 1);
            break;
        case 2:
            return std::wstring(row % 10 == 3 ? L"바다" : L"");
        default:
            std::swprintf(buf, 64, L"%d", row % 4 * 90);
            break;
        }
        return std::wstring(buf);
    }
    // Rows 0, 3, 6 and so on are checked. SetChecked reports success but keeps nothing, so the
    // pattern stays the same through the run.
    bool Checked(int row) const override { return row % 3 == 0; }
    MaybeError SetChecked(int, bool) override { return std::nullopt; }
    int rows = kRows;
};

// At namespace scope because the window procedure below has no other way to reach it.
Rows model;

// The baseline's parent: answers cell texts and check states, nothing else.
LRESULT CALLBACK bareHostProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lParam)->code == LVN_GETDISPINFOW) {
        LVITEMW& item = reinterpret_cast<NMLVDISPINFOW*>(lParam)->item;
        // An index outside the model is left unanswered, so Value never sees a negative row.
        if (item.iItem < 0 || item.iItem >= model.RowCount()) return 0;
        if (item.mask & LVIF_TEXT) {
            const TableValue v = model.Value(item.iItem, item.iSubItem);
            const std::wstring& s = std::get<std::wstring>(v);
            if (item.cchTextMax > 0) {
                // cchTextMax counts the terminating null: a buffer of 10 takes at most 9
                // characters, and longer texts are cut.
                const size_t n = std::min(s.size(), static_cast<size_t>(item.cchTextMax - 1));
                std::wmemcpy(item.pszText, s.data(), n);
                item.pszText[n] = 0;
            }
        }
        // State images count from 1: image 1 is the empty box, image 2 the checked one. The list
        // view asks for these bits only because its callback mask names them.
        if (item.iSubItem == 0 && (item.stateMask & LVIS_STATEIMAGEMASK))
            item.state = INDEXTOSTATEIMAGEMASK(model.Checked(item.iItem) ? 2 : 1);
        return 0;
    }
    return DefWindowProcW(hwnd, msg, wParam, lParam);
}

// Messages, and the closures handed to the window thread (layout results).
void pump() {
    MSG msg;
    // PeekMessageW does not wait, so pump returns once the queue is empty instead of blocking as a
    // GetMessageW loop would.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
    if (auto group = windowGroupManager.Group(GetCurrentThreadId())) group->RunSynchronized();
}

// A sent WM_KEYDOWN does not change the key state, so Ctrl has to be set in this thread's keyboard
// table for a handler that looks it up. The high bit, 0x80, means down. Each press needs its
// release, or later input would still see Ctrl held.
void holdControl(bool down) {
    BYTE keys[256];
    GetKeyboardState(keys);
    keys[VK_CONTROL] = down ? 0x80 : 0;
    SetKeyboardState(keys);
}

void paintPage(HWND lv) {
    // Invalidating only marks the area; UpdateWindow then sends WM_PAINT directly and returns
    // after the painting, which puts the paint inside the caller's timed span.
    InvalidateRect(lv, nullptr, FALSE);
    UpdateWindow(lv);
}

// Scrolls page by page until the top row is at least 1,000, painting each page.
void scrollThrough(HWND lv) {
    // Back to row 0 first, so every round covers the same distance.
    SendMessageW(lv, LVM_ENSUREVISIBLE, 0, FALSE);
    UpdateWindow(lv);
    // Ends only if the top row can reach 1,000, so the list needs at least 1,000 rows plus a page;
    // kRows is far above that.
    while (SendMessageW(lv, LVM_GETTOPINDEX, 0, 0) < 1000) {
        SendMessageW(lv, WM_VSCROLL, SB_PAGEDOWN, 0);
        // Without a paint at each step, the invalid areas would merge and be painted once at the
        // end.
        UpdateWindow(lv);
    }
}

struct Times {
    double table = 0, bare = 0;
    void print(const char* what) const {
        std::printf("%-44s table %8.2f ms  bare %8.2f ms  ratio %.2f\n", what, table, bare, table / bare);
    }
};

}  // namespace

int wmain() {
    std::setvbuf(stdout, nullptr, _IONBF, 0);
    auto mw = *NewMainWindowWithCfg({L"table bench", {0, 0, 700, 520}});
    must(mw->SetLayout(NewVBoxLayout()));
    auto tv = *NewTableView(mw.get());
    tv->SetCheckBoxes(true);
    must(tv->SetMultiSelection(true));
    // The model has static storage, so the deleter does nothing; the default one would delete an
    // object that never came from new.
    auto shared = std::shared_ptr<Rows>(&model, [](Rows*) {});
    must(tv->SetModel(shared));
    const int widths[] = {220, 150, 70, 50};
    for (int w : widths) {
        auto c = NewTableViewColumn();
        must(c->SetTitle(L"열"));
        must(c->SetWidth(w));
        must(tv->Columns().Add(c));
    }
    mw->Show();

    WNDCLASSEXW wc{};
    wc.cbSize = sizeof(wc);
    wc.lpfnWndProc = bareHostProc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
    wc.lpszClassName = L"BareListHost";
    RegisterClassExW(&wc);
    HWND host = CreateWindowExW(0, L"BareListHost", L"bare", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 720, 0, 700, 520, nullptr,
                                nullptr, nullptr, nullptr);
    const auto t0 = Clock::now();
    while (ms(t0, Clock::now()) < 500) pump();  // layout applied, both shown
    RECT tr;
    // A client rectangle starts at 0,0, so right and bottom are its width and height. It is read
    // after the layout has settled, and the bare view gets the same size.
    GetClientRect(tv->hwndNormalLV, &tr);
    HWND bare = CreateWindowExW(0, WC_LISTVIEWW, nullptr,
                                WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | LVS_OWNERDATA | LVS_REPORT | LVS_SHOWSELALWAYS, 0, 0,
                                tr.right, tr.bottom, host, nullptr, nullptr, nullptr);
    // The same font keeps row heights, and with them the rows painted per page, comparable.
    SendMessageW(bare, WM_SETFONT, reinterpret_cast<WPARAM>(tv->hFont), 1);
    SendMessageW(bare, LVM_SETEXTENDEDLISTVIEWSTYLE, 0,
                 LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES |
                     LVS_EX_CHECKBOXES);
    // Makes the list view ask its parent for the check state; without it bareHostProc would not be
    // asked for state images.
    SendMessageW(bare, LVM_SETCALLBACKMASK, LVIS_STATEIMAGEMASK, 0);
    for (int i = 0; i < 4; ++i) {
        LVCOLUMNW c{};
        c.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
        c.cx = widths[i];
        c.iSubItem = i;
        c.pszText = const_cast<wchar_t*>(L"열");
        SendMessageW(bare, LVM_INSERTCOLUMNW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&c));
    }
    SendMessageW(bare, LVM_SETITEMCOUNT, kRows, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
    pump();
    HWND lv = tv->hwndNormalLV;
    std::printf("rows %d, table list view %ldx%ld, %d rows a page\n", kRows, tr.right, tr.bottom,
                static_cast<int>(SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0)));

    Times reset, selectAll, scroll;
    std::size_t selected = 0;
    int published = 0;
    // Counts every publication from here on, including any outside the timed spans.
    tv->SelectedIndexesChanged().Attach([&] { ++published; });
    for (int round = 0; round < kRounds; ++round) {
        // (a) The model is refilled with as many rows, then the page is painted.
        auto a0 = Clock::now();
        model.PublishRowsReset();
        paintPage(lv);
        auto a1 = Clock::now();
        // The bare view's counterpart to a reset: the same count set again, followed by a full
        // repaint.
        SendMessageW(bare, LVM_SETITEMCOUNT, kRows, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
        paintPage(bare);
        auto a2 = Clock::now();
        reset.table += ms(a0, a1);
        reset.bare += ms(a1, a2);

        // (b) Ctrl+A, as the keyboard gives it to the focused list view.
        SetFocus(lv);
        holdControl(true);
        auto b0 = Clock::now();
        // SendMessageW returns after the key has been handled, so the selection can be read on the
        // next line.
        SendMessageW(lv, WM_KEYDOWN, 'A', 1);
        std::vector<int> rows = tv->SelectedIndexes();
        auto b1 = Clock::now();
        holdControl(false);
        selected = rows.size();
        LVITEMW all{};
        all.stateMask = LVIS_SELECTED;
        all.state = LVIS_SELECTED;
        auto b2 = Clock::now();
        // Index -1 applies the state to all items in one call.
        SendMessageW(bare, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
        std::vector<int> bareRows;
        const int n = static_cast<int>(SendMessageW(bare, LVM_GETSELECTEDCOUNT, 0, 0));
        bareRows.reserve(static_cast<size_t>(n));
        // The search starts after i, so -1 begins at row 0. k stops it after n hits, and a
        // negative result ends it early.
        for (int i = -1, k = 0; k < n; ++k) {
            i = static_cast<int>(SendMessageW(bare, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED));
            if (i < 0) break;
            bareRows.push_back(i);
        }
        auto b3 = Clock::now();
        selectAll.table += ms(b0, b1);
        selectAll.bare += ms(b2, b3);
        if (bareRows.size() != selected) std::printf("selected rows differ: table %zu, bare %zu\n", selected, bareRows.size());
        // stateMask still names the selected bit, so a zero state clears it everywhere and the
        // next round starts unselected.
        all.state = 0;
        SendMessageW(bare, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&all));
        must(tv->SetCurrentIndex(-1));

        // (c) Page by page through the first 1,000 rows.
        auto c0 = Clock::now();
        scrollThrough(lv);
        auto c1 = Clock::now();
        scrollThrough(bare);
        auto c2 = Clock::now();
        scroll.table += ms(c0, c1);
        scroll.bare += ms(c1, c2);
        pump();
    }
    std::printf("%d rounds; Ctrl+A selected %zu rows, SelectedIndexesChanged published %d times\n", kRounds, selected, published);
    reset.print("(a) rows reset + first painted page");
    selectAll.print("(b) Ctrl+A + SelectedIndexes");
    scroll.print("(c) page by page through 1,000 rows");
    // Destroying the host destroys its child, the bare list view, as well.
    DestroyWindow(host);
    mw->Dispose();
    return 0;
}
