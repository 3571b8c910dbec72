/*
 * Keeps each column's settings in step with the list-view column that shows it. The title, width
 * and alignment setters store a value and push it through update(), while showing, hiding and
 * freezing create or delete the list-view column. Positions are not stored: they are counted from
 * the list's order and the visible and frozen flags, so these must be right before a message is
 * sent. The column list sets and clears tv, which decides whether a setter reaches a list view or
 * only stores its value for a later insertion.
 */
#include "toolkit/widgets/tableviewcolumn.h"

#include <commctrl.h>

#include "toolkit/widgets/celltext.h"
#include "toolkit/widgets/tableview.h"

std::shared_ptr<TableViewColumn> NewTableViewColumn() { return std::make_shared<TableViewColumn>(); }

// The field is written before apply runs because apply takes no argument and reads the column's
// members. An equal value returns early and sends nothing. On failure only the member is put back;
// apply is not run again.
template <typename T>
MaybeError TableViewColumn::change(T TableViewColumn::*field, T value, MaybeError (TableViewColumn::*apply)()) {
    if (this->*field == value) return std::nullopt;
    T old = std::move(this->*field);
    this->*field = std::move(value);
    if (MaybeError err = (this->*apply)()) {
        this->*field = std::move(old);
        return err;
    }
    return std::nullopt;
}

MaybeError TableViewColumn::SetTitle(const std::wstring& value) {
    return change(&TableViewColumn::title, value, &TableViewColumn::update);
}

MaybeError TableViewColumn::SetTitleOverride(const std::wstring& value) {
    return change(&TableViewColumn::titleOverride, value, &TableViewColumn::update);
}

std::wstring TableViewColumn::TitleEffective() const {
    // The order is the priority. With no override and no title, a data member "Size" gives "Size"
    // even when the name is set.
    for (const std::wstring* s : {&titleOverride, &title, &dataMember, &name})
        if (!s->empty()) return *s;
    return L"";
}

int TableViewColumn::Width() const {
    // Without a table, or while hidden, there is no list-view column to ask, so the stored width
    // answers.
    if (!tv || !visible) return width;
    const LRESULT px = tv->sendToColumnListView(frozen, LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(indexInListView()), 0);
    // The list view counts in pixels, the column in 96 DPI units: 150 pixels at 144 DPI come back
    // as 100.
    return ::IntTo96DPI(static_cast<int>(px), tv->DPI());
}

MaybeError TableViewColumn::SetWidth(int value) { return change(&TableViewColumn::width, value, &TableViewColumn::update); }

MaybeError TableViewColumn::SetAlignment(Alignment1D value) {
    // AlignDefault is never stored by this setter, so a new column set to 0 changes from 0 to 1
    // and is updated once.
    return change(&TableViewColumn::alignment, value == AlignDefault ? AlignNear : value, &TableViewColumn::update);
}

MaybeError TableViewColumn::SetFormat(const std::wstring& value) {
    if (value == format) return std::nullopt;
    format = value;
    // The format affects cells and not the header, so the table is invalidated instead of sending
    // the list-view column an update.
    invalidateCells();
    return std::nullopt;
}

MaybeError TableViewColumn::SetPrecision(int value) {
    if (value == precision) return std::nullopt;
    precision = value;
    invalidateCells();
    return std::nullopt;
}

MaybeError TableViewColumn::SetFormatFunc(FormatFunc f) {
    formatFunc = std::move(f);
    return std::nullopt;
}

MaybeError TableViewColumn::SetLessFunc(LessFunc f) {
    lessFunc = std::move(f);
    return std::nullopt;
}

MaybeError TableViewColumn::SetName(const std::wstring& value) {
    name = value;
    return std::nullopt;
}

MaybeError TableViewColumn::SetDataMember(const std::wstring& value) {
    dataMember = value;
    return std::nullopt;
}

