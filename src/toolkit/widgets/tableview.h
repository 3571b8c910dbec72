#pragma once
// The table view: an outer window holding two owner-data list views, the
// frozen one on the left (zero wide while no column is frozen) and the
// normal one, whose cells are asked of a model whenever they are painted.
//
// The current row moves with clicks, SetCurrentIndex and the model's row
// events; the selection is read afresh from the normal list view and
// published only when it differs. Events are published synchronously on the
// window thread, inside the notification that causes them.

#include <windows.h>
#include <commctrl.h>

#include <memory>
#include <vector>

#include "toolkit/base/numberformat.h"
#include "toolkit/base/tablemodel.h"
#include "toolkit/core/container.h"
#include "toolkit/widgets/tableviewcolumn.h"

struct TableViewCreateOptions {
    DWORD LVStyle = LVS_SHOWSELALWAYS;
    int CustomHeaderHeight = 0;
    int CustomRowHeight = 0;
};

class TableView : public WidgetBase {
public:
    MaybeError SetModel(std::shared_ptr<TableModel> model);
    const std::shared_ptr<TableModel>& Model() const { return providedModel; }
    TableModel* GetTableModel() const { return model; }
    ItemChecker* GetItemChecker() const { return itemChecker; }

    void SetCheckBoxes(bool on);
    bool CheckBoxes() const;
    MaybeError SetMultiSelection(bool on);
    bool MultiSelection() const;
    TableViewColumnList& Columns() { return columns; }

    int CurrentIndex() const { return currentIndex; }
    MaybeError SetCurrentIndex(int row);
    std::vector<int> SelectedIndexes() const { return selectedIndexes; }
    // A -1 in the list stands for every row.
    MaybeError SetSelectedIndexes(const std::vector<int>& rows);
    MaybeError UpdateItem(int row);
    // Both list views, then the outer window.
    void InvalidateAll();
    void EnsureItemVisible(int row);
    int RowsPerPage() const;
    // The row under a point of the widget, or -1.
    int IndexAt(int x, int y) const;
    int ItemStateChangedEventDelay() const { return itemStateChangedEventDelay; }
    void SetItemStateChangedEventDelay(int ms) { itemStateChangedEventDelay = ms; }

    Event& CurrentIndexChanged() { return currentIndexChangedPublisher.Event(); }
    Event& SelectedIndexesChanged() { return selectedIndexesChangedPublisher.Event(); }
    Event& ItemActivated() { return itemActivatedPublisher.Event(); }
    Event& CurrentItemChanged() { return currentItemChangedPublisher.Event(); }
    Event& ItemCountChanged() { return itemCountChangedPublisher.Event(); }
    IntEvent& ColumnClicked() { return columnClickedPublisher.Event(); }

    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    void SetFont(std::shared_ptr<::Font> font) override;
    void Dispose() override;
    void ApplyDPI(int dpi);
    void ApplySysColors();

    // The messages of the two list views and their headers, parts of the
    // table, before the controls' own procedures.
    bool partWndProc(WindowBase* part, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

    // Columns reach their list view through here: the frozen state and the
    // check boxes are brought up to date first. Answers 0 without a window.
    LRESULT sendToColumnListView(bool frozen, UINT msg, WPARAM wParam, LPARAM lParam);
    // Places the two list views: the frozen one as wide as its columns.
    void relayoutListViews();
    NumberSeparators separators() const;

    MaybeError init(Container* parent, const TableViewCreateOptions& options);

    HWND hwndFrozenLV = nullptr, hwndNormalLV = nullptr;
    HWND hwndFrozenHdr = nullptr, hwndNormalHdr = nullptr;
    std::shared_ptr<NativePart> frozenLV, normalLV, frozenHdr, normalHdr;
    TableViewColumnList columns{this};
    TableModel* model = nullptr;
    std::shared_ptr<TableModel> providedModel;
    ItemChecker* itemChecker = nullptr;
    std::vector<int> selectedIndexes;
    int currentIndex = -1;
    int prevIndex = -1;
    int itemIndexOfLastMouseButtonDown = -1;
    HWND hwndItemChanged = nullptr;
    bool publishNextSelClear = false;
    bool inSetCurrentIndex = false, inSetSelectedIndexes = false;
    bool resetWhileSettingCurrent = false;
    bool clearingItemStates = false;
    bool scrolling = false, inMouseEvent = false;
    bool hasFrozenColumn = false;
    bool focused = false;
    bool ignoreNowhere = false;
    int itemStateChangedEventDelay = 0;
    bool delayedCurrentIndexChangedCanceled = false;
    COLORREF themeNormalBGColor = 0, themeNormalTextColor = 0;
    COLORREF themeSelectedBGColor = 0, themeSelectedTextColor = 0;
    COLORREF themeSelectedNotFocusedBGColor = 0;
    COLORREF alternatingRowBGColor = 0, alternatingRowTextColor = 0;
    COLORREF itemBGColor = 0, itemTextColor = 0;
    int customHeaderHeight = 0, customRowHeight = 0;
    int scrollbarOrientation = 3;
    bool restoringCurrentItemOnReset = true;
    int formActivatingHandle = -1;
    FormBase* activatingForm = nullptr;
    int rowsResetHandle = -1, rowChangedHandle = -1, rowsChangedHandle = -1, rowsInsertedHandle = -1,
        rowsRemovedHandle = -1;
    EventPublisher currentIndexChangedPublisher, selectedIndexesChangedPublisher, itemActivatedPublisher,
        currentItemChangedPublisher, itemCountChangedPublisher;
    IntEventPublisher columnClickedPublisher;

private:
    void detachModel();
    MaybeError setCurrentIndexGuarded(int row);
    MaybeError setItemCount();
    MaybeError setItemState(HWND lv, int row, UINT mask, UINT state);
    // Focus and selection of every row cleared.
    MaybeError clearItemStates(HWND lv);
    // The selected rows of a list view, by one count and one query per row.
    static std::vector<int> readSelection(HWND lv);
    // Publishes when the rows differ from the stored ones.
    void updateSelectedIndexes(std::vector<int> rows);
    void updateSelectedIndexes() { updateSelectedIndexes(readSelection(hwndNormalLV)); }
    void publishSelectedIndexesChanged();
    MaybeError copySelection(const std::vector<int>& rows, HWND to);
    MaybeError toggleItemChecked(int row);
    bool checkBoxesUsable() const { return itemChecker && CheckBoxes(); }
    HWND checkBoxListView() const { return hasFrozenColumn ? hwndFrozenLV : hwndNormalLV; }
    HWND otherListView(HWND lv) const { return lv == hwndFrozenLV ? hwndNormalLV : hwndFrozenLV; }
    LRESULT onNotify(HWND lv, NMHDR* hdr, bool& handled);
    LRESULT onItemChanged(HWND lv, const NMLISTVIEW* nmlv);
    LRESULT onCustomDraw(HWND lv, NMLVCUSTOMDRAW* cd);
    void onGetDispInfo(HWND lv, NMLVDISPINFOW* di);
    void onHeaderMouse(HWND hdr, bool frozen, UINT msg, WPARAM wParam, LPARAM lParam);
    void publishFocusChange(UINT msg, HWND other);
    void attachToFormActivation();
    void refreshColumnState();
    LRESULT listViewPartProc(WindowBase* part, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
    int frozenWidthPixels() const;
    std::wstring headerToolTipText;
};

Result<std::shared_ptr<TableView>> NewTableViewWithCfg(Container* parent, const TableViewCreateOptions& options);
inline Result<std::shared_ptr<TableView>> NewTableView(Container* parent) { return NewTableViewWithCfg(parent, {}); }
