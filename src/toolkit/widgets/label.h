#pragma once
// Labels: an outer toolkit window holding an inner system "static".

#include "toolkit/core/container.h"

enum EllipsisMode { EllipsisNone = 0, EllipsisEnd = SS_ENDELLIPSIS, EllipsisPath = SS_PATHELLIPSIS };

class StaticBase : public WidgetBase {
public:
    Alignment2D TextAlignment() const { return textAlignment; }
    MaybeError SetTextAlignment(Alignment2D a);
    COLORREF TextColor() const { return textColor; }
    void SetTextColor(COLORREF c) {
        textColor = c;
        Invalidate();
    }
    COLORREF textColorOverride() const override { return textColor; }

    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool partWndProc(WindowBase* part, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;
    void Dispose() override;

    // The inner system static, a part of the label.
    HWND hwndStatic = nullptr;
    Alignment2D textAlignment = AlignHNearVCenter;
    COLORREF textColor = 0;

    MaybeError initStatic(Container* parent, DWORD style);

protected:
    void placeInnerStatic();
    ::Size textSize(int dpi);
};

class Label : public StaticBase {
public:
    std::wstring Text() const { return text(); }
    // Sets both windows' text when it differs, requests a layout, then TextChanged.
    MaybeError SetText(const std::wstring& value);
    Event& TextChanged() { return textChangedPublisher.Event(); }
    // With an ellipsis the label may shrink below its text's width.
    ::EllipsisMode EllipsisMode() const { return ellipsisMode; }
    void SetEllipsisMode(::EllipsisMode mode);

    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;

    EventPublisher textChangedPublisher;
    ::EllipsisMode ellipsisMode = EllipsisNone;
};

Result<std::shared_ptr<Label>> NewLabelWithStyle(Container* parent, DWORD style);
inline Result<std::shared_ptr<Label>> NewLabel(Container* parent) { return NewLabelWithStyle(parent, 0); }
