#pragma once
// The ordered list of source images the program converts.

#include <functional>
#include <string>
#include <vector>

struct SrcListItem {
    std::wstring Path;      // the folder, ending with the path separator
    std::wstring Filename;  // the file name with its extension
    std::wstring Prefix;    // names the output sub-folder when not empty
    int Rotate = 0;         // degrees, a multiple of 90 from -270 to 270
    bool checked = false;

    // Path joined with Filename.
    std::wstring FullPath() const;
};

// Who hears of the list's changes, each after the items changed: the table
// that shows the list, or a test. An empty function hears nothing.
struct SrcListListener {
    std::function<void()> rowsReset;
    std::function<void(int row)> rowChanged;
    std::function<void(int from, int to)> rowsChanged;
    std::function<void(int from, int to)> rowsInserted;
};

// The list's commands change it and publish their change once. Whoever fills
// the list another way changes items and publishes afterwards; the model does
// not publish on their behalf.
class SrcListModel {
public:
    std::vector<SrcListItem> items;
    SrcListListener listener;

    int RowCount() const;
    // The rows whose check box is set, in rising order.
    std::vector<int> CheckedRows() const;

    // The commands take rows in rising order, each once, all within the list.
    // Removes the rows, keeping the others in their order; publishes rows
    // reset.
    void RemoveRows(const std::vector<int>& rows);
    // Gives the rows the prefix (an empty one clears it); publishes rows
    // changed from the first to the last of them.
    void SetPrefix(const std::vector<int>& rows, const std::wstring& prefix);
    // Turns the rows a quarter to the right (step 90) or to the left (-90),
    // back to 0 past three quarters either way; publishes rows changed from
    // the first to the last of them.
    void Turn(const std::vector<int>& rows, int step);

    void PublishRowsReset() const;
    void PublishRowChanged(int row) const;
    void PublishRowsChanged(int from, int to) const;
    void PublishRowsInserted(int from, int to) const;

    // Empties the list and publishes rows reset.
    void ResetRows();
};