MaybeError TableViewColumn::SetVisible(bool value) {
    if (value == visible) return std::nullopt;
    if (!tv) {
        visible = value;
        return std::nullopt;
    }
    if (value) {
        // Set before create(), which does nothing for a hidden column and counts its position only
        // when it is visible. A failure hides it again.
        visible = true;
        if (MaybeError err = create()) {
            visible = false;
            return err;
        }
        return std::nullopt;
    }
    // Its position is counted while it is still visible.
    if (MaybeError err = destroy()) return err;
    visible = false;
    // destroy() laid the views out while the column still counted as visible; this pass sees it
    // hidden.
    tv->relayoutListViews();
    return std::nullopt;
}

MaybeError TableViewColumn::SetFrozen(bool value) {
    if (value == frozen) return std::nullopt;
    // With no list-view column to move, the flag alone is enough; a later insertion reads it to
    // pick the list view.
    if (!tv || !visible) {
        frozen = value;
        return std::nullopt;
    }
    // The old flag must still stand here, since it selects the list view to delete from. destroy()
    // also saves the shown width, so a width dragged by the user moves along.
    if (MaybeError err = destroy()) return err;
    frozen = value;
    if (MaybeError err = create()) {
        frozen = !value;
        // Puts the column back where it was. If that fails too, its error is returned in place of
        // the first one, and the column is left without a list-view column.
        if (MaybeError again = create()) return again;
        return err;
    }
    return std::nullopt;
}

std::wstring TableViewColumn::cellText(const TableValue& value) const {
    // A format function takes over entirely: format, precision and the table's separators are then
    // not used.
    if (formatFunc) return formatFunc(value);
    return CellText(value, format, precision, tv ? tv->separators() : NumberSeparators{});
}

int TableViewColumn::indexInListView() const {
    if (!tv || !visible) return -1;
    const int index = tv->Columns().Index(this);
    // A column can have tv set and not be in the list yet, while Insert() is running; that gives
    // -1.
    return index < 0 ? -1 : tv->Columns().listViewPosition(frozen, index);
}

namespace {

// The result points into text without copying it, so the caller must keep the string alive until
// the message has been sent. AlignDefault falls through to left.
LVCOLUMNW columnDescription(const TableViewColumn& c, const std::wstring& text, int widthPixels, int subItem) {
    LVCOLUMNW lvc{};
    lvc.mask = LVCF_FMT | LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    lvc.iSubItem = subItem;
    lvc.pszText = const_cast<wchar_t*>(text.c_str());
    lvc.cx = widthPixels;
    lvc.fmt = c.alignment == AlignCenter ? LVCFMT_CENTER : c.alignment == AlignFar ? LVCFMT_RIGHT : LVCFMT_LEFT;
    return lvc;
}

}  // namespace

// Takes the position from the caller because Insert() calls it before the column is in the list,
// when indexInListView() would still answer -1.
MaybeError TableViewColumn::insertAt(int listViewIndex) {
    const std::wstring text = TitleEffective();
    // A width of 0 or less is shown as 100, though the stored value stays as it was. At 144 DPI
    // that makes 150 pixels.
    const int px = ::IntFrom96DPI(width <= 0 ? 100 : width, tv->DPI());
    LVCOLUMNW lvc = columnDescription(*this, text, px, listViewIndex);
    // Failure is -1 here, as 0 is the index of a first column; the set and delete messages report
    // failure with 0.
    if (tv->sendToColumnListView(frozen, LVM_INSERTCOLUMNW, static_cast<WPARAM>(listViewIndex),
                                 reinterpret_cast<LPARAM>(&lvc)) == -1)
        return Error(L"LVM_INSERTCOLUMN");
    tv->relayoutListViews();
    return std::nullopt;
}

MaybeError TableViewColumn::create() {
    if (!tv || !visible) return std::nullopt;
    return insertAt(indexInListView());
}

