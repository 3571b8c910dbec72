#include "toolkit/widgets/tableview.h"

#include <uxtheme.h>
#include <vssym32.h>
#include <windowsx.h>

#include <algorithm>

#include "base/trace.h"
#include "toolkit/core/form.h"
#include "toolkit/draw/metrics.h"
#include "toolkit/widgets/celltext.h"

namespace {

constexpr UINT_PTR currentIndexTimer = 1;
constexpr UINT_PTR selectedIndexesTimer = 2;
constexpr DWORD listViewStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | LVS_OWNERDATA | LVS_REPORT;
constexpr DWORD listViewExStyle =
    LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES;

Result<std::shared_ptr<NativePart>> makeListView(TableView* table, bool frozen, DWORD style) {
    auto part = NewNativePart(table, WC_LISTVIEWW, style, {}, frozen ? 1 : 2);
    if (!part)
        return std::unexpected(Error(frozen ? L"creating frozen lv failed" : L"creating normal lv failed",
                                     std::make_shared<Error>(part.error())));
    return part;
}

// The list view's own header, made a part of the table as it is.
Result<std::shared_ptr<NativePart>> wrapHeader(TableView* table, NativePart* lv) {
    auto part = std::make_shared<NativePart>();
    part->hWnd = reinterpret_cast<HWND>(SendMessageW(lv->Handle(), LVM_GETHEADER, 0, 0));
    if (!part->hWnd) return std::unexpected(Error(L"LVM_GETHEADER"));
    if (MaybeError err = initPart(table, part.get(), WC_HEADERW, 0, 0)) return std::unexpected(*err);
    return part;
}

// The shared tool tip's record for a header: text set directly, not asked for.
TTTOOLINFOW headerToolInfo(HWND hdr, const wchar_t* text) {
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = GetParent(hdr);
    ti.uId = reinterpret_cast<UINT_PTR>(hdr);
    ti.lpszText = const_cast<wchar_t*>(text);
    return ti;
}

bool shiftOrControlHeld() { return GetKeyState(VK_SHIFT) < 0 || GetKeyState(VK_CONTROL) < 0; }

}  // namespace

Result<std::shared_ptr<TableView>> NewTableViewWithCfg(Container* parent, const TableViewCreateOptions& options) {
    auto tv = std::make_shared<TableView>();
    if (MaybeError err = tv->init(parent, options)) return std::unexpected(*err);
    return tv;
}

