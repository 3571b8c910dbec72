/*
 * Adapts the shared source list to the table's model interface. Reads and check marks go straight
 * to the list's items, and the list's changes come back through callbacks set for the table's
 * lifetime.
 */
#include "app/srclisttable.h"

// The list has one listener slot: a second table on the same list would take the first one's
// place.
SrcListTable::SrcListTable(std::shared_ptr<SrcListModel> list) : list_(std::move(list)) {
    list_->listener = {
        .rowsReset = [this] { PublishRowsReset(); },
        .rowChanged = [this](int row) { PublishRowChanged(row); },
        .rowsChanged = [this](int from, int to) { PublishRowsChanged(from, to); },
        .rowsInserted = [this](int from, int to) { PublishRowsInserted(from, to); },
    };
}

// The list may outlive its table: it then publishes to nobody.
SrcListTable::~SrcListTable() { list_->listener = {}; }

int SrcListTable::RowCount() const { return list_->RowCount(); }

// A row out of range throws from at(); an unknown column ends in stop.
TableValue SrcListTable::Value(int row, int col) const {
    const SrcListItem& item = list_->items.at(static_cast<size_t>(row));
    switch (col) {
        case 0:
            return item.Path;
        case 1:
            return item.Filename;
        case 2:
            return item.Prefix;
        case 3:
            return std::to_wstring(item.Rotate);
        default:
            stop(L"unexpected col");
    }
}

bool SrcListTable::Checked(int row) const { return list_->items.at(static_cast<size_t>(row)).checked; }

// Publishes no row event itself.
MaybeError SrcListTable::SetChecked(int row, bool checked) {
    list_->items.at(static_cast<size_t>(row)).checked = checked;
    return std::nullopt;
}
