// The procedures of the table view's parts: the two list views and their headers.

#include "toolkit/widgets/tableview.h"

#include <windowsx.h>

#include "toolkit/draw/metrics.h"
#include "toolkit/widgets/tableview_internal.h"

// Handles the messages of the two list views and their headers ahead of the controls' own
// handling, and makes the two halves act as one table. partWndProc passes each message to
// listViewPartProc, which publishes key, mouse and focus events, toggles check boxes and then,
// unless a case returns early, calls the control's procedure. Focus and the wheel go from the
// frozen list view to the normal one. Handlers of published events may dispose the table, hence
// the checks of hWnd.
void TableView::publishFocusChange(UINT msg, HWND other) {
    // Focus moving among the table's own windows leaves the table focused.
    const bool now = msg == WM_SETFOCUS || other == hwndNormalLV || other == hwndFrozenLV || other == hWnd;
    // When focus passes from one list view to the other, WM_KILLFOCUS names the other as the
    // receiver, so the state stays true and nothing is published.
    if (now == focused) return;
    focused = now;
    focusedChangedPublisher.Publish();
}

// Gives the shared tool tip the full title of the column under the pointer when the header cuts it
// short, and an empty text otherwise.
void TableView::onHeaderMouse(HWND hdr, bool frozen, UINT msg, WPARAM wParam, LPARAM lParam) {
    HWND tt = sharedToolTip();
    if (!tt) return;
    auto setTip = [&](const std::wstring& text) {
        const bool changed = text != headerToolTipText;
        headerToolTipText = text;
        TTTOOLINFOW ti = headerToolInfo(hdr, headerToolTipText.c_str());
        SendMessageW(tt, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
        if (changed && !text.empty()) {
            MSG m{hdr, msg, wParam, lParam, 0, {}};
            SendMessageW(tt, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
        }
    };
    HDHITTESTINFO hti{};
    hti.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    const int item = static_cast<int>(SendMessageW(hdr, HDM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti)));
    const int col = item < 0 || (hti.flags & HHT_NOWHERE) ? -1 : columns.modelIndexOfListViewColumn(frozen, item);
    RECT r{};
    if (col < 0 || !SendMessageW(hdr, HDM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r))) {
        setTip(L"");
        return;
    }
    const std::wstring title = columns.At(col)->TitleEffective();
    const int titleWidth = textWidth(Font(), DPI(), title);
    const int margin = static_cast<int>(SendMessageW(hdr, HDM_GETBITMAPMARGIN, 0, 0));
    // With a column 80 pixels wide and a margin of 6, a title of 90 pixels gets a tip, since 74 is
    // less than 90; one of 70 does not.
    setTip(r.right - r.left - margin < titleWidth ? title : L"");
}

bool TableView::partWndProc(WindowBase* part, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
    // Without an outer window the message is declined, and the table's state is left alone.
    if (!hWnd) return false;
    result = listViewPartProc(part, hwnd, msg, wParam, lParam);
    return true;
}