MaybeError TableView::init(Container* parent, const TableViewCreateOptions& options) {
    customHeaderHeight = options.CustomHeaderHeight;
    customRowHeight = options.CustomRowHeight;
    if (MaybeError err = InitWidget(this, parent, tableViewWindowClass, WS_VISIBLE | WS_BORDER, WS_EX_CONTROLPARENT))
        return err;
    auto fail = [this](Error err) -> MaybeError {
        Dispose();
        return err;
    };
    DWORD style = listViewStyle | options.LVStyle;
    if (customRowHeight > 0) style |= LVS_OWNERDRAWFIXED;
    auto frozen = makeListView(this, true, style);
    if (!frozen) return fail(frozen.error());
    frozenLV = *frozen;
    hwndFrozenLV = frozenLV->Handle();
    auto frozenHeader = wrapHeader(this, frozenLV.get());
    if (!frozenHeader) return fail(frozenHeader.error());
    frozenHdr = *frozenHeader;
    hwndFrozenHdr = frozenHdr->Handle();
    auto normal = makeListView(this, false, style);
    if (!normal) return fail(normal.error());
    normalLV = *normal;
    hwndNormalLV = normalLV->Handle();
    auto normalHeader = wrapHeader(this, normalLV.get());
    if (!normalHeader) return fail(normalHeader.error());
    normalHdr = *normalHeader;
    hwndNormalHdr = normalHdr->Handle();

    const LRESULT exStyle = SendMessageW(hwndFrozenLV, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) | listViewExStyle;
    for (HWND lv : {hwndFrozenLV, hwndNormalLV}) {
        SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle);
        if (HRESULT hr = SetWindowTheme(lv, L"Explorer", nullptr); FAILED(hr))
            return fail(Error(L"SetWindowTheme: Error " + std::to_wstring(static_cast<long>(hr))));
        SendMessageW(lv, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    }
    for (HWND hdr : {hwndFrozenHdr, hwndNormalHdr}) {
        addToolToToolTip(hdr);
        if (HWND tt = sharedToolTip()) {
            TTTOOLINFOW ti = headerToolInfo(hdr, L"");
            SendMessageW(tt, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
        }
    }
    if (customHeaderHeight <= 0 && customRowHeight <= 0) SetFont(font);
    ApplySysColors();
    currentIndex = -1;

    MustRegisterProperty(L"ColumnsOrderable",
                         newBoolProperty(
                             [this] {
                                 return (SendMessageW(hwndNormalLV, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_HEADERDRAGDROP) != 0;
                             },
                             [this](bool on) -> MaybeError {
                                 for (HWND lv : {hwndFrozenLV, hwndNormalLV})
                                     SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_HEADERDRAGDROP, on ? LVS_EX_HEADERDRAGDROP : 0);
                                 return std::nullopt;
                             },
                             nullptr));
    MustRegisterProperty(L"ColumnsSizable",
                         newBoolProperty([this] { return (GetWindowLongPtrW(hwndNormalHdr, GWL_STYLE) & HDS_NOSIZING) == 0; },
                                         [this](bool on) -> MaybeError {
                                             for (HWND hdr : {hwndFrozenHdr, hwndNormalHdr}) {
                                                 LONG_PTR s = GetWindowLongPtrW(hdr, GWL_STYLE);
                                                 SetWindowLongPtrW(hdr, GWL_STYLE, on ? s & ~HDS_NOSIZING : s | HDS_NOSIZING);
                                             }
                                             return std::nullopt;
                                         },
                                         nullptr));
    MustRegisterProperty(L"CurrentIndex",
                         ::Property([this] { return PropertyValue(static_cast<std::int64_t>(currentIndex)); },
                                    [this](const PropertyValue& v) -> MaybeError {
                                        const auto* i = std::get_if<std::int64_t>(&v);
                                        if (!i) return Error(L"integer value required");
                                        return SetCurrentIndex(static_cast<int>(*i));
                                    },
                                    &CurrentIndexChanged()));
    // Without item identities the current item is the current row.
    MustRegisterProperty(L"CurrentItem", ::Property(
                                             [this] {
                                                 return currentIndex < 0 ? PropertyValue()
                                                                         : PropertyValue(static_cast<std::int64_t>(currentIndex));
                                             },
                                             nullptr, &CurrentIndexChanged()));
    MustRegisterProperty(L"HasCurrentItem", newReadOnlyBoolProperty([this] { return currentIndex >= 0; }, &CurrentIndexChanged()));
    MustRegisterProperty(L"ItemCount", ::Property([this] { return PropertyValue(static_cast<std::int64_t>(model ? model->RowCount() : 0)); },
                                                  nullptr, &ItemCountChanged()));
    MustRegisterProperty(L"SelectedCount",
                         ::Property([this] { return PropertyValue(static_cast<std::int64_t>(selectedIndexes.size())); }, nullptr,
                                    &SelectedIndexesChanged()));
    return std::nullopt;
}

NumberSeparators TableView::separators() const { return {decimalSepB(), groupSepB()}; }

void TableView::SetFont(std::shared_ptr<::Font> value) {
    WidgetBase::SetFont(std::move(value));
    for (HWND lv : {hwndFrozenLV, hwndNormalLV})
        if (lv) SendMessageW(lv, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), 1);
}

void TableView::ApplyDPI(int) {
    SetFont(font);
    for (auto& c : columns.items) logFailure(c->update(), L"updating a column at the new DPI");
    relayoutListViews();
}

