/*
 * Keeps a native combo box in step with a list of strings. SetModel() refills the control and
 * restores the earlier choice by value, while SetCurrentIndex() and the control's notifications
 * move the selection and publish its changes. prevCurIndex is the index last recorded and decides
 * whether a change is news; currentValue is the item chosen, which outlives a refill;
 * selChangeIndex is the index to put back when a selection is cancelled, or -1.
 */
#include "toolkit/widgets/combobox.h"

#include <algorithm>

#include "toolkit/draw/metrics.h"

Result<std::shared_ptr<ComboBox>> newComboBoxWithStyle(Container* parent, DWORD style) {
    auto cb = std::make_shared<ComboBox>();
    // Editable() reads this member and not the window's style, so it is set before the widget is
    // initialised.
    cb->style = style;
    if (MaybeError err = InitWidget(cb.get(), parent, L"COMBOBOX", style | WS_VISIBLE | WS_VSCROLL | WS_TABSTOP, 0))
        return std::unexpected(*err);
    return cb;
}

MaybeError ComboBox::initKind() {
    if (MaybeError err = WidgetBase::initKind()) return err;
    prevCurIndex = -1;
    selChangeIndex = -1;
    // The text of an editable box can change by typing, whereas that of a drop-down list changes
    // only with the selection, so the text-based properties watch different events.
    Event* textEvent = Editable() ? &TextChanged() : &CurrentIndexChanged();
    MustRegisterProperty(L"CurrentIndex", ::Property([this] { return PropertyValue(static_cast<std::int64_t>(CurrentIndex())); },
                                                     [this](const PropertyValue& v) -> MaybeError {
                                                         const auto* n = std::get_if<std::int64_t>(&v);
                                                         if (!n) return Error(L"integer value required");
                                                         return SetCurrentIndex(static_cast<int>(*n));
                                                     },
                                                     &CurrentIndexChanged()));
    MustRegisterProperty(L"Text", newStringProperty(
                                 [this] { return Text(); }, [this](const std::wstring& s) { return SetText(s); }, textEvent));
    MustRegisterProperty(L"CurrentItem", ::Property([this] { return valueAt(CurrentIndex()); }, nullptr, &CurrentIndexChanged()));
    MustRegisterProperty(L"HasCurrentItem", newReadOnlyBoolProperty([this] { return CurrentIndex() >= 0; }, &CurrentIndexChanged()));
    MustRegisterProperty(L"TextNotEmpty", newReadOnlyBoolProperty([this] { return !Text().empty(); }, textEvent));
    MustRegisterProperty(L"Value", ::Property([this] { return valueAt(CurrentIndex()); },
                                              [this](const PropertyValue& v) -> MaybeError {
                                                  // The first equal item wins when the list holds
                                                  // duplicates; a value that is not in the list clears
                                                  // the selection.
                                                  for (size_t i = 0; i < model.size(); ++i)
                                                      if (valueAt(static_cast<int>(i)) == v) return SetCurrentIndex(static_cast<int>(i));
                                                  return SetCurrentIndex(-1);
                                              },
                                              textEvent));
    return std::nullopt;
}

PropertyValue ComboBox::valueAt(int index) const {
    // An index of -1, meaning no selection, gives the empty property value.
    if (index < 0 || static_cast<size_t>(index) >= model.size()) return {};
    return model[static_cast<size_t>(index)];
}

MaybeError ComboBox::SetModel(std::vector<std::wstring> items) {
    model = std::move(items);
    if (MaybeError err = resetItems()) return err;
    if (!Editable() && model.size() == 1)
        if (MaybeError err = SetCurrentIndex(0)) return err;
    Invalidate();
    return std::nullopt;
}

// Refills the control from the model and selects currentValue again. If "B" was at index 1 and the
// new list is "B", "C", the selection moves to 0 and is announced; if "B" stays at 1, prevCurIndex
// still matches and nothing is published. A value that has gone ends with no selection.
MaybeError ComboBox::resetItems() {
    SetSuspended(true);
    selChangeIndex = -1;
    // Errors are collected here and not returned at once, so that the layout request and the end
    // of suspension below are reached on failure too.
    MaybeError result;
    if (SendMessageW(hWnd, CB_RESETCONTENT, 0, 0) == CB_ERR) result = Error(L"SendMessage(CB_RESETCONTENT)");
    maxItemTextWidth = 0;
    for (size_t i = 0; !result && i < model.size(); ++i) {
        // Inserting at an explicit index keeps the control's order equal to the model's, on which
        // valueAt() depends.
        const LRESULT r = SendMessageW(hWnd, CB_INSERTSTRING, i, reinterpret_cast<LPARAM>(model[i].c_str()));
        if (r == CB_ERR || r == CB_ERRSPACE) result = Error(L"SendMessage(CB_INSERTSTRING)");
    }
    if (!result) {
        if (!std::holds_alternative<std::monostate>(currentValue)) {
            if (::Property* p = Property(L"Value")) result = p->Set(currentValue);
        } else {
            result = SetCurrentIndex(-1);
        }
    }
    RequestLayout();
    SetSuspended(false);
    return result;
}

