#pragma once
// The common part of push buttons, check boxes and radio buttons.

#include "toolkit/core/widget.h"

class Button : public WidgetBase {
public:
    std::wstring Text() const { return text(); }
    // WM_SETTEXT when the text differs, then a layout request.
    MaybeError SetText(const std::wstring& value);
    bool Checked() const { return SendMessageW(hWnd, BM_GETCHECK, 0, 0) == BST_CHECKED; }
    // Changes and announces only this button.
    void SetChecked(bool checked);

    Event& Clicked() { return clickedPublisher.Event(); }
    Event& CheckedChanged() { return checkedChangedPublisher.Event(); }
    Event& TextChanged() { return textChangedPublisher.Event(); }
    Event& ImageChanged() { return imageChangedPublisher.Event(); }
    void publishClicked() { clickedPublisher.Publish(); }
    void pressByDialogKey() override { publishClicked(); }

    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    MaybeError initKind() override;

    EventPublisher checkedChangedPublisher, clickedPublisher, textChangedPublisher, imageChangedPublisher;
    bool persistent = false;

protected:
    // The kind's checking step: BM_SETCHECK and the announcements.
    virtual void setCheckedState(bool checked);
    // What a user's click does before Clicked is published.
    virtual void onClick() {}
    // 50 × 14 dialog units, raised to the control's ideal size when it has text.
    ::Size buttonSize(int dpi);

private:
    // The last measurement, valid for the same caption, font and DPI.
    ::Size idealSize;
    int idealSizeDPI = 0;
    std::wstring idealSizeText;
    std::shared_ptr<::Font> idealSizeFont;
    bool idealSizeValid = false;
};
