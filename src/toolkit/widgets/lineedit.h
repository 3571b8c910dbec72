#pragma once
// Single-line text fields.

#include "toolkit/core/container.h"

class LineEdit : public WidgetBase {
public:
    std::wstring Text() const { return text(); }
    // Publishes nothing itself: TextChanged comes from the control's EN_CHANGE.
    MaybeError SetText(const std::wstring& value) { return setText(value); }
    Event& TextChanged() { return textChangedPublisher.Event(); }
    Event& EditingFinished() { return editingFinishedPublisher.Event(); }
    Event& ReadOnlyChanged() { return readOnlyChangedPublisher.Event(); }
    int MaxLength() const { return static_cast<int>(SendMessageW(hWnd, EM_GETLIMITTEXT, 0, 0)); }
    void SetMaxLength(int n) {
        SendMessageW(hWnd, EM_SETLIMITTEXT, static_cast<WPARAM>(n), 0);
        RequestLayout();
    }
    bool ReadOnly() const { return (GetWindowLongPtrW(hWnd, GWL_STYLE) & ES_READONLY) != 0; }
    MaybeError SetReadOnly(bool readOnly);
    void SetTextSelection(int start, int end) { SendMessageW(hWnd, EM_SETSEL, start, end); }
    MaybeError SetCueBanner(const std::wstring& cue);

    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    MaybeError initKind() override;
    bool needsWmSize() const override { return true; }
    bool isEditField() const override { return true; }
    // Given the focus by a layout pass, the field selects its whole text.
    void focusByLayout() override {
        WidgetBase::focusByLayout();
        selectAllSoon();
    }
    COLORREF textColorOverride() const override { return textColor; }
    // Selects the whole text a moment later, if the field still has the focus.
    void selectAllSoon();

    EventPublisher editingFinishedPublisher, readOnlyChangedPublisher, textChangedPublisher;
    std::shared_ptr<::Font> charWidthFont;
    int charWidth = 8;
    COLORREF textColor = 0;

private:
    int measureCharWidth(int dpi);
};

Result<std::shared_ptr<LineEdit>> NewLineEdit(Container* parent);
