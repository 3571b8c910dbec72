// The table view's list view notifications: cell text, item changes, custom draw.

#include "toolkit/widgets/tableview.h"

#include "base/trace.h"
#include "toolkit/widgets/celltext.h"
#include "toolkit/widgets/tableview_internal.h"

namespace {

// Answers the notifications of the two list views: cell text and check marks come from the model
// side, item changes become the current row and the selection, and selected rows are coloured.
// onNotify picks the handler by code and clears handled for codes it does not know. While a column
// is frozen, a selection change or scroll in one list view is repeated in the other;
// hwndItemChanged and scrolling mark that work so that it does not echo back.
bool shiftOrControlHeld() { return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0; }

}  // namespace

// A sub-item is a position within its own list view, so it is mapped to a model column before the
// model is asked.
void TableView::onGetDispInfo(HWND lv, NMLVDISPINFOW* di) {
    LVITEMW& item = di->item;
    // A model that shrank before telling the table is never asked past its end.
    if (!model || item.iItem < 0 || item.iItem >= model->RowCount()) return;
    const int col = columns.modelIndexOfListViewColumn(lv == hwndFrozenLV, item.iSubItem);
    if (col < 0) return;
    if (item.mask & LVIF_TEXT) copyCellText(columns.At(col)->cellText(model->Value(item.iItem, col)), item.pszText, item.cchTextMax);
    // Only the first sub-item carries the check box. State image 2 is checked and 1 unchecked; the
    // other state bits stay as they came.
    if (item.iSubItem == 0 && (item.stateMask & LVIS_STATEIMAGEMASK) && itemChecker) {
        item.state = (item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(itemChecker->Checked(item.iItem) ? 2 : 1);
    }
}

LRESULT TableView::onItemChanged(HWND lv, const NMLISTVIEW* nmlv) {
    // While the copy below runs, hwndItemChanged names this list view, so the changes it causes in
    // the other one end here.
    if (clearingItemStates || (hwndItemChanged && hwndItemChanged != lv)) return 0;
    hwndItemChanged = lv;
    struct Reset {
        HWND& h;
        ~Reset() { h = nullptr; }
    } r{hwndItemChanged};
    std::vector<int> rows;
    bool rowsRead = false;
    if (hasFrozenColumn) {
        rows = readSelection(lv);
        rowsRead = true;
        logFailure(copySelection(rows, otherListView(lv)), L"mirroring the selection in the other columns");
    }
    // An item of -1 means that every row changed. It goes no further unless a press on empty space
    // has set publishNextSelClear, which serves one change.
    if (nmlv->iItem == -1 && !publishNextSelClear) return 0;
    publishNextSelClear = false;
    const bool nowSelected = (nmlv->uNewState & LVIS_SELECTED) != 0;
    const bool wasSelected = (nmlv->uOldState & LVIS_SELECTED) != 0;
    // A row becomes current here only if it was just selected while a mouse button is down on a
    // row. With Shift or Ctrl held, the current row stays.
    if (itemIndexOfLastMouseButtonDown != -1 && nowSelected && !wasSelected && !shiftOrControlHeld()) {
        // The old row is kept so that a double click can tell that the current row has changed
        // since.
        prevIndex = currentIndex;
        currentIndex = nmlv->iItem;
        if (itemStateChangedEventDelay > 0) {
            delayedCurrentIndexChangedCanceled = false;
            if (!SetTimer(hWnd, currentIndexTimer, static_cast<UINT>(itemStateChangedEventDelay), nullptr))
                logLastError(L"delaying the current row's event: SetTimer");
        }
        logFailure(SetCurrentIndex(nmlv->iItem), L"making the clicked row current");
        rowsRead = false;  // SetCurrentIndex changed the selection
    }
    if (nowSelected != wasSelected && !inSetSelectedIndexes && MultiSelection()) {
        // Rows read from the frozen list view are not used: the stored selection is taken from the
        // normal one.
        if (rowsRead && lv == hwndNormalLV) updateSelectedIndexes(std::move(rows));
        else updateSelectedIndexes();
    }
    return 0;
}

LRESULT TableView::onCustomDraw(HWND lv, NMLVCUSTOMDRAW* cd) {
    if (cd->iIconPhase != 0) return CDRF_SKIPPOSTPAINT;
    switch (cd->nmcd.dwDrawStage) {
    case CDDS_PREPAINT:
        return CDRF_NOTIFYITEMDRAW;
    case CDDS_ITEMPREPAINT: {
        const int row = static_cast<int>(cd->nmcd.dwItemSpec);
        // The list view is asked for the state because the selected bit in uItemState is
        // unreliable with LVS_SHOWSELALWAYS.
        const bool selected = (SendMessageW(lv, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) != 0;
        itemBGColor = selected ? themeSelectedBGColor : themeNormalBGColor;
        itemTextColor = selected ? themeSelectedTextColor : themeNormalTextColor;
        // Without styling or alternating rows an unselected row is drawn in
        // the list view's own colours: its sub-items need no notifications.
        if (!selected) return CDRF_DODEFAULT;
        if (itemBGColor != themeNormalBGColor) {
            // Focus in either list view counts, so both halves of a selected row are filled alike.
            const HWND focus = GetFocus();
            const bool focusInside = focus == hwndNormalLV || focus == hwndFrozenLV;
            HBRUSH brush = CreateSolidBrush(!selected || focusInside ? itemBGColor : themeSelectedNotFocusedBGColor);
            FillRect(cd->nmcd.hdc, &cd->nmcd.rc, brush);
            DeleteObject(brush);
        }
        cd->clrText = itemTextColor;
        cd->clrTextBk = itemBGColor;
        return CDRF_NOTIFYSUBITEMDRAW;
    }
    case CDDS_ITEMPREPAINT | CDDS_SUBITEM:
        if (columns.modelIndexOfListViewColumn(lv == hwndFrozenLV, cd->iSubItem) < 0) return CDRF_DODEFAULT;
        return CDRF_NEWFONT | CDRF_NOTIFYPOSTPAINT | CDRF_SKIPPOSTPAINT;
    case CDDS_ITEMPOSTPAINT | CDDS_SUBITEM:
        if (columns.modelIndexOfListViewColumn(lv == hwndFrozenLV, cd->iSubItem) < 0) return CDRF_DODEFAULT;
        return CDRF_NEWFONT | CDRF_SKIPPOSTPAINT;
    default:
        return CDRF_SKIPPOSTPAINT;
    }
}

LRESULT TableView::onNotify(HWND lv, NMHDR* hdr, bool& handled) {
    handled = true;
    switch (hdr->code) {
    case LVN_ENDSCROLL:
        if (!scrolling && hasFrozenColumn) {
            scrolling = true;
            RECT r{};
            r.left = LVIR_BOUNDS;
            SendMessageW(lv, LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&r));
            const int dy = reinterpret_cast<NMLVSCROLL*>(hdr)->dy;
            // LVM_SCROLL takes pixels in report view, so dy is multiplied by the height of row 0:
            // a dy of 3 with rows of 20 pixels gives 60.
            SendMessageW(otherListView(lv), LVM_SCROLL, 0, static_cast<LPARAM>(dy * (r.bottom - r.top)));
            scrolling = false;
        }
        return 0;
    case LVN_GETDISPINFOW:
        onGetDispInfo(lv, reinterpret_cast<NMLVDISPINFOW*>(hdr));
        return 0;
    // A whole range changed state at once, so the selection is read anew instead of being worked
    // out from the range.
    case LVN_ODSTATECHANGED: {
        if (hwndItemChanged && hwndItemChanged != lv) return 0;
        hwndItemChanged = lv;
        std::vector<int> rows = readSelection(lv);
        if (hasFrozenColumn) logFailure(copySelection(rows, otherListView(lv)), L"mirroring the selection in the other columns");
        if (lv == hwndNormalLV) updateSelectedIndexes(std::move(rows));
        else updateSelectedIndexes();
        hwndItemChanged = nullptr;
        return 0;
    }
    case LVN_ITEMACTIVATE: {
        // The row change, if there is one, is published right below, ahead of the activation, so
        // the delayed event is marked as cancelled.
        if (itemStateChangedEventDelay > 0) delayedCurrentIndexChangedCanceled = true;
        const int row = reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem;
        if (row != currentIndex) {
            logFailure(SetCurrentIndex(row), L"making the activated row current");
            currentIndexChangedPublisher.Publish();
            currentItemChangedPublisher.Publish();
        }
        itemActivatedPublisher.Publish();
        return 0;
    }
    case LVN_COLUMNCLICK: {
        const int col = columns.modelIndexOfListViewColumn(lv == hwndFrozenLV, reinterpret_cast<NMLISTVIEW*>(hdr)->iSubItem);
        columnClickedPublisher.Publish(col);
        return 0;
    }
    case LVN_ITEMCHANGED:
        return onItemChanged(lv, reinterpret_cast<NMLISTVIEW*>(hdr));
    case NM_CUSTOMDRAW:
        return onCustomDraw(lv, reinterpret_cast<NMLVCUSTOMDRAW*>(hdr));
    default:
        handled = false;
        return 0;
    }
}
