/*
 * A button that widens with its container and hands the default frame back when it loses the
 * focus.
 */
#pragma once

#include "toolkit/widgets/button.h"
#include "toolkit/core/container.h"

class PushButton : public Button {
public:
    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
};

Result<std::shared_ptr<PushButton>> NewPushButton(Container* parent);