MaybeError ComboBox::SetCurrentIndex(int index) {
    const LRESULT r = SendMessageW(hWnd, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
    // CB_SETCURSEL returns the index it selected, or -1 on failure and also when asked to clear.
    // Comparing with the request covers both: 7 in a list of three returns -1 and is an error,
    // while -1 returns -1 and succeeds.
    if (static_cast<int>(static_cast<std::int32_t>(r)) != index) return Error(L"invalid index");
    if (index != prevCurIndex) {
        // Both members are updated before the event, so a handler that asks for the current state,
        // or sets the same index again, meets consistent values.
        currentValue = index == -1 ? PropertyValue() : valueAt(index);
        prevCurIndex = index;
        currentIndexChangedPublisher.Publish();
    }
    return std::nullopt;
}

int ComboBox::measureMaxItemTextWidth(int dpi) {
    if (maxItemTextWidth > 0) return maxItemTextWidth;
    int widest = 0;
    for (const auto& item : model) {
        const int w = textWidth(Font(), dpi, item);
        // A failed measurement leaves the stored width at 0, so the next layout measures again.
        if (w < 0) return -1;
        widest = std::max(widest, w);
    }
    maxItemTextWidth = widest;
    return widest;
}

std::shared_ptr<LayoutItem> ComboBox::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    const int itemWidth = model.empty() ? 0 : measureMaxItemTextWidth(ctx->dpi);
    // Room for the widest item, the drop-down arrow and 8 pixels, but at least 30 dialog units: an
    // item of 100 with a scroll bar width of 17 asks for 125.
    const int width = std::max(dialogUnitsToPixels(Font(), ctx->dpi, {30, 0}).Width,
                               itemWidth + GetSystemMetricsForDpi(SM_CXVSCROLL, ctx->dpi) + 8);
    const int height = dialogUnitsToPixels(Font(), ctx->dpi, {0, 12}).Height + 1;
    const ::LayoutFlags flags = Editable() ? (GrowableHorz | GreedyHorz) : GrowableHorz;
    return std::make_shared<FixedLayoutItem>(flags, ::Size{width, height}, ::Size{width, height});
}

LRESULT ComboBox::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_COMMAND:
        switch (HIWORD(wParam)) {
        case CBN_SELCHANGE:
            selChangeIndex = CurrentIndex();
            currentIndexChangedPublisher.Publish();
            break;
        case CBN_EDITCHANGE:
            editing = true;
            // Typing replaces the choice made from the list, so a later cancel has no index to
            // restore.
            selChangeIndex = -1;
            textChangedPublisher.Publish();
            break;
        case CBN_SELENDOK: {
            const int sel = CurrentIndex();
            // An editable box announces even an unchanged index, since its text may have been
            // edited since that item was chosen.
            if (Editable() || sel != prevCurIndex) {
                currentValue = sel == -1 ? PropertyValue() : valueAt(sel);
                currentIndexChangedPublisher.Publish();
                prevCurIndex = sel;
                return 0;
            }
            selChangeIndex = -1;
            break;
        }
        case CBN_SELENDCANCEL:
            // An index below the item count is always taken.
            if (selChangeIndex != -1 && static_cast<size_t>(selChangeIndex) < model.size())
                logFailure(SetCurrentIndex(selChangeIndex), L"restoring the chosen item");
            selChangeIndex = -1;
            break;
        default:
            break;
        }
        return 0;
    case WM_MOUSEWHEEL:
        // When the widget is not effectively enabled, the wheel message ends here, before it can
        // move the selection.
        if (!enabledEffective()) return 0;
        break;
    default:
        break;
    }
    return WidgetBase::WndProc(hwnd, msg, wParam, lParam);
}
