// The table view's creation, colours, model attachment, public interface, layout and outer window.

#include "toolkit/widgets/tableview.h"

#include <uxtheme.h>
#include <vssym32.h>

#include "base/trace.h"
#include "toolkit/core/form.h"
#include "toolkit/widgets/tableview_internal.h"

namespace {

// LVS_OWNERDATA makes both list views virtual: they hold a row count but no row data, so changes
// in the model reach them through setItemCount or a request to redraw.
constexpr DWORD listViewStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_TABSTOP | LVS_OWNERDATA | LVS_REPORT;
// LVS_EX_HEADERDRAGDROP is part of the starting set, so ColumnsOrderable reads true until it is
// switched off.
constexpr DWORD listViewExStyle =
    LVS_EX_DOUBLEBUFFER | LVS_EX_LABELTIP | LVS_EX_FULLROWSELECT | LVS_EX_HEADERDRAGDROP | LVS_EX_SUBITEMIMAGES;

Result<std::shared_ptr<NativePart>> makeListView(TableView* table, bool frozen, DWORD style) {
    auto part = NewNativePart(table, WC_LISTVIEWW, style, {}, frozen ? 1 : 2);
    // The part's own error is kept as the cause, and the message tells which of the two list views
    // could not be made.
    if (!part)
        return std::unexpected(Error(frozen ? L"creating frozen lv failed" : L"creating normal lv failed",
                                     std::make_shared<Error>(part.error())));
    return part;
}

// The list view's own header, made a part of the table as it is.
Result<std::shared_ptr<NativePart>> wrapHeader(TableView* table, NativePart* lv) {
    auto part = std::make_shared<NativePart>();
    // The list view has already created this window, so the part only takes over the handle and
    // goes through initPart instead of NewNativePart.
    part->hWnd = reinterpret_cast<HWND>(SendMessageW(lv->Handle(), LVM_GETHEADER, 0, 0));
    if (!part->hWnd) return std::unexpected(Error(L"LVM_GETHEADER"));
    if (MaybeError err = initPart(table, part.get(), WC_HEADERW, 0, 0)) return std::unexpected(*err);
    return part;
}

}  // namespace

Result<std::shared_ptr<TableView>> NewTableViewWithCfg(Container* parent, const TableViewCreateOptions& options) {
    // The object must be owned by a shared_ptr before init runs: a failing init calls Dispose,
    // whose shared_from_this would throw on an unowned object.
    auto tv = std::make_shared<TableView>();
    if (MaybeError err = tv->init(parent, options)) return std::unexpected(*err);
    return tv;
}