void TableView::ApplySysColors() {
    std::ignore = Invalidate();  // A repaint: fails only for a window already gone.
    themeNormalBGColor = GetSysColor(COLOR_WINDOW);
    themeNormalTextColor = GetSysColor(COLOR_WINDOWTEXT);
    themeSelectedBGColor = themeSelectedNotFocusedBGColor = themeNormalBGColor;
    themeSelectedTextColor = themeNormalTextColor;
    alternatingRowBGColor = GetSysColor(COLOR_BTNFACE);
    alternatingRowTextColor = GetSysColor(COLOR_BTNTEXT);
    // Each colour is taken from the theme only where the theme supplies it.
    auto themeColor = [](HTHEME theme, int part, int state, int prop, COLORREF& out) {
        COLORREF c;
        if (SUCCEEDED(GetThemeColor(theme, part, state, prop, &c))) out = c;
    };
    if (HTHEME theme = OpenThemeData(hwndNormalLV, L"Listview")) {
        themeColor(theme, LVP_LISTITEM, LISS_NORMAL, TMT_FILLCOLOR, themeNormalBGColor);
        themeColor(theme, LVP_LISTITEM, LISS_NORMAL, TMT_TEXTCOLOR, themeNormalTextColor);
        themeColor(theme, LVP_LISTITEM, LISS_SELECTED, TMT_FILLCOLOR, themeSelectedBGColor);
        themeColor(theme, LVP_LISTITEM, LISS_SELECTED, TMT_TEXTCOLOR, themeSelectedTextColor);
        themeColor(theme, LVP_LISTITEM, LISS_SELECTEDNOTFOCUS, TMT_FILLCOLOR, themeSelectedNotFocusedBGColor);
        CloseThemeData(theme);
    } else {
        themeSelectedBGColor = GetSysColor(COLOR_HIGHLIGHT);
        themeSelectedTextColor = GetSysColor(COLOR_HIGHLIGHTTEXT);
        themeSelectedNotFocusedBGColor = GetSysColor(COLOR_BTNFACE);
    }
    if (HTHEME theme = OpenThemeData(hwndNormalLV, L"BUTTON")) {
        themeColor(theme, BP_PUSHBUTTON, PBS_NORMAL, TMT_FILLCOLOR, alternatingRowBGColor);
        themeColor(theme, BP_PUSHBUTTON, PBS_NORMAL, TMT_TEXTCOLOR, alternatingRowTextColor);
        CloseThemeData(theme);
    }
    for (HWND lv : {hwndNormalLV, hwndFrozenLV})
        if (lv) SendMessageW(lv, LVM_SETBKCOLOR, 0, themeNormalBGColor);
}