LRESULT TableView::listViewPartProc(WindowBase* part, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    // The control's own handling, after the table's.
    auto base = [part](HWND h, UINT m, WPARAM w, LPARAM l) { return part->WindowBase::WndProc(h, m, w, l); };
    const bool isHeader = hwnd == hwndFrozenHdr || hwnd == hwndNormalHdr;
    if (isHeader) {
        switch (msg) {
        case WM_MOUSEMOVE:
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
            onHeaderMouse(hwnd, hwnd == hwndFrozenHdr, msg, wParam, lParam);
            break;
        default:
            break;
        }
        return base(hwnd, msg, wParam, lParam);
    }
    const bool isFrozen = hwnd == hwndFrozenLV;
    const HWND other = otherListView(hwnd);
    switch (msg) {
    case WM_GETDLGCODE:
        // Claiming Enter keeps dialog handling from spending it on the default button, so the list
        // view receives it.
        if (wParam == VK_RETURN) return DLGC_WANTALLKEYS;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && currentIndex >= 0 && checkBoxesUsable())
            logFailure(toggleItemChecked(currentIndex), L"toggling the current row's check box");
        // Bit 30 is set when the key was already down. A held key therefore publishes one
        // key-down, but a key-press for each repeat.
        if ((lParam & (3LL << 30)) == 0) keyDownPublisher.Publish(static_cast<Key>(wParam));
        if (wParam != VK_SHIFT && wParam != VK_CONTROL && wParam != VK_MENU) keyPressPublisher.Publish(static_cast<Key>(wParam));
        if (!hWnd) return 0;  // a handler disposed the table
        // Ctrl+A selects every row, once: the list view does not see the key.
        if (wParam == kKeyA && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && MultiSelection()) {
            logFailure(SetSelectedIndexes({-1}), L"selecting every row");
            return 0;
        }
        break;
    case WM_KEYUP:
        keyUpPublisher.Publish(static_cast<Key>(wParam));
        break;
    case WM_UPDATEUISTATE:
        // Focus rectangles stay hidden.
        if (LOWORD(wParam) == UIS_SET) wParam |= MAKEWPARAM(0, UISF_HIDEFOCUS);
        else wParam &= MAKEWPARAM(0, UISF_HIDEFOCUS);
        break;
    case WM_MOUSEMOVE:
    case WM_MOUSELEAVE:
        // The other list view gets the move at x 0 and the same height, so it sees the pointer on
        // the same row. The flag keeps it from sending the move back.
        if (!inMouseEvent) {
            inMouseEvent = true;
            SendMessageW(other, msg, wParam, msg == WM_MOUSEMOVE ? MAKELPARAM(0, HIWORD(lParam)) : lParam);
            inMouseEvent = false;
        }
        if (msg == WM_MOUSEMOVE) mouseMovePublisher.Publish(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), static_cast<MouseButton>(wParam & 0x13));
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONDBLCLK: {
        const bool press = msg == WM_LBUTTONDOWN || msg == WM_RBUTTONDOWN;
        // The frozen list view hands focus straight on to the normal one in its WM_SETFOCUS case.
        if (!isFrozen && press) ::SetFocus(hwndFrozenLV);
        LVHITTESTINFO hti{};
        hti.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SendMessageW(hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti));
        // Remembered until the button is released: onItemChanged makes a newly selected row
        // current only while this is not -1.
        itemIndexOfLastMouseButtonDown = hti.flags & LVHT_NOWHERE ? -1 : hti.iItem;
        if (hti.flags & LVHT_NOWHERE) {
            // On empty space, multi-selection lets the coming clear be published. Without it, the
            // click is swallowed if there are no check boxes; with them, the current row is
            // cleared.
            if (MultiSelection()) {
                publishNextSelClear = true;
            } else if (!CheckBoxes()) {
                ::SetFocus(hwndFrozenLV);
                return 0;
            } else {
                logFailure(SetCurrentIndex(-1), L"clearing the current row");
            }
            if (ignoreNowhere) return 0;
        }
        // LVHT_ONITEM covers icon, label and state image, so the comparison accepts the state
        // image alone. A double click's second press does not toggle again.
        if (press && (hti.flags & LVHT_ONITEM) == LVHT_ONITEMSTATEICON && hti.iItem >= 0 && checkBoxesUsable())
            logFailure(toggleItemChecked(hti.iItem), L"toggling a clicked check box");
        // A double click does not wait for the delay: the row change is published now, and setting
        // prevIndex first keeps the next double click from repeating it.
        if (!press && itemStateChangedEventDelay > 0 && currentIndex != prevIndex) {
            prevIndex = currentIndex;
            currentIndexChangedPublisher.Publish();
            currentItemChangedPublisher.Publish();
        }
        // Shifts x from the normal list view to the whole table: with 120 frozen pixels, 30
        // becomes 150.
        const int x = GET_X_LPARAM(lParam) + (isFrozen ? 0 : frozenWidthPixels());
        if (press) mouseDownPublisher.Publish(x, GET_Y_LPARAM(lParam), msg == WM_LBUTTONDOWN ? MK_LBUTTON : MK_RBUTTON);
        if (!hWnd) return 0;
        break;
    }
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        itemIndexOfLastMouseButtonDown = -1;
        mouseUpPublisher.Publish(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), msg == WM_LBUTTONUP ? MK_LBUTTON : MK_RBUTTON);
        break;
    case WM_MOUSEWHEEL:
        mouseWheelPublisher.Publish(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam), static_cast<MouseButton>(GET_KEYSTATE_WPARAM(wParam)));
        if (isFrozen) return SendMessageW(hwndNormalLV, msg, wParam, lParam);
        break;
    case WM_SETFOCUS:
        publishFocusChange(msg, reinterpret_cast<HWND>(wParam));
        if (isFrozen) {
            ::SetFocus(hwndNormalLV);
            return 0;
        }
        invalidateBorderInParent();
        break;
    case WM_KILLFOCUS:
        publishFocusChange(msg, reinterpret_cast<HWND>(wParam));
        // The frozen list view had passed its focus on, so it is told of the loss here.
        if (!isFrozen) SendMessageW(hwndFrozenLV, WM_KILLFOCUS, wParam, 0);
        break;
    case WM_NCCALCSIZE:
        if (isFrozen) {
            const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
            // Done before the control computes its client area, so that no room is kept for scroll
            // bars on the frozen side.
            if (style & (WS_HSCROLL | WS_VSCROLL)) SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~(WS_HSCROLL | WS_VSCROLL));
        }
        break;
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->code == HDN_ITEMCHANGEDW) {
            // The control takes in the header change first, so that the layout works from the new
            // column widths.
            const LRESULT r = base(hwnd, msg, wParam, lParam);
            relayoutListViews();
            return r;
        }
        break;
    }
    default:
        break;
    }
    const LRESULT result = base(hwnd, msg, wParam, lParam);
    // Bit 1 allows the horizontal bar and bit 2 the vertical: a value of 2 strips WS_HSCROLL. This
    // follows the control's own handling, which may have set the style again or destroyed the
    // window.
    if (!isFrozen && scrollbarOrientation != 3 && hWnd && IsWindow(hwnd)) {
        const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
        LONG_PTR strip = 0;
        if (!(scrollbarOrientation & 1)) strip |= WS_HSCROLL;
        if (!(scrollbarOrientation & 2)) strip |= WS_VSCROLL;
        if (style & strip) SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~strip);
    }
    return result;
}
