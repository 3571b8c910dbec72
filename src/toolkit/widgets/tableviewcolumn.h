#pragma once
// The columns of a table view: title, width, alignment, cell format and
// visibility, and the list of them whose order is the model's column order.
//
// A visible column of a table owns one list-view column; its position there
// is the number of visible columns of the same kind (frozen or not) before it.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "base/error.h"
#include "toolkit/base/tablemodel.h"

class TableView;

// 0 default, 1 near (left), 2 centre, 3 far (right).
using Alignment1D = int;
inline constexpr Alignment1D AlignDefault = 0;
inline constexpr Alignment1D AlignNear = 1;
inline constexpr Alignment1D AlignCenter = 2;
inline constexpr Alignment1D AlignFar = 3;

class TableViewColumn {
public:
    using FormatFunc = std::function<std::wstring(const TableValue&)>;
    using LessFunc = std::function<bool(int, int)>;

    std::wstring Title() const { return title; }
    MaybeError SetTitle(const std::wstring& value);
    std::wstring TitleOverride() const { return titleOverride; }
    MaybeError SetTitleOverride(const std::wstring& value);
    // The first non-empty of the override, the title, the data member and the name.
    std::wstring TitleEffective() const;
    // A visible column of a table answers what its list view shows, so a
    // divider dragged by the user counts.
    int Width() const;
    MaybeError SetWidth(int width);
    Alignment1D Alignment() const { return alignment; }
    // 0 is taken as near.
    MaybeError SetAlignment(Alignment1D value);
    std::wstring Format() const { return format; }
    MaybeError SetFormat(const std::wstring& value);
    // Decimals of floating-point cells; 0 means 2.
    int Precision() const { return precision; }
    MaybeError SetPrecision(int value);
    const FormatFunc& GetFormatFunc() const { return formatFunc; }
    MaybeError SetFormatFunc(FormatFunc f);
    bool Visible() const { return visible; }
    MaybeError SetVisible(bool value);
    bool Frozen() const { return frozen; }
    MaybeError SetFrozen(bool value);
    std::wstring Name() const { return name; }
    MaybeError SetName(const std::wstring& value);
    std::wstring DataMember() const { return dataMember; }
    MaybeError SetDataMember(const std::wstring& value);
    std::wstring DataMemberEffective() const { return dataMember.empty() ? name : dataMember; }
    const LessFunc& GetLessFunc() const { return lessFunc; }
    MaybeError SetLessFunc(LessFunc f);

    // The text of a cell of this column.
    std::wstring cellText(const TableValue& value) const;
    // Position in its list view among visible columns of its kind, or -1.
    int indexInListView() const;
    MaybeError create();
    MaybeError update();
    MaybeError destroy();
    MaybeError insertAt(int listViewIndex);

    TableView* tv = nullptr;
    std::wstring name;
    std::wstring dataMember;
    Alignment1D alignment = AlignDefault;
    std::wstring format = L"%v";
    int precision = 0;
    std::wstring title;
    std::wstring titleOverride;
    int width = 50;
    LessFunc lessFunc;
    FormatFunc formatFunc;
    bool visible = true;
    bool frozen = false;

private:
    // Stores the value, applies it, and puts the old value back on failure.
    template <typename T>
    MaybeError change(T TableViewColumn::*field, T value, MaybeError (TableViewColumn::*apply)());
    void invalidateCells();
};

// A column with the defaults a new column gets: format "%v", visible, width 50.
std::shared_ptr<TableViewColumn> NewTableViewColumn();

class TableViewColumnList {
public:
    explicit TableViewColumnList(TableView* tv) : tv(tv) {}

    MaybeError Add(std::shared_ptr<TableViewColumn> column) { return Insert(Len(), std::move(column)); }
    // "duplicate insert" for a column that already belongs to a table.
    MaybeError Insert(int index, std::shared_ptr<TableViewColumn> column);
    TableViewColumn* At(int index) const { return items[static_cast<size_t>(index)].get(); }
    int Len() const { return static_cast<int>(items.size()); }
    int Index(const TableViewColumn* column) const;
    bool Contains(const TableViewColumn* column) const { return Index(column) >= 0; }
    TableViewColumn* ByName(const std::wstring& name) const;
    MaybeError Remove(const TableViewColumn* column);
    MaybeError RemoveAt(int index);
    MaybeError Clear();

    // The model column of the p-th visible column of that kind, or -1.
    int modelIndexOfListViewColumn(bool frozen, int position) const;
    // The number of visible columns of the kind before the index.
    int listViewPosition(bool frozen, int index) const;

    TableView* tv;
    std::vector<std::shared_ptr<TableViewColumn>> items;
};
