#pragma once
// Drop-down lists (and editable combo boxes) over a list of strings.

#include <vector>

#include "toolkit/core/container.h"

class ComboBox : public WidgetBase {
public:
    // Replaces the items; a drop-down list with exactly one item selects it.
    MaybeError SetModel(std::vector<std::wstring> items);
    const std::vector<std::wstring>& Model() const { return model; }
    int CurrentIndex() const { return static_cast<int>(static_cast<std::int32_t>(SendMessageW(hWnd, CB_GETCURSEL, 0, 0))); }
    // "invalid index" when the control refuses it; publishes only when the
    // index differs from the one shown.
    MaybeError SetCurrentIndex(int index);
    std::wstring Text() const { return text(); }
    MaybeError SetText(const std::wstring& value) { return setText(value); }
    bool Editable() const { return (style & 3) != CBS_DROPDOWNLIST; }

    Event& CurrentIndexChanged() { return currentIndexChangedPublisher.Event(); }
    Event& TextChanged() { return textChangedPublisher.Event(); }
    Event& EditingFinished() { return editingFinishedPublisher.Event(); }

    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    MaybeError initKind() override;
    bool needsWmSize() const override { return true; }
    // The control fixes its own height: a result only one pixel taller is
    // not applied.
    bool keepsBoundsAgainst(const Rect& current, const Rect& target) const override {
        return current.X == target.X && current.Y == target.Y && current.Width == target.Width &&
               target.Height == current.Height + 1;
    }

    std::vector<std::wstring> model;
    int maxItemTextWidth = 0;
    PropertyValue currentValue;
    int prevCurIndex = -1;
    int selChangeIndex = -1;
    DWORD style = 0;
    EventPublisher currentIndexChangedPublisher, textChangedPublisher, editingFinishedPublisher;
    bool editing = false;

private:
    MaybeError resetItems();
    PropertyValue valueAt(int index) const;
    int measureMaxItemTextWidth(int dpi);
};

Result<std::shared_ptr<ComboBox>> newComboBoxWithStyle(Container* parent, DWORD style);
inline Result<std::shared_ptr<ComboBox>> NewDropDownBox(Container* parent) {
    return newComboBoxWithStyle(parent, CBS_DROPDOWNLIST);
}
