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
    std::function<void(int from, int to)> rowsInserted;
};

// Callers change items directly and publish afterwards; the model does not
// publish on their behalf.
class SrcListModel {
public:
    std::vector<SrcListItem> items;
    SrcListListener listener;

    int RowCount() const;

    void PublishRowsReset() const;
    void PublishRowChanged(int row) const;
    void PublishRowsInserted(int from, int to) const;

    // Empties the list and publishes rows reset.
    void ResetRows();
};
