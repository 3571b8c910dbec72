#pragma once
// The ordered list of source images behind the main window's table.

#include <string>
#include <vector>

#include "toolkit/base/tablemodel.h"

struct SrcListItem {
    std::wstring Path;      // the folder, ending with the path separator
    std::wstring Filename;  // the file name with its extension
    std::wstring Prefix;    // names the output sub-folder when not empty
    int Rotate = 0;         // degrees, a multiple of 90 from -270 to 270
    bool checked = false;

    // Path joined with Filename.
    std::wstring FullPath() const;
};

// Callers change items directly and publish afterwards; the model does not
// publish on their behalf.
class SrcListModel : public TableModelBase, public TableModel, public ItemChecker {
public:
    std::vector<SrcListItem> items;

    int RowCount() const override;
    // Columns: 0 folder, 1 file name, 2 prefix, 3 rotation as "%d".
    TableValue Value(int row, int col) const override;
    bool Checked(int row) const override;
    MaybeError SetChecked(int row, bool checked) override;

    // Empties the list and publishes rows reset.
    void ResetRows();
};
