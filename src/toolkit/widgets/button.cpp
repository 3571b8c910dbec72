/*
 * Drives a native button control through window messages and turns its changes into events and
 * bindable properties. The check state is read from the window each time, and SetChecked() changes
 * it through the virtual setCheckedState(), where a derived kind can add its own announcements. A
 * user's click arrives as BN_CLICKED and runs onClick() before Clicked is published.
 */
#include "toolkit/widgets/button.h"

#include <commctrl.h>

#include <algorithm>

#include "toolkit/draw/metrics.h"

MaybeError Button::SetText(const std::wstring& value) {
    if (value == text()) return std::nullopt;
    // No TextChanged is published here: the WM_SETTEXT case in WndProc does that, so text set by a
    // direct message is announced too.
    if (MaybeError err = setText(value)) return err;
    RequestLayout();
    return std::nullopt;
}

void Button::SetChecked(bool checked) {
    if (checked == Checked()) return;
    setCheckedState(checked);
}

void Button::setCheckedState(bool checked) {
    SendMessageW(hWnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
    checkedChangedPublisher.Publish();
}

MaybeError Button::initKind() {
    if (MaybeError err = WidgetBase::initKind()) return err;
    MustRegisterProperty(L"Checked", newBoolProperty([this] { return Checked(); },
                                                     [this](bool v) -> MaybeError {
                                                         SetChecked(v);
                                                         return std::nullopt;
                                                     },
                                                     &CheckedChanged()));
    MustRegisterProperty(L"Text", newStringProperty(
                                 [this] { return Text(); }, [this](const std::wstring& s) { return SetText(s); }, &TextChanged()));
    MustRegisterProperty(L"Image", ::Property([] { return PropertyValue(); }, nullptr, &ImageChanged()));
    return std::nullopt;
}

::Size Button::buttonSize(int dpi) {
    const std::wstring caption = text();
    // Measuring sends a message to the control, so the last result is reused while DPI, caption
    // and font are all unchanged.
    if (idealSizeValid && idealSizeDPI == dpi && idealSizeText == caption && idealSizeFont == Font()) return idealSize;
    ::Size s = dialogUnitsToPixels(Font(), dpi, {50, 14});
    if (!caption.empty()) {
        SIZE ideal{};
        if (SendMessageW(hWnd, BCM_GETIDEALSIZE, 0, reinterpret_cast<LPARAM>(&ideal))) {
            // Each dimension is raised on its own: a base of 88 × 26 and an ideal of 120 × 24 give
            // 120 × 26.
            s.Width = std::max<int>(s.Width, ideal.cx);
            s.Height = std::max<int>(s.Height, ideal.cy);
        }
    }
    idealSize = s;
    idealSizeDPI = dpi;
    idealSizeText = caption;
    idealSizeFont = Font();
    idealSizeValid = true;
    return s;
}

LRESULT Button::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETTEXT: {
        // The base class handles the message first, so TextChanged handlers already read the new
        // caption.
        const LRESULT r = WidgetBase::WndProc(hwnd, msg, wParam, lParam);
        textChangedPublisher.Publish();
        return r;
    }
    case WM_COMMAND:
        if (HIWORD(wParam) == BN_CLICKED) {
            // A click handler may release the last outside reference to this button; keep holds
            // the object until both calls have returned.
            auto keep = shared_from_this();
            onClick();
            clickedPublisher.Publish();
        }
        return 0;
    default:
        return WidgetBase::WndProc(hwnd, msg, wParam, lParam);
    }
}
