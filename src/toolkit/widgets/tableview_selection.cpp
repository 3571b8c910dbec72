// The table view's row states: the current row, the selection mirrored between the list views, check marks.

#include "toolkit/widgets/tableview.h"

#include <algorithm>

#include "base/trace.h"
#include "toolkit/widgets/tableview_internal.h"

MaybeError TableView::setItemState(HWND lv, int row, UINT mask, UINT state) {
    LVITEMW item{};
    item.stateMask = mask;
    item.state = state;
    if (!SendMessageW(lv, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item)))
        return Error(L"SendMessage(LVM_SETITEMSTATE)");
    return std::nullopt;
}

MaybeError TableView::SetCurrentIndex(int row) {
    if (inSetCurrentIndex) return std::nullopt;
    inSetCurrentIndex = true;
    MaybeError err = setCurrentIndexGuarded(row);
    inSetCurrentIndex = false;
    // A reset published by a handler inside the call still ends with no current row.
    if (resetWhileSettingCurrent) {
        resetWhileSettingCurrent = false;
        return SetCurrentIndex(-1);
    }
    return err;
}

MaybeError TableView::setCurrentIndexGuarded(int row) {
    // The frozen list view mirrors item states only while it shows columns.
    std::vector<HWND> views;
    if (hasFrozenColumn) views.push_back(hwndFrozenLV);
    views.push_back(hwndNormalLV);
    const bool multi = MultiSelection();
    if (multi || row < 0) {
        for (HWND lv : views)
            if (MaybeError err = clearItemStates(lv)) return err;
    }
    if (row >= 0) {
        for (HWND lv : views)
            if (MaybeError err = setItemState(lv, row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED))
                return err;
        // Twice: the first scroll can change the list view's own layout (a
        // scroll bar coming or going), which can leave the row partly hidden;
        // the second settles on the layout the first one made.
        for (HWND lv : views)
            for (int i = 0; i < 2; ++i)
                if (!SendMessageW(lv, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE))
                    return Error(L"SendMessage(LVM_ENSUREVISIBLE)");
    }
    currentIndex = row;
    if (row < 0 || itemStateChangedEventDelay <= 0) currentIndexChangedPublisher.Publish();
    if (multi) updateSelectedIndexes();
    if (row < 0 && itemStateChangedEventDelay <= 0) currentItemChangedPublisher.Publish();
    return std::nullopt;
}

MaybeError TableView::clearItemStates(HWND lv) {
    // Clearing every row at once walks all rows in some list views; a few
    // selected rows and the focused one are cleared one by one instead.
    constexpr LRESULT fewRows = 64;
    const LRESULT selected = SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0);
    if (selected > fewRows) return setItemState(lv, -1, LVIS_FOCUSED | LVIS_SELECTED, 0);
    std::vector<int> rows = readSelection(lv);
    const int focusedRow = static_cast<int>(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED));
    if (focusedRow >= 0 && std::find(rows.begin(), rows.end(), focusedRow) == rows.end()) rows.push_back(focusedRow);
    // The caller tells the outcome; the states passed on the way are not news.
    clearingItemStates = true;
    MaybeError result;
    for (int row : rows)
        if ((result = setItemState(lv, row, LVIS_FOCUSED | LVIS_SELECTED, 0))) break;
    clearingItemStates = false;
    return result;
}

std::vector<int> TableView::readSelection(HWND lv) {
    const int n = static_cast<int>(SendMessageW(lv, LVM_GETSELECTEDCOUNT, 0, 0));
    std::vector<int> rows;
    rows.reserve(static_cast<size_t>(n));
    int i = -1;
    for (int k = 0; k < n; ++k) {
        i = static_cast<int>(SendMessageW(lv, LVM_GETNEXTITEM, static_cast<WPARAM>(i), LVNI_SELECTED));
        if (i < 0) break;
        rows.push_back(i);
    }
    return rows;
}

void TableView::updateSelectedIndexes(std::vector<int> rows) {
    if (rows == selectedIndexes) return;
    selectedIndexes = std::move(rows);
    publishSelectedIndexesChanged();
}

void TableView::publishSelectedIndexesChanged() {
    if (itemStateChangedEventDelay <= 0) {
        selectedIndexesChangedPublisher.Publish();
    } else if (!SetTimer(hWnd, selectedIndexesTimer, static_cast<UINT>(itemStateChangedEventDelay), nullptr)) {
        logLastError(L"delaying the selection's event: SetTimer");
    }
}

MaybeError TableView::SetSelectedIndexes(const std::vector<int>& rows) {
    inSetSelectedIndexes = true;
    MaybeError result;
    std::vector<HWND> views;
    if (hasFrozenColumn) views.push_back(hwndFrozenLV);
    views.push_back(hwndNormalLV);
    bool all = false;
    for (HWND lv : views) {
        if (MaybeError err = clearItemStates(lv)) {
            result = err;
            break;
        }
    }
    for (int row : rows) {
        if (result) break;
        if (row == -1) all = true;
        for (HWND lv : views) {
            // Every row at once can be selected but not focused.
            if (MaybeError err = row == -1 ? setItemState(lv, -1, LVIS_SELECTED, LVIS_SELECTED)
                                           : setItemState(lv, row, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED)) {
                result = err;
                break;
            }
        }
    }
    if (!result) {
        if (all) {
            const int n = static_cast<int>(SendMessageW(hwndNormalLV, LVM_GETSELECTEDCOUNT, 0, 0));
            selectedIndexes.resize(static_cast<size_t>(n));
            for (int i = 0; i < n; ++i) selectedIndexes[static_cast<size_t>(i)] = i;
        } else {
            selectedIndexes = rows;
        }
    }
    inSetSelectedIndexes = false;
    publishSelectedIndexesChanged();
    return result;
}

MaybeError TableView::copySelection(const std::vector<int>& rows, HWND to) {
    if (MaybeError err = clearItemStates(to)) return err;
    const int count = static_cast<int>(SendMessageW(to, LVM_GETITEMCOUNT, 0, 0));
    if (!rows.empty() && static_cast<int>(rows.size()) == count) return setItemState(to, -1, LVIS_SELECTED, LVIS_SELECTED);
    for (int row : rows)
        if (MaybeError err = setItemState(to, row, LVIS_SELECTED, LVIS_SELECTED)) return err;
    return std::nullopt;
}

MaybeError TableView::toggleItemChecked(int row) {
    if (!itemChecker) return std::nullopt;
    if (MaybeError err = itemChecker->SetChecked(row, !itemChecker->Checked(row)))
        return Error(L"SetChecked", std::make_shared<Error>(*err));
    for (HWND lv : {hwndFrozenLV, hwndNormalLV})
        if (!SendMessageW(lv, LVM_UPDATE, static_cast<WPARAM>(row), 0)) return Error(L"SendMessage(LVM_UPDATE)");
    return std::nullopt;
}