MaybeError TableView::init(Container* parent, const TableViewCreateOptions& options) {
    // Both heights are stored before any window exists, because a list view asks its parent for
    // the row height by WM_MEASUREITEM and WndProc answers from customRowHeight.
    customHeaderHeight = options.CustomHeaderHeight;
    customRowHeight = options.CustomRowHeight;
    if (MaybeError err = InitWidget(this, parent, tableViewWindowClass, WS_VISIBLE | WS_BORDER, WS_EX_CONTROLPARENT))
        return err;
    // From here on the outer window exists, so a failure has to go through Dispose, which copes
    // with parts and handles that are still null.
    auto fail = [this](Error err) -> MaybeError {
        Dispose();
        return err;
    };
    DWORD style = listViewStyle | options.LVStyle;
    // The owner-draw style is there only to make the list view send WM_MEASUREITEM; the handler in
    // WndProc sets the height and then takes the style off again.
    if (customRowHeight > 0) style |= LVS_OWNERDRAWFIXED;
    auto frozen = makeListView(this, true, style);
    if (!frozen) return fail(frozen.error());
    frozenLV = *frozen;
    // The plain handles duplicate the parts' own and are what the rest of the class sends messages
    // to; Dispose sets them to null together with the parts.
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

    // The styles are read from the frozen list view and applied to both, so the two start out
    // alike. The mask of 0 in the set message means that the whole style value is replaced.
    const LRESULT exStyle = SendMessageW(hwndFrozenLV, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) | listViewExStyle;
    for (HWND lv : {hwndFrozenLV, hwndNormalLV}) {
        SendMessageW(lv, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, exStyle);
        if (HRESULT hr = SetWindowTheme(lv, L"Explorer", nullptr); FAILED(hr))
            return fail(Error(L"SetWindowTheme: Error " + std::to_wstring(static_cast<long>(hr))));
        // This hides the focus rectangles in both list views.
        SendMessageW(lv, WM_CHANGEUISTATE, MAKEWPARAM(UIS_SET, UISF_HIDEFOCUS), 0);
    }
    for (HWND hdr : {hwndFrozenHdr, hwndNormalHdr}) {
        addToolToToolTip(hdr);
        // The headers start with an empty tip text. Without a shared tooltip window there is
        // nothing to update, and that is not an error.
        if (HWND tt = sharedToolTip()) {
            TTTOOLINFOW ti = headerToolInfo(hdr, L"");
            SendMessageW(tt, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
        }
    }
    // The initial font is sent only when neither a header nor a row height was given.
    if (customHeaderHeight <= 0 && customRowHeight <= 0) SetFont(font);
    ApplySysColors();
    // A negative index means that there is no current row; the CurrentItem and HasCurrentItem
    // properties below test for that.
    currentIndex = -1;

    MustRegisterProperty(L"ColumnsOrderable",
                         newBoolProperty(
                             [this] {
                                 // The setter writes both list views alike, so reading the normal
                                 // one answers for both.
                                 return (SendMessageW(hwndNormalLV, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_HEADERDRAGDROP) != 0;
                             },
                             [this](bool on) -> MaybeError {
                                 // Here the mask names the one style to change, so check boxes and
                                 // the other extended styles stay as they are.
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
                                                 // The style bit is the reverse of the property:
                                                 // switching the property on clears HDS_NOSIZING.
                                                 SetWindowLongPtrW(hdr, GWL_STYLE, on ? s & ~HDS_NOSIZING : s | HDS_NOSIZING);
                                             }
                                             return std::nullopt;
                                         },
                                         nullptr));
    MustRegisterProperty(L"CurrentIndex",
                         ::Property([this] { return PropertyValue(static_cast<std::int64_t>(currentIndex)); },
                                    [this](const PropertyValue& v) -> MaybeError {
                                        // Only a 64-bit integer is accepted; a value of another
                                        // type, an empty one included, is refused before
                                        // SetCurrentIndex is reached.
                                        const auto* i = std::get_if<std::int64_t>(&v);
                                        if (!i) return Error(L"integer value required");
                                        return SetCurrentIndex(static_cast<int>(*i));
                                    },
                                    &CurrentIndexChanged()));
    // Without item identities the current item is the current row.
    MustRegisterProperty(L"CurrentItem", ::Property(
                                             [this] {
                                                 // With no current row the property is an empty value
                                                 // rather than -1.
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
    // The base call goes first because hFont is read right after it. The handles are checked since
    // they are null before init has made the list views and after Dispose.
    WidgetBase::SetFont(std::move(value));
    for (HWND lv : {hwndFrozenLV, hwndNormalLV})
        if (lv) SendMessageW(lv, WM_SETFONT, reinterpret_cast<WPARAM>(hFont), 1);
}

void TableView::ApplyDPI(int) {
    // The same font is set again for the new DPI, then the columns are fitted, and the layout
    // comes last because it adds up the column widths. A column that fails is logged and does not
    // stop the rest.
    SetFont(font);
    for (auto& c : columns.items) logFailure(c->update(), L"fitting a column to the new DPI");
    relayoutListViews();
}

void TableView::ApplySysColors() {
    Invalidate();
    // The system colours are the fallback: each one stays in force unless the theme lookups below
    // succeed in replacing it.
    themeNormalBGColor = GetSysColor(COLOR_WINDOW);
    themeNormalTextColor = GetSysColor(COLOR_WINDOWTEXT);
    // The selected colours start equal to the normal ones, so a theme that opens but supplies no
    // selected colour leaves selected rows looking like the others. The highlight colours are used
    // only when no list view theme opens at all.
    themeSelectedBGColor = themeSelectedNotFocusedBGColor = themeNormalBGColor;
    themeSelectedTextColor = themeNormalTextColor;
    alternatingRowBGColor = GetSysColor(COLOR_BTNFACE);
    alternatingRowTextColor = GetSysColor(COLOR_BTNTEXT);
    // Each colour is taken from the theme only where the theme supplies it.
    auto themeColor = [](HTHEME theme, int part, int state, int prop, COLORREF& out) {
        // A failed lookup leaves the output as it was, which is how the fallback colour survives.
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
    // Alternating rows borrow the colours of a push button in its normal state, where the theme
    // has them.
    if (HTHEME theme = OpenThemeData(hwndNormalLV, L"BUTTON")) {
        themeColor(theme, BP_PUSHBUTTON, PBS_NORMAL, TMT_FILLCOLOR, alternatingRowBGColor);
        themeColor(theme, BP_PUSHBUTTON, PBS_NORMAL, TMT_TEXTCOLOR, alternatingRowTextColor);
        CloseThemeData(theme);
    }
    for (HWND lv : {hwndNormalLV, hwndFrozenLV})
        if (lv) SendMessageW(lv, LVM_SETBKCOLOR, 0, themeNormalBGColor);
}

MaybeError TableView::SetModel(std::shared_ptr<TableModel> newModel) {
    // The table stays suspended through the whole exchange and is released on the single way out,
    // also when an error is returned.
    SetSuspended(true);
    // Detaching must come before the new model is stored: it works through the model pointer, and
    // replacing providedModel may free the old model.
    detachModel();
    providedModel = std::move(newModel);
    model = providedModel.get();
    // The cast gives null for a null model and for one that does not implement ItemChecker.
    itemChecker = dynamic_cast<ItemChecker*>(model);
    // Only models derived from TableModelBase raise events. For others the handles stay at -1, and
    // changes have to be announced through calls such as UpdateItem.
    if (auto* events = dynamic_cast<TableModelBase*>(model)) {
        // The model may outlive the table: its handlers hold the table weakly.
        std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
        rowsResetHandle = events->RowsReset().Attach([weak] {
            auto self = weak.lock();
            if (!self || self->IsDisposed()) return;
            logFailure(self->setItemCount(), L"counting the rows after a reset");
            // The count is set without redrawing the rows in view, and after a
            // reset any of them may hold another item: all are drawn anew.
            for (HWND lv : {self->hwndFrozenLV, self->hwndNormalLV}) InvalidateRect(lv, nullptr, TRUE);
            // A reset raised while SetCurrentIndex is running only sets a flag, so that the call
            // is not entered a second time from within itself.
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
            // Both ends of the range are inclusive, here and in the insertion and removal events
            // below.
            for (HWND lv : {self->hwndFrozenLV, self->hwndNormalLV})
                SendMessageW(lv, LVM_REDRAWITEMS, static_cast<WPARAM>(from), static_cast<LPARAM>(to));
        });
        rowsInsertedHandle = events->RowsInserted().Attach([weak](std::int64_t from, std::int64_t to) {
            auto self = weak.lock();
            if (!self || self->IsDisposed()) return;
            // The count is raised first, so that the shifted index already lies within the rows
            // the list views know.
            logFailure(self->setItemCount(), L"counting the rows after an insertion");
            // The current row keeps pointing at the same item: with row 5 current and rows 2 to 4
            // inserted, it becomes 5 + (4 - 2 + 1) = 8. Rows inserted after it change nothing.
            if (self->currentIndex >= from)
                logFailure(self->SetCurrentIndex(self->currentIndex + static_cast<int>(to - from + 1)),
                           L"moving the current row below the inserted ones");
            self->itemCountChangedPublisher.Publish();
        });
        rowsRemovedHandle = events->RowsRemoved().Attach([weak](std::int64_t from, std::int64_t to) {
            auto self = weak.lock();
            if (!self || self->IsDisposed()) return;
            logFailure(self->setItemCount(), L"counting the rows after a removal");
            const int cur = self->currentIndex;
            // With rows 2 to 4 removed, a current row of 1 stays, 3 was removed itself and gives
            // -1, and 7 becomes 7 - 3 = 4. Having no current row (-1) counts as lying before the
            // range and also stays.
            const int next = cur < from ? cur : cur <= to ? -1 : cur - static_cast<int>(to - from + 1);
            if (next != cur) logFailure(self->SetCurrentIndex(next), L"moving the current row past the removed ones");
            self->itemCountChangedPublisher.Publish();
        });
    }
    // The current row is cleared while the list views still have the old count. If that fails the
    // new count is not set, but the event is still published and the first error is returned.
    MaybeError err = SetCurrentIndex(-1);
    if (!err) err = setItemCount();
    itemCountChangedPublisher.Publish();
    SetSuspended(false);
    return err;
}

void TableView::detachModel() {
    auto* events = dynamic_cast<TableModelBase*>(model);
    // The five handles are set and cleared together, so testing one stands for all. Resetting them
    // to -1 makes a second call harmless.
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
    // No model counts as zero rows, which empties both list views.
    const WPARAM count = static_cast<WPARAM>(model ? model->RowCount() : 0);
    // The flags keep the list views from repainting and from scrolling, so a caller that has
    // changed rows in view must invalidate them itself, as the reset handler does. An error on the
    // frozen list view leaves the normal one with its old count.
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

void TableView::InvalidateAll() {
    for (HWND lv : {hwndFrozenLV, hwndNormalLV}) InvalidateRect(lv, nullptr, TRUE);
    Invalidate();
}

// FALSE asks for the whole row: one that is only partly visible is scrolled fully into view.
void TableView::EnsureItemVisible(int row) { SendMessageW(hwndNormalLV, LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE); }

int TableView::RowsPerPage() const { return static_cast<int>(SendMessageW(hwndNormalLV, LVM_GETCOUNTPERPAGE, 0, 0)); }

// The width is measured from the window itself, so it is what the last relayout applied, in
// pixels.
int TableView::frozenWidthPixels() const {
    RECT r{};
    GetWindowRect(hwndFrozenLV, &r);
    return static_cast<int>(r.right - r.left);
}

// The point is in pixels of the outer window. With a frozen part 120 wide, x = 150 is tested in
// the normal list view at 30, while x = 50 is tested unchanged in the frozen one. y needs no
// shift, as both start at the top.
int TableView::IndexAt(int x, int y) const {
    const int frozenWidth = frozenWidthPixels();
    const bool inFrozen = x < frozenWidth;
    LVHITTESTINFO hti{};
    hti.pt = {inFrozen ? x : x - frozenWidth, y};
    SendMessageW(inFrozen ? hwndFrozenLV : hwndNormalLV, LVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hti));
    return hti.flags & LVHT_NOWHERE ? -1 : hti.iItem;
}

void TableView::SetCheckBoxes(bool on) {
    // Only one list view shows the check boxes. Which one can change with the columns, so the
    // other is always cleared of them, whatever the new setting.
    HWND owner = checkBoxListView();
    HWND other = otherListView(owner);
    const DWORD ex = static_cast<DWORD>(SendMessageW(owner, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    const DWORD want = on ? ex | LVS_EX_CHECKBOXES : ex & ~LVS_EX_CHECKBOXES;
    if (want != ex) SendMessageW(owner, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, want);
    const DWORD otherEx = static_cast<DWORD>(SendMessageW(other, LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0));
    if (otherEx & LVS_EX_CHECKBOXES) SendMessageW(other, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, otherEx & ~LVS_EX_CHECKBOXES);
    // With the state image in the callback mask the list view asks the table for each row's check
    // state instead of storing it. Other bits of the mask are kept.
    const UINT mask = static_cast<UINT>(SendMessageW(owner, LVM_GETCALLBACKMASK, 0, 0));
    const UINT wantMask = on ? mask | LVIS_STATEIMAGEMASK : mask & ~LVIS_STATEIMAGEMASK;
    if (!SendMessageW(owner, LVM_SETCALLBACKMASK, wantMask, 0))
        logFailure(L"showing the check boxes: SendMessage(LVM_SETCALLBACKMASK)", 0);
}

bool TableView::CheckBoxes() const {
    return (SendMessageW(checkBoxListView(), LVM_GETEXTENDEDLISTVIEWSTYLE, 0, 0) & LVS_EX_CHECKBOXES) != 0;
}

MaybeError TableView::SetMultiSelection(bool on) {
    for (HWND lv : {hwndFrozenLV, hwndNormalLV}) {
        // Zero is also a possible style value, and a successful call does not reset the last
        // error, so it is cleared beforehand to tell failure from a real zero.
        SetLastError(0);
        const LONG_PTR style = GetWindowLongPtrW(lv, GWL_STYLE);
        if (style == 0 && GetLastError()) return lastError(L"GetWindowLong");
        // LVS_SINGLESEL is the reverse of the setting, so switching multiple selection on clears
        // it.
        SetWindowLongPtrW(lv, GWL_STYLE, on ? style & ~LVS_SINGLESEL : style | LVS_SINGLESEL);
    }
    return std::nullopt;
}

bool TableView::MultiSelection() const {
    SetLastError(0);
    const LONG_PTR style = GetWindowLongPtrW(hwndNormalLV, GWL_STYLE);
    // There is no way to return an error here, so a failed read is logged and reported as single
    // selection.
    if (style == 0 && GetLastError()) {
        logLastError(L"reading the selection mode: GetWindowLong");
        return false;
    }
    return (style & LVS_SINGLESEL) == 0;
}

LRESULT TableView::sendToColumnListView(bool frozen, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!hWnd) return 0;
    // The column state is brought up to date first, so that the message meets list views whose
    // check boxes and mirrored selection fit the present columns.
    refreshColumnState();
    return SendMessageW(frozen ? hwndFrozenLV : hwndNormalLV, msg, wParam, lParam);
}

void TableView::refreshColumnState() {
    // The setting is read before hasFrozenColumn may change and written back at the end, so that
    // SetCheckBoxes can move the boxes to the list view that owns them by then.
    const bool checkBoxes = CheckBoxes();
    bool anyFrozen = false;
    // A frozen column that is hidden does not count, just as it adds no width in
    // relayoutListViews.
    for (auto& c : columns.items) anyFrozen = anyFrozen || (c->visible && c->frozen);
    if (anyFrozen != hasFrozenColumn) {
        hasFrozenColumn = anyFrozen;
        // The frozen list view starts mirroring the normal one's item states.
        if (anyFrozen)
            logFailure(copySelection(readSelection(hwndNormalLV), hwndFrozenLV), L"mirroring the selection in the frozen columns");
    }
    SetCheckBoxes(checkBoxes);
}

void TableView::relayoutListViews() {
    if (!hWnd) return;
    int frozenWidth = 0;
    for (auto& c : columns.items)
        if (c->visible && c->frozen) frozenWidth += c->Width();
    // The widths are summed in 96 DPI units and converted once, so rounding happens on the total:
    // 100 and 50 make 150, which is 225 pixels at 144 DPI.
    frozenWidth = IntFrom96DPI(frozenWidth);
    const Rect client = ClientBoundsPixels();
    // The normal list view is moved first because its new width decides whether it has a
    // horizontal scroll bar, which is tested next.
    MoveWindow(hwndNormalLV, frozenWidth, 0, client.Width - frozenWidth, client.Height, TRUE);
    int frozenHeight = client.Height;
    // The frozen list view is shortened by the height of that scroll bar, so that both have the
    // same height left for rows.
    if (GetWindowLongPtrW(hwndNormalLV, GWL_STYLE) & WS_HSCROLL)
        frozenHeight -= GetSystemMetricsForDpi(SM_CYHSCROLL, static_cast<UINT>(DPI()));
    MoveWindow(hwndFrozenLV, 0, 0, frozenWidth, frozenHeight, TRUE);
}

std::shared_ptr<LayoutItem> TableView::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    auto item = std::make_shared<GreedyLayoutItem>();
    item->ctx = ctx;
    return item;
}

void TableView::attachToFormActivation() {
    // WndProc calls this on every change of size, so it attaches once and returns quietly while
    // the table has no form yet.
    if (formActivatingHandle >= 0) return;
    FormBase* f = Form();
    if (!f) return;
    activatingForm = f;
    std::weak_ptr<TableView> weak = std::static_pointer_cast<TableView>(shared_from_this());
    formActivatingHandle = f->Activating().Attach([weak] {
        auto self = weak.lock();
        // When the form is activated with the focus in the normal list view, the focus goes to the
        // frozen one, where WM_SETFOCUS on the outer window sends it too.
        if (self && !self->IsDisposed() && GetFocus() == self->hwndNormalLV) ::SetFocus(self->hwndFrozenLV);
    });
}

void TableView::Dispose() {
    // This reference keeps the table alive until the function ends, even if the steps below
    // release its last owner.
    auto keep = shared_from_this();
    // Columns may be held elsewhere and outlive the table, so their pointer back to it is cleared.
    for (auto& c : columns.items) c->tv = nullptr;
    if (hWnd) {
        // The timers belong to the outer window and have to be stopped while its handle is still
        // valid.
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
            // The headers come after the list views in this order, so their windows may be gone
            // already; a part that is disposed is only released.
            if (!(*part)->IsDisposed()) (*part)->Dispose();
            part->reset();
        }
    }
    // With null handles, SetFont and ApplySysColors skip the list views if they are still called.
    // The base class is disposed last, after everything that needs the outer window.
    hwndFrozenLV = hwndNormalLV = hwndFrozenHdr = hwndNormalHdr = nullptr;
    WidgetBase::Dispose();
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
        // Notifications from other windows, and those onNotify leaves unhandled, go on to the base
        // class.
        if (hdr->hwndFrom == hwndNormalLV || hdr->hwndFrom == hwndFrozenLV) {
            bool handled = false;
            const LRESULT r = onNotify(hdr->hwndFrom, hdr, handled);
            if (handled) return r;
        }
        break;
    }
    case WM_WINDOWPOSCHANGED: {
        const auto* wp = reinterpret_cast<const WINDOWPOS*>(lParam);
        // A pure move changes nothing inside the table, so only changes of size go further.
        if (wp->flags & SWP_NOSIZE) break;
        attachToFormActivation();
        relayoutListViews();
        const Rect client = ClientBoundsPixels();
        const UINT dpi = static_cast<UINT>(DPI());
        const int vs = GetSystemMetricsForDpi(SM_CXVSCROLL, dpi) + 1;
        const int hs = GetSystemMetricsForDpi(SM_CYHSCROLL, dpi) + 1;
        // The strips at the right and bottom edges, as wide as a scroll bar plus one pixel, are
        // repainted because scroll bars may have appeared or gone there.
        RECT right{client.Width - vs, 0, client.Width, client.Height};
        RECT bottom{0, client.Height - hs, client.Width, client.Height};
        InvalidateRect(hwnd, &right, TRUE);
        InvalidateRect(hwnd, &bottom, TRUE);
        for (HWND lv : {hwndFrozenLV, hwndNormalLV}) {
            const LRESULT top = SendMessageW(lv, LVM_GETTOPINDEX, 0, 0);
            const LRESULT perPage = SendMessageW(lv, LVM_GETCOUNTPERPAGE, 0, 0);
            // The count per page covers only fully visible rows, so the range reaches past it to
            // include a partly visible one: from row 10 with 20 per page, rows 10 to 31 are
            // redrawn.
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
            // Once the height is given the style has done its work; left on, it would make the
            // list views expect the table to draw each row itself.
            for (HWND lv : {hwndFrozenLV, hwndNormalLV})
                SetWindowLongPtrW(lv, GWL_STYLE, GetWindowLongPtrW(lv, GWL_STYLE) & ~LVS_OWNERDRAWFIXED);
            return TRUE;
        }
        break;
    case WM_TIMER:
        if (wParam == currentIndexTimer || wParam == selectedIndexesTimer) {
            // A window timer repeats until it is killed, so it is ended at its first tick to
            // publish the delayed event once.
            if (!KillTimer(hwnd, wParam)) logLastError(L"ending a delayed selection event: KillTimer");
            if (wParam == currentIndexTimer) {
                // Cancelling holds back only the two current row events; the timer has been ended
                // either way.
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
