#pragma once
// The source list as the main window's table shows it, and the way its
// changes reach the table.

#include <memory>

#include "srclist/srclistmodel.h"
#include "toolkit/base/tablemodel.h"

// Shows the list it is given and becomes the list's listener for as long as it
// lives: the list's changes are published to the table as row events.
class SrcListTable : public TableModelBase, public TableModel, public ItemChecker {
public:
    explicit SrcListTable(std::shared_ptr<SrcListModel> list);
    ~SrcListTable() override;
    SrcListTable(const SrcListTable&) = delete;
    SrcListTable& operator=(const SrcListTable&) = delete;

    int RowCount() const override;
    // Columns: 0 folder, 1 file name, 2 prefix, 3 rotation as "%d".
    TableValue Value(int row, int col) const override;
    bool Checked(int row) const override;
    MaybeError SetChecked(int row, bool checked) override;

private:
    std::shared_ptr<SrcListModel> list_;
};
