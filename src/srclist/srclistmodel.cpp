#include "srclist/srclistmodel.h"

#include "base/paths.h"

std::wstring SrcListItem::FullPath() const { return JoinPath({Path, Filename}); }

int SrcListModel::RowCount() const { return static_cast<int>(items.size()); }

void SrcListModel::PublishRowsReset() const {
    if (listener.rowsReset) listener.rowsReset();
}

void SrcListModel::PublishRowChanged(int row) const {
    if (listener.rowChanged) listener.rowChanged(row);
}

void SrcListModel::PublishRowsInserted(int from, int to) const {
    if (listener.rowsInserted) listener.rowsInserted(from, to);
}

void SrcListModel::ResetRows() {
    items.clear();
    PublishRowsReset();
}
