/*
 * Creates radio buttons, puts neighbours into one shared group and keeps at most one button
 * recorded as checked there. A click moves the check inside the group and publishes the change for
 * both buttons, and disposing a button takes it out of the group.
 */
#include "toolkit/widgets/radiobutton.h"

#include <algorithm>

Result<std::shared_ptr<RadioButton>> NewRadioButton(Container* parent) {
    auto rb = std::make_shared<RadioButton>();
    DWORD style = WS_VISIBLE | WS_TABSTOP | BS_AUTORADIOBUTTON;
    RadioButton* previous = nullptr;
    // Only the last child counts, so any other widget in between makes the new button start a
    // group of its own.
    if (parent && parent->Children().Len() > 0)
        previous = dynamic_cast<RadioButton*>(parent->Children().At(parent->Children().Len() - 1));
    if (previous) {
        rb->group = previous->group;
    } else {
        rb->group = std::make_shared<RadioButtonGroup>();
        // WS_GROUP marks the first button of a group for Windows, which bounds arrow keys and
        // automatic unchecking by it.
        style |= WS_GROUP;
    }
    if (MaybeError err = InitWidget(rb.get(), parent, L"BUTTON", style, 0)) return std::unexpected(*err);
    rb->group->buttons.push_back(rb.get());
    rb->SetBackground(Brush::NullBrush());
    return rb;
}

MaybeError RadioButton::initKind() {
    if (MaybeError err = Button::initKind()) return err;
    // Reads as an empty value while unchecked; writing checks the button whose value equals the
    // written one and unchecks it otherwise.
    MustRegisterProperty(L"CheckedValue", ::Property([this] { return Checked() ? value : PropertyValue(); },
                                                     [this](const PropertyValue& v) -> MaybeError {
                                                         const bool equal = v == value;
                                                         if (equal && group) group->checkedButton = this;
                                                         SetChecked(equal);
                                                         return std::nullopt;
                                                     },
                                                     &CheckedChanged()));
    return std::nullopt;
}

void RadioButton::onClick() {
    if (!group || group->checkedButton == this) return;
    RadioButton* old = group->checkedButton;
    // Recorded before either event is published, so a handler already sees the new button as the
    // checked one.
    group->checkedButton = this;
    if (old && old->Handle()) {
        SendMessageW(old->Handle(), BM_SETCHECK, BST_UNCHECKED, 0);
        old->checkedChangedPublisher.Publish();
    }
    SendMessageW(hWnd, BM_SETCHECK, BST_CHECKED, 0);
    checkedChangedPublisher.Publish();
}

void RadioButton::Dispose() {
    if (group) {
        // The group holds raw pointers, so a disposed button must leave both places.
        std::erase(group->buttons, this);
        if (group->checkedButton == this) group->checkedButton = nullptr;
    }
    Button::Dispose();
}

std::shared_ptr<LayoutItem> RadioButton::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    const ::Size s = buttonSize(ctx->dpi);
    return std::make_shared<FixedLayoutItem>(0, s, s);
}
