/*
 * Changes the list of source images and tells the listener afterwards. The commands that take rows
 * check them first, return without publishing when none are given, and publish once when the items
 * are final, so a listener that reads the model back sees the new state. Rows are plain indexes
 * into items, so a removal shifts the rows behind it.
 */
#include "srclist/srclistmodel.h"

#include "base/error.h"
#include "base/paths.h"

namespace {

// Rows as the commands take them: rising, each once, all within the list.
void checkRows(const std::vector<int>& rows, size_t count) {
    // Comparing each row with the one before proves both the order and that none repeats: {2, 2}
    // stops here, before the command has changed an item.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i] < 0 || static_cast<size_t>(rows[i]) >= count || (i > 0 && rows[i] <= rows[i - 1]))
            stop(L"source list rows out of order or out of the list");
}

}  // namespace

std::wstring SrcListItem::FullPath() const { return JoinPath({Path, Filename}); }

int SrcListModel::RowCount() const { return static_cast<int>(items.size()); }

std::vector<int> SrcListModel::CheckedRows() const {
    std::vector<int> rows;
    for (size_t row = 0; row < items.size(); ++row)
        if (items[row].checked) rows.push_back(static_cast<int>(row));
    return rows;
}

void SrcListModel::RemoveRows(const std::vector<int>& rows) {
    checkRows(rows, items.size());
    if (rows.empty()) return;
    std::vector<SrcListItem> kept;
    kept.reserve(items.size() - rows.size());
    // Walks rows in step with the items, which works only because they rise: of five items, {1, 3}
    // leaves 0, 2 and 4.
    size_t next = 0;
    for (size_t row = 0; row < items.size(); ++row) {
        if (next < rows.size() && static_cast<size_t>(rows[next]) == row) {
            ++next;
            continue;
        }
        kept.push_back(std::move(items[row]));
    }
    items = std::move(kept);
    PublishRowsReset();
}

void SrcListModel::SetPrefix(const std::vector<int>& rows, const std::wstring& prefix) {
    checkRows(rows, items.size());
    if (rows.empty()) return;
    for (int row : rows) items[static_cast<size_t>(row)].Prefix = prefix;
    // The range also covers rows between that were not given: {1, 4} publishes 1 to 4.
    PublishRowsChanged(rows.front(), rows.back());
}

void SrcListModel::Turn(const std::vector<int>& rows, int step) {
    checkRows(rows, items.size());
    if (step != 90 && step != -90) stop(L"a turn is a quarter either way");
    if (rows.empty()) return;
    for (int row : rows) {
        int& rotate = items[static_cast<size_t>(row)].Rotate;
        rotate += step;
        // 270 + 90 gives 360 and becomes 0, as does -270 - 90.
        if (rotate > 270 || rotate < -270) rotate = 0;
    }
    PublishRowsChanged(rows.front(), rows.back());
}

void SrcListModel::PublishRowsReset() const {
    if (listener.rowsReset) listener.rowsReset();
}

void SrcListModel::PublishRowChanged(int row) const {
    if (listener.rowChanged) listener.rowChanged(row);
}

void SrcListModel::PublishRowsChanged(int from, int to) const {
    if (listener.rowsChanged) listener.rowsChanged(from, to);
}

void SrcListModel::PublishRowsInserted(int from, int to) const {
    if (listener.rowsInserted) listener.rowsInserted(from, to);
}

void SrcListModel::ResetRows() {
    items.clear();
    PublishRowsReset();
}
