#include "srclist/srclistmodel.h"

#include "base/paths.h"

std::wstring SrcListItem::FullPath() const { return JoinPath({Path, Filename}); }

int SrcListModel::RowCount() const { return static_cast<int>(items.size()); }

TableValue SrcListModel::Value(int row, int col) const {
    const SrcListItem& item = items.at(static_cast<size_t>(row));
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

bool SrcListModel::Checked(int row) const { return items.at(static_cast<size_t>(row)).checked; }

MaybeError SrcListModel::SetChecked(int row, bool checked) {
    items.at(static_cast<size_t>(row)).checked = checked;
    return std::nullopt;
}

void SrcListModel::ResetRows() {
    items.clear();
    PublishRowsReset();
}
