/*
 * Declares a check box whose two- or three-valued state is kept by the native control and read
 * back by message, so no copy here can go stale.
 */
#pragma once

#include "toolkit/widgets/button.h"
#include "toolkit/core/container.h"

/* The values equal the control's own constants, so states pass to and from its messages by a plain
   cast. */
enum CheckState { CheckUnchecked = BST_UNCHECKED, CheckChecked = BST_CHECKED, CheckIndeterminate = BST_INDETERMINATE };

class CheckBox : public Button {
public:
    ::CheckState CheckState() const { return static_cast<::CheckState>(SendMessageW(hWnd, BM_GETCHECK, 0, 0)); }
    void SetCheckState(::CheckState state);
    Event& CheckStateChanged() { return checkStateChangedPublisher.Event(); }
    bool Tristate() const { return (GetWindowLongPtrW(hWnd, GWL_STYLE) & 0xF) == BS_AUTO3STATE; }
    void SetTristate(bool tristate);

    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    MaybeError initKind() override;

    EventPublisher checkStateChangedPublisher;

protected:
    void setCheckedState(bool checked) override;
    void onClick() override;
};

Result<std::shared_ptr<CheckBox>> NewCheckBox(Container* parent);