MaybeError TableView::SetModel(std::shared_ptr<TableModel> newModel) {
    SetSuspended(true);
    detachModel();
    providedModel = std::move(newModel);
    model = providedModel.get();
    itemChecker = dynamic_cast<ItemChecker*>(model);
    if (auto* events = dynamic_cast<TableModelBase*>(model)) {
        // The model may outlive the table: its handlers hold the table weakly.
        std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
        rowsResetHandle = events->RowsReset().Attach([weak] {
            auto self = weak.lock();
            if (!self || self->IsDisposed()) return;
            logFailure(self->setItemCount(), L"setting the row count after a reset");
            if (self->inSetCurrentIndex) self->resetWhileSettingCurrent = true;
            else logFailure(self->SetCurrentIndex(-1), L"clearing the current row after a reset");
            self->itemCountChangedPublisher.Publish();
        });
        rowChangedHandle = events->RowChanged().Attach([weak](std::int64_t row) {
            if (auto self = weak.lock(); self && !self->IsDisposed())
                logFailure(self->UpdateItem(static_cast<int>(row)), L"redrawing a changed row");
        });
        rowsChangedHandle = events->RowsChanged().Attach([weak](std::int64_t from, std::int64_t to) {
            auto self = weak.lock();
            if (!self || self->IsDisposed()) return;
            for (HWND lv : {self->hwndFrozenLV, self->hwndNormalLV})
                SendMessageW(lv, LVM_REDRAWITEMS, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
        });
        rowsInsertedHandle = events->RowsInserted().Attach([weak](std::int64_t from, std::int64_t to) {
            auto self = weak.lock();
            if (!self || self->IsDisposed()) return;
            logFailure(self->setItemCount(), L"setting the row count after an insert");
            if (self->currentIndex >= from)
                logFailure(self->SetCurrentIndex(self->currentIndex + static_cast<int>(to - from + 1)),
                           L"moving the current row after an insert");
            self->itemCountChangedPublisher.Publish();
        });
        rowsRemovedHandle = events->RowsRemoved().Attach([weak](std::int64_t from, std::int64_t to) {
            auto self = weak.lock();
            if (!self || self->IsDisposed()) return;
            logFailure(self->setItemCount(), L"setting the row count after a removal");
            const int cur = self->currentIndex;
            const int next = cur < from ? cur : cur <= to ? -1 : cur - static_cast<int>(to - from + 1);
            if (next != cur) logFailure(self->SetCurrentIndex(next), L"moving the current row after a removal");
            self->itemCountChangedPublisher.Publish();
        });
    }
    MaybeError err = SetCurrentIndex(-1);
    if (!err) err = setItemCount();
    itemCountChangedPublisher.Publish();
    SetSuspended(false);
    return err;
}

void TableView::detachModel() {
    auto* events = dynamic_cast<TableModelBase*>(model);
    if (events && rowsResetHandle >= 0) {
        events->RowsReset().Detach(rowsResetHandle);
        events->RowChanged().Detach(rowChangedHandle);
        events->RowsChanged().Detach(rowsChangedHandle);
        events->RowsInserted().Detach(rowsInsertedHandle);
        events->RowsRemoved().Detach(rowsRemovedHandle);
    }
    rowsResetHandle = rowChangedHandle = rowsChangedHandle = rowsInsertedHandle = rowsRemovedHandle = -1;
}

MaybeError TableView::setItemCount() {
    const WPARAM count = static_cast<WPARAM>(model ? model->RowCount() : 0);
    for (HWND lv : {hwndFrozenLV, hwndNormalLV})
        if (!SendMessageW(lv, LVM_SETITEMCOUNT, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL))
            return Error(L"SendMessage(LVM_SETITEMCOUNT)");
    return std::nullopt;
}

MaybeError TableView::UpdateItem(int row) {
    for (HWND lv : {hwndFrozenLV, hwndNormalLV})
        if (!SendMessageW(lv, LVM_UPDATE, static_cast<WPARAM>(row), 0)) return Error(L"LVM_UPDATE");
    return std::nullopt;
}

MaybeError TableView::InvalidateAll() {
    for (HWND lv : {hwndFrozenLV, hwndNormalLV}) InvalidateRect(lv, nullptr, TRUE);
    return Invalidate();
}

void TableView::EnsureItemVisible(int row) { SendMessageW(hwndNormalLV, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE); }

int TableView::RowsPerPage() const { return static_cast<int>(SendMessageW(hwndNormalLV, LVM_GETCOUNTPERPAGE, 0, 0)); }

int TableView::frozenWidthPixels() const {
    RECT r{};
    GetWindowRect(hwndFrozenLV, &r);
    return static_cast<int>(r.right - r.left);
}

int TableView::IndexAt(int x, int y) const {
    const int frozenWidth = frozenWidthPixels();
    const bool inFrozen = x < frozenWidth;
    LVHITTESTINFO hti{};
    hti.pt = {inFrozen ? x : x - frozenWidth, y};
    SendMessageW(inFrozen ? hwndFrozenLV : hwndNormalLV, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti));
    return hti.flags & LVHT_NOWHERE ? -1 : hti.iItem;
}

