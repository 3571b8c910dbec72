#pragma once

#include "toolkit/widgets/button.h"
#include "toolkit/core/container.h"

class RadioButton;

// Consecutive radio buttons of one container.
class RadioButtonGroup {
public:
    std::vector<RadioButton*> Buttons() const { return buttons; }
    RadioButton* CheckedButton() const { return checkedButton; }

    std::vector<RadioButton*> buttons;
    RadioButton* checkedButton = nullptr;
};

class RadioButton : public Button {
public:
    RadioButtonGroup* Group() const { return group.get(); }
    const PropertyValue& Value() const { return value; }
    void SetValue(PropertyValue v) { value = std::move(v); }

    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    MaybeError initKind() override;
    void Dispose() override;
    // Only the checked button of a group takes the focus after a layout pass.
    bool focusableAfterLayout() const override { return Checked(); }

    std::shared_ptr<RadioButtonGroup> group;
    PropertyValue value;

protected:
    void onClick() override;
};

Result<std::shared_ptr<RadioButton>> NewRadioButton(Container* parent);
