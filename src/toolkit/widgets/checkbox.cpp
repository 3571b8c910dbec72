/*
 * Creates check boxes and adds the three-valued check state to what a button offers. Whether the
 * state changes through SetChecked(), SetCheckState() or a click, CheckedChanged is published
 * first and CheckStateChanged second, so handlers of either event hear of each route.
 */
#include "toolkit/widgets/checkbox.h"

Result<std::shared_ptr<CheckBox>> NewCheckBox(Container* parent) {
    auto cb = std::make_shared<CheckBox>();
    // With BS_AUTOCHECKBOX the control switches its own state on a click, which is why onClick()
    // only announces.
    if (MaybeError err = InitWidget(cb.get(), parent, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0))
        return std::unexpected(*err);
    cb->SetBackground(Brush::NullBrush());
    return cb;
}

MaybeError CheckBox::initKind() {
    if (MaybeError err = Button::initKind()) return err;
    MustRegisterProperty(L"CheckState", ::Property([this] { return PropertyValue(static_cast<std::int64_t>(CheckState())); },
                                                   [this](const PropertyValue& v) -> MaybeError {
                                                       const auto* n = std::get_if<std::int64_t>(&v);
                                                       if (!n) return Error(L"integer value required");
                                                       SetCheckState(static_cast<::CheckState>(*n));
                                                       return std::nullopt;
                                                   },
                                                   &CheckStateChanged()));
    return std::nullopt;
}

void CheckBox::SetCheckState(::CheckState state) {
    if (state == CheckState()) return;
    SendMessageW(hWnd, BM_SETCHECK, state, 0);
    // Published for each state change, even from unchecked to indeterminate, where Checked() stays
    // false.
    checkedChangedPublisher.Publish();
    checkStateChangedPublisher.Publish();
}

void CheckBox::SetTristate(bool tristate) {
    // The low four bits of the style hold the button type, so the old type is cleared before the
    // new one is added.
    LONG_PTR style = GetWindowLongPtrW(hWnd, GWL_STYLE) & ~0xFLL;
    SendMessageW(hWnd, BM_SETSTYLE, style | (tristate ? BS_AUTO3STATE : BS_AUTOCHECKBOX), TRUE);
}

void CheckBox::setCheckedState(bool checked) {
    // The base step sets the control and publishes CheckedChanged; only the second event is left
    // to add here.
    Button::setCheckedState(checked);
    checkStateChangedPublisher.Publish();
}

void CheckBox::onClick() {
    checkedChangedPublisher.Publish();
    checkStateChangedPublisher.Publish();
}

std::shared_ptr<LayoutItem> CheckBox::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    const ::Size s = buttonSize(ctx->dpi);
    return std::make_shared<FixedLayoutItem>(0, s, s);
}