void TableView::SetCheckBoxes(bool on) {
    HWND owner = checkBoxListView();
    HWND other = otherListView(owner);
    const DWORD ex = static_cast<DWORD>(SendMessageW(owner, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    const DWORD want = on ? ex | LVS_EX_CHECKBOXES : ex & ~LVS_EX_CHECKBOXES;
    if (want != ex) SendMessageW(owner, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, want);
    const DWORD otherEx = static_cast<DWORD>(SendMessageW(other, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    if (otherEx & LVS_EX_CHECKBOXES) SendMessageW(other, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, otherEx & ~LVS_EX_CHECKBOXES);
    const UINT mask = static_cast<UINT>(SendMessageW(owner, LVM_GETCALLBACKMASK, 0, 0));
    const UINT wantMask = on ? mask | LVIS_STATEIMAGEMASK : mask & ~LVIS_STATEIMAGEMASK;
    // The operation has no result for its caller: a refusal is only recorded.
    if (!SendMessageW(owner, LVM_SETCALLBACKMASK, wantMask, 0))
        logFailure(L"showing the check boxes: SendMessage(LVM_SETCALLBACKMASK)", 0);
}

bool TableView::CheckBoxes() const {
    return (SendMessageW(checkBoxListView(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) != 0;
}

MaybeError TableView::SetMultiSelection(bool on) {
    for (HWND lv : {hwndFrozenLV, hwndNormalLV}) {
        SetLastError(0);
        const LONG_PTR style = GetWindowLongPtrW(lv, GWL_STYLE);
        if (style == 0 && GetLastError()) return lastError(L"GetWindowLong");
        SetWindowLongPtrW(lv, GWL_STYLE, on ? style & ~LVS_SINGLESEL : style | LVS_SINGLESEL);
    }
    return std::nullopt;
}

bool TableView::MultiSelection() const {
    SetLastError(0);
    const LONG_PTR style = GetWindowLongPtrW(hwndNormalLV, GWL_STYLE);
    if (style == 0 && GetLastError()) {
        logLastError(L"reading the list view's style: GetWindowLongPtr");
        return false;
    }
    return (style & LVS_SINGLESEL) == 0;
}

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
        logLastError(L"delaying the selection event: SetTimer");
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

LRESULT TableView::sendToColumnListView(bool frozen, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hWnd) return 0;
    refreshColumnState();
    return SendMessageW(frozen ? hwndFrozenLV : hwndNormalLV, msg, wParam, lParam);
}

void TableView::refreshColumnState() {
    const bool checkBoxes = CheckBoxes();
    bool anyFrozen = false;
    for (auto& c : columns.items) anyFrozen = anyFrozen || (c->visible && c->frozen);
    if (anyFrozen != hasFrozenColumn) {
        hasFrozenColumn = anyFrozen;
        // The frozen list view starts mirroring the normal one's item states.
        if (anyFrozen)
            logFailure(copySelection(readSelection(hwndNormalLV), hwndFrozenLV), L"copying the selection to the frozen columns");
    }
    SetCheckBoxes(checkBoxes);
}

void TableView::relayoutListViews() {
    if (!hWnd) return;
    int frozenWidth = 0;
    for (auto& c : columns.items)
        if (c->visible && c->frozen) frozenWidth += c->Width();
    frozenWidth = IntFrom96DPI(frozenWidth);
    const Rect client = ClientBoundsPixels();
    MoveWindow(hwndNormalLV, frozenWidth, 0, client.Width - frozenWidth, client.Height, TRUE);
    int frozenHeight = client.Height;
    if (GetWindowLongPtrW(hwndNormalLV, GWL_STYLE) & WS_HSCROLL)
        frozenHeight -= GetSystemMetricsForDpi(SM_CYHSCROLL, static_cast<UINT>(DPI()));
    MoveWindow(hwndFrozenLV, 0, 0, frozenWidth, frozenHeight, TRUE);
}

std::shared_ptr<LayoutItem> TableView::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    auto item = std::make_shared<greedyLayoutItem>();
    item->ctx = ctx;
    return item;
}

void TableView::attachToFormActivation() {
    if (formActivatingHandle >= 0) return;
    FormBase* f = Form();
    if (!f) return;
    activatingForm = f;
    std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
    formActivatingHandle = f->Activating().Attach([weak] {
        auto self = weak.lock();
        if (self && !self->IsDisposed() && GetFocus() == self->hwndNormalLV) ::SetFocus(self->hwndFrozenLV);
    });
}

void TableView::Dispose() {
    auto keep = shared_from_this();
    for (auto& c : columns.items) c->tv = nullptr;
    if (hWnd) {
        KillTimer(hWnd, currentIndexTimer);
        KillTimer(hWnd, selectedIndexesTimer);
    }
    for (HWND hdr : {hwndFrozenHdr, hwndNormalHdr})
        if (hdr) removeToolFromToolTip(hdr);
    if (activatingForm && formActivatingHandle >= 0) {
        // The form is alive while it holds this table; once it is disposing, its events are going too.
        if (!activatingForm->IsDisposed()) activatingForm->Activating().Detach(formActivatingHandle);
        formActivatingHandle = -1;
        activatingForm = nullptr;
    }
    // Destroying a list view takes its header with it.
    for (auto* part : {&frozenLV, &normalLV, &frozenHdr, &normalHdr}) {
        if (*part) {
            (*part)->partOf = nullptr;
            if (!(*part)->IsDisposed()) (*part)->Dispose();
            part->reset();
        }
    }
    hwndFrozenLV = hwndNormalLV = hwndFrozenHdr = hwndNormalHdr = nullptr;
    WidgetBase::Dispose();
}

void TableView::onGetDispInfo(HWND lv, NMLVDISPINFOW* di) {
    LVITEMW& item = di->item;
    // A model that shrank before telling the table is never asked past its end.
    if (!model || item.iItem < 0 || item.iItem >= model->RowCount()) return;
    const int col = columns.modelIndexOfListViewColumn(lv == hwndFrozenLV, item.iSubItem);
    if (col < 0) return;
    if (item.mask & LVIF_TEXT) copyCellText(columns.At(col)->cellText(model->Value(item.iItem, col)), item.pszText, item.cchTextMax);
    if (item.iSubItem == 0 && (item.stateMask & LVIS_STATEIMAGEMASK) && itemChecker) {
        item.state = (item.state & ~LVIS_STATEIMAGEMASK) | INDEXTOSTATEIMAGEMASK(itemChecker->Checked(item.iItem) ? 2 : 1);
    }
}

LRESULT TableView::onItemChanged(HWND lv, const NMLISTVIEW* nmlv) {
    if (clearingItemStates || (hwndItemChanged && hwndItemChanged != lv)) return 0;
    hwndItemChanged = lv;
    struct reset {
        HWND& h;
        ~reset() { h = nullptr; }
    } r{hwndItemChanged};
    std::vector<int> rows;
    bool rowsRead = false;
    if (hasFrozenColumn) {
        rows = readSelection(lv);
        rowsRead = true;
        logFailure(copySelection(rows, otherListView(lv)), L"copying the selection to the other list view");
    }
    if (nmlv->iItem == -1 && !publishNextSelClear) return 0;
    publishNextSelClear = false;
    const bool nowSelected = (nmlv->uNewState & LVIS_SELECTED) != 0;
    const bool wasSelected = (nmlv->uOldState & LVIS_SELECTED) != 0;
    if (itemIndexOfLastMouseButtonDown != -1 && nowSelected && !wasSelected && !shiftOrControlHeld()) {
        prevIndex = currentIndex;
        currentIndex = nmlv->iItem;
        if (itemStateChangedEventDelay > 0) {
            delayedCurrentIndexChangedCanceled = false;
            if (!SetTimer(hWnd, currentIndexTimer, static_cast<UINT>(itemStateChangedEventDelay), nullptr))
                logLastError(L"delaying the selection event: SetTimer");
        }
        logFailure(SetCurrentIndex(nmlv->iItem), L"making the clicked row current");
        rowsRead = false;  // SetCurrentIndex changed the selection
    }
    if (nowSelected != wasSelected && !inSetSelectedIndexes && MultiSelection()) {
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
        const bool selected = (SendMessageW(lv, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) != 0;
        itemBGColor = selected ? themeSelectedBGColor : themeNormalBGColor;
        itemTextColor = selected ? themeSelectedTextColor : themeNormalTextColor;
        // Without styling or alternating rows an unselected row is drawn in
        // the list view's own colours: its sub-items need no notifications.
        if (!selected) return CDRF_DODEFAULT;
        if (itemBGColor != themeNormalBGColor) {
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
            SendMessageW(otherListView(lv), LVM_SCROLL, 0, static_cast<LPARAM>(dy * (r.bottom - r.top)));
            scrolling = false;
        }
        return 0;
    case LVN_GETDISPINFOW:
        onGetDispInfo(lv, reinterpret_cast<NMLVDISPINFOW*>(hdr));
        return 0;
    case LVN_ODSTATECHANGED: {
        if (hwndItemChanged && hwndItemChanged != lv) return 0;
        hwndItemChanged = lv;
        std::vector<int> rows = readSelection(lv);
        if (hasFrozenColumn)
            logFailure(copySelection(rows, otherListView(lv)), L"copying the selection to the other list view");
        if (lv == hwndNormalLV) updateSelectedIndexes(std::move(rows));
        else updateSelectedIndexes();
        hwndItemChanged = nullptr;
        return 0;
    }
    case LVN_ITEMACTIVATE: {
        if (itemStateChangedEventDelay > 0) delayedCurrentIndexChangedCanceled = true;
        const int row = reinterpret_cast<NMITEMACTIVATE*>(hdr)->iItem;
        if (row != currentIndex) {
            logFailure(SetCurrentIndex(row), L"making the row current");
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

void TableView::publishFocusChange(UINT msg, HWND other) {
    // Focus moving among the table's own windows leaves the table focused.
    const bool now = msg == WM_SETFOCUS || other == hwndNormalLV || other == hwndFrozenLV || other == hWnd;
    if (now == focused) return;
    focused = now;
    focusedChangedPublisher.Publish();
}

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
    setTip(r.right - r.left - margin < titleWidth ? title : L"");
}

bool TableView::partWndProc(WindowBase* part, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) {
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
        if (wParam == VK_RETURN) return DLGC_WANTALLKEYS;
        break;
    case WM_KEYDOWN:
        if (wParam == VK_SPACE && currentIndex >= 0 && checkBoxesUsable())
            logFailure(toggleItemChecked(currentIndex), L"toggling the row's check box");
        if ((lParam & (3LL << 30)) == 0) keyDownPublisher.Publish(static_cast<Key>(wParam));
        if (wParam != VK_SHIFT && wParam != VK_CONTROL && wParam != VK_MENU) keyPressPublisher.Publish(static_cast<Key>(wParam));
        if (!hWnd) return 0;  // a handler disposed the table
        // Ctrl+A selects every row, once: the list view does not see the key.
        if (wParam == 'A' && GetKeyState(VK_CONTROL) < 0 && GetKeyState(VK_MENU) >= 0 && MultiSelection()) {
            logFailure(SetSelectedIndexes({-1}), L"selecting all rows");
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
        if (!isFrozen && press) ::SetFocus(hwndFrozenLV);
        LVHITTESTINFO hti{};
        hti.pt = {GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        SendMessageW(hwnd, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti));
        itemIndexOfLastMouseButtonDown = hti.flags & LVHT_NOWHERE ? -1 : hti.iItem;
        if (hti.flags & LVHT_NOWHERE) {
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
        if (press && (hti.flags & LVHT_ONITEM) == LVHT_ONITEMSTATEICON && hti.iItem >= 0 && checkBoxesUsable())
            logFailure(toggleItemChecked(hti.iItem), L"toggling the row's check box");
        if (!press && itemStateChangedEventDelay > 0 && currentIndex != prevIndex) {
            prevIndex = currentIndex;
            currentIndexChangedPublisher.Publish();
            currentItemChangedPublisher.Publish();
        }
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
        if (!isFrozen) SendMessageW(hwndFrozenLV, WM_KILLFOCUS, wParam, 0);
        break;
    case WM_NCCALCSIZE:
        if (isFrozen) {
            const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
            if (style & (WS_HSCROLL | WS_VSCROLL)) SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~(WS_HSCROLL | WS_VSCROLL));
        }
        break;
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->code == HDN_ITEMCHANGEDW) {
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
    if (!isFrozen && scrollbarOrientation != 3 && hWnd && IsWindow(hwnd)) {
        const LONG_PTR style = GetWindowLongPtrW(hwnd, GWL_STYLE);
        LONG_PTR strip = 0;
        if (!(scrollbarOrientation & 1)) strip |= WS_HSCROLL;
        if (!(scrollbarOrientation & 2)) strip |= WS_VSCROLL;
        if (style & strip) SetWindowLongPtrW(hwnd, GWL_STYLE, style & ~strip);
    }
    return result;
}

LRESULT TableView::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETFOCUS:
        ::SetFocus(hwndFrozenLV);
        return 0;
    case WM_KILLFOCUS:
        // The outer window holds the focus only on its way into a list view,
        // whose messages tell the table's focus changes.
        return 0;
    case WM_NOTIFY: {
        auto* hdr = reinterpret_cast<NMHDR*>(lParam);
        if (hdr->hwndFrom == hwndNormalLV || hdr->hwndFrom == hwndFrozenLV) {
            bool handled = false;
            const LRESULT r = onNotify(hdr->hwndFrom, hdr, handled);
            if (handled) return r;
        }
        break;
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        if (wp->flags & SWP_NOSIZE) break;
        attachToFormActivation();
        relayoutListViews();
        const Rect client = ClientBoundsPixels();
        const UINT dpi = static_cast<UINT>(DPI());
        const int vs = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi) + 1;
        const int hs = GetSystemMetricsForDpi(SM_CYHSCROLL, dpi) + 1;
        RECT right{client.Width - vs, 0, client.Width, client.Height};
        RECT bottom{0, client.Height - hs, client.Width, client.Height};
        InvalidateRect(hwnd, &right, TRUE);
        InvalidateRect(hwnd, &bottom, TRUE);
        for (HWND lv : {hwndFrozenLV, hwndNormalLV}) {
            const LRESULT top = SendMessageW(lv, LVM_GETTOPINDEX, 0, 0);
            const LRESULT perPage = SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0);
            SendMessageW(lv, LVM_REDRAWITEMS, static_cast<WPARAM>(top), top + perPage + 1);
        }
        break;
    }
    case WM_THEMECHANGED:
    case WM_SYSCOLORCHANGE:
        ApplySysColors();
        break;
    case WM_MEASUREITEM:
        if (customRowHeight > 0) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(lParam)->itemHeight = static_cast<UINT>(customRowHeight);
            for (HWND lv : {hwndFrozenLV, hwndNormalLV})
                SetWindowLongPtrW(lv, GWL_STYLE, GetWindowLongPtrW(lv, GWL_STYLE) & ~LVS_OWNERDRAWFIXED);
            return TRUE;
        }
        break;
    case WM_TIMER:
        if (wParam == currentIndexTimer || wParam == selectedIndexesTimer) {
            if (!KillTimer(hwnd, wParam)) logLastError(L"ending the event delay: KillTimer");
            if (wParam == currentIndexTimer) {
                if (!delayedCurrentIndexChangedCanceled) {
                    currentIndexChangedPublisher.Publish();
                    currentItemChangedPublisher.Publish();
                }
            } else {
                selectedIndexesChangedPublisher.Publish();
            }
            return 0;
        }
        break;
    default:
        break;
    }
    return WidgetBase::WndProc(hwnd, msg, wParam, lParam);
}