MaybeError TableViewColumn::update() {
    // Success without a list-view column: the stored values are used when insertAt() builds one.
    if (!tv || !visible) return std::nullopt;
    const std::wstring text = TitleEffective();
    const int pos = indexInListView();
    LVCOLUMNW lvc = columnDescription(*this, text, ::IntFrom96DPI(width, tv->DPI()), pos);
    if (tv->sendToColumnListView(frozen, LVM_SETCOLUMNW, static_cast<WPARAM>(pos), reinterpret_cast<LPARAM>(&lvc)) == 0)
        return Error(L"LVM_SETCOLUMN");
    tv->relayoutListViews();
    return std::nullopt;
}

MaybeError TableViewColumn::destroy() {
    if (!tv || !visible) return std::nullopt;
    // Read before the deletion, while the list view can still answer, but stored only after it
    // succeeds.
    const int w = Width();
    if (tv->sendToColumnListView(frozen, LVM_DELETECOLUMN, static_cast<WPARAM>(indexInListView()), 0) == 0)
        return Error(L"LVM_DELETECOLUMN");
    width = w;
    tv->relayoutListViews();
    return std::nullopt;
}

void TableViewColumn::invalidateCells() {
    if (tv) tv->InvalidateAll();
}

// Compares addresses, so two columns with equal settings remain distinct.
int TableViewColumnList::Index(const TableViewColumn* column) const {
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i].get() == column) return static_cast<int>(i);
    return -1;
}

TableViewColumn* TableViewColumnList::ByName(const std::wstring& name) const {
    for (const auto& c : items)
        if (c->name == name) return c.get();
    return nullptr;
}

// The index may equal Len(), which counts the whole list, as when a column is appended.
int TableViewColumnList::listViewPosition(bool frozen, int index) const {
    int n = 0;
    for (int i = 0; i < index && i < Len(); ++i)
        if (items[static_cast<size_t>(i)]->visible && items[static_cast<size_t>(i)]->frozen == frozen) ++n;
    return n;
}

// The inverse of listViewPosition(). With A normal, B frozen, C normal but hidden and D normal,
// position 1 of the normal view skips B and C and gives 3.
int TableViewColumnList::modelIndexOfListViewColumn(bool frozen, int position) const {
    if (position < 0) return -1;
    int n = 0;
    for (int i = 0; i < Len(); ++i) {
        const TableViewColumn* c = items[static_cast<size_t>(i)].get();
        if (!c->visible || c->frozen != frozen) continue;
        if (n == position) return i;
        ++n;
    }
    return -1;
}

MaybeError TableViewColumnList::Insert(int index, std::shared_ptr<TableViewColumn> column) {
    if (!column || index < 0 || index > Len()) return Error(L"index out of range");
    // tv doubles as the mark of belonging to a table, so a column must be removed from one before
    // it can enter another.
    if (column->tv) return Error(L"duplicate insert");
    // insertAt() sends its message through tv, so it is set first and cleared again on failure,
    // leaving the column free for another try.
    column->tv = tv;
    if (tv && column->visible) {
        if (MaybeError err = column->insertAt(listViewPosition(column->frozen, index))) {
            column->tv = nullptr;
            return err;
        }
    }
    items.insert(items.begin() + index, std::move(column));
    return std::nullopt;
}

MaybeError TableViewColumnList::Remove(const TableViewColumn* column) {
    const int index = Index(column);
    if (index < 0) return std::nullopt;
    return RemoveAt(index);
}

MaybeError TableViewColumnList::RemoveAt(int index) {
    if (index < 0 || index >= Len()) return Error(L"index out of range");
    TableViewColumn* c = At(index);
    if (MaybeError err = c->destroy()) return err;
    // Others may still hold the column; with tv cleared, its setters only store. The erase may
    // free it, so c is not used after that.
    c->tv = nullptr;
    items.erase(items.begin() + index);
    return std::nullopt;
}

MaybeError TableViewColumnList::Clear() {
    // A failed removal stops the loop, with that column and those after it still in the list.
    for (int n = Len(); n > 0; --n)
        if (MaybeError err = RemoveAt(0)) return err;
    return std::nullopt;
}
