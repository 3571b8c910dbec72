#pragma once
// The protocol between a table model and the table view.

#include <cstdint>
#include <string>
#include <variant>

#include "base/error.h"
#include "toolkit/base/event.h"

// A cell's value for display; a truth value shows as a check mark.
using TableValue = std::variant<std::monostate, std::wstring, std::int64_t, double, bool>;

class TableModel {
public:
    virtual ~TableModel() = default;
    virtual int RowCount() const = 0;
    virtual TableValue Value(int row, int col) const = 0;
};

// A model whose rows carry check boxes.
class ItemChecker {
public:
    virtual ~ItemChecker() = default;
    virtual bool Checked(int row) const = 0;
    virtual MaybeError SetChecked(int row, bool checked) = 0;
};

// The row events a model publishes after it has changed its rows; the base
// never publishes on its own.
class TableModelBase {
public:
    Event& RowsReset() { return rowsResetPublisher.Event(); }
    IntEvent& RowChanged() { return rowChangedPublisher.Event(); }
    IntRangeEvent& RowsChanged() { return rowsChangedPublisher.Event(); }
    IntRangeEvent& RowsInserted() { return rowsInsertedPublisher.Event(); }
    IntRangeEvent& RowsRemoved() { return rowsRemovedPublisher.Event(); }

    void PublishRowsReset() { rowsResetPublisher.Publish(); }
    void PublishRowChanged(int row) { rowChangedPublisher.Publish(row); }
    void PublishRowsChanged(int from, int to) { rowsChangedPublisher.Publish(from, to); }
    void PublishRowsInserted(int from, int to) { rowsInsertedPublisher.Publish(from, to); }
    void PublishRowsRemoved(int from, int to) { rowsRemovedPublisher.Publish(from, to); }

private:
    EventPublisher rowsResetPublisher;
    IntEventPublisher rowChangedPublisher;
    IntRangeEventPublisher rowsChangedPublisher;
    IntRangeEventPublisher rowsInsertedPublisher;
    IntRangeEventPublisher rowsRemovedPublisher;
};
