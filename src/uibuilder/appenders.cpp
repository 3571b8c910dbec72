// The builder's widget appenders: make in the current parent, then set.

#include "uibuilder/kelvraui.h"

#include <utility>

namespace {

// The widget, made and added to its parent, or a stop with the toolkit's message.
template <typename T>
std::shared_ptr<T> made(Result<std::shared_ptr<T>> result) {
    // The dereference below needs a value, so this relies on stop() not returning.
    if (!result) stop(result.error().Message());
    return *result;
}

Alignment2D textAlignment(LabelAlign align) {
    switch (align) {
    case LabelAlign::Left: return AlignHNearVCenter;
    case LabelAlign::Center: return AlignHCenterVCenter;
    case LabelAlign::Right: return AlignHFarVCenter;
    }
    // Each enumerator returns above; a new one needs its own case, or reaching this point is
    // undefined behaviour.
    std::unreachable();
}

}  // namespace

::PushButton* KelvraUI::PushButton(const std::wstring& text, std::function<void()> onClicked) {
    auto b = made(NewPushButton(CurrentParent()));
    logFailure(b->SetText(text), L"setting the button's text");
    if (onClicked) b->Clicked().Attach(std::move(onClicked));
    // The shared pointer ends with this call, so the raw pointer is good only as long as the
    // parent keeps the widget. The other appenders return theirs on the same terms.
    return b.get();
}

::CheckBox* KelvraUI::CheckBox(const std::wstring& text, bool checked, std::function<void()> onCheckStateChanged) {
    auto c = made(NewCheckBox(CurrentParent()));
    logFailure(c->SetText(text), L"setting the check box's text");
    // Set before the handler is attached, so the initial state does not reach the caller's
    // function as a change.
    c->SetChecked(checked);
    if (onCheckStateChanged) c->CheckStateChanged().Attach(std::move(onCheckStateChanged));
    return c.get();
}

::RadioButton* KelvraUI::RadioButton(const std::wstring& text, PropertyValue value) {
    auto r = made(NewRadioButton(CurrentParent()));
    logFailure(r->SetText(text), L"setting the radio button's text");
    r->SetValue(std::move(value));
    return r.get();
}

ComboBox* KelvraUI::DropDownBox(const std::vector<std::wstring>& items, int currentIndex) {
    auto d = made(NewDropDownBox(CurrentParent()));
    logFailure(d->SetModel(items), L"filling the drop-down box");
    // The index refers to the items, so the model has to be in place first.
    logFailure(d->SetCurrentIndex(currentIndex), L"choosing the drop-down box's item");
    return d.get();
}

::NumberEdit* KelvraUI::NumberEdit(std::optional<int> value) {
    auto n = made(NewNumberEdit(CurrentParent()));
    // Without a value the edit keeps the state it was made with, which is not the same as passing
    // 0.
    if (value) logFailure(n->SetValue(static_cast<double>(*value)), L"setting the number edit's value");
    return n.get();
}

::LineEdit* KelvraUI::LineEdit(std::optional<std::wstring> text) {
    auto e = made(NewLineEdit(CurrentParent()));
    // An empty string is still set; only an absent one skips the call.
    if (text) logFailure(e->SetText(*text), L"setting the line edit's text");
    return e.get();
}

::Label* KelvraUI::Label(const std::wstring& text, LabelAlign align) {
    auto l = made(NewLabelWithStyle(CurrentParent(), 0));
    logFailure(l->SetText(text), L"setting the label's text");
    logFailure(l->SetTextAlignment(textAlignment(align)), L"aligning the label's text");
    return l.get();
}

::ImageView* KelvraUI::ImageView(std::optional<ImageViewMode> mode) {
    auto v = made(NewImageView(CurrentParent()));
    if (mode) v->SetMode(*mode);
    return v.get();
}

::ProgressBar* KelvraUI::ProgressBar(int minimum, int maximum, int position) {
    auto p = made(NewProgressBar(CurrentParent()));
    SendMessageW(p->Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
    SendMessageW(p->Handle(), PBM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
    return p.get();
}

Spacer* KelvraUI::HSpacer() {
    // The growable and greedy flags are given for the horizontal axis alone; vertically the spacer
    // may only shrink.
    auto s = made(newSpacer(CurrentParent(), ShrinkableHorz | ShrinkableVert | GrowableHorz | GreedyHorz, {}, false));
    return s.get();
}

::TableView* KelvraUI::TableView(std::shared_ptr<TableModel> model, const std::vector<TvHeader>& headers, bool checkBoxes,
                                 bool multiSelection) {
    auto tv = made(NewTableView(CurrentParent()));
    tv->SetCheckBoxes(checkBoxes);
    logFailure(tv->SetMultiSelection(multiSelection), L"setting the table's selection mode");
    // A refused model ends the build, whereas a refused selection mode is only logged.
    if (MaybeError err = tv->SetModel(std::move(model))) stop(err->Message());
    for (const TvHeader& h : headers) {
        // The column is filled in before it joins the table. Until then its setters only store,
        // and Add() inserts the list-view column once with title, width and alignment together. A
        // header width of 0 is stored as 0 and shown as 100.
        auto c = NewTableViewColumn();
        logFailure(c->SetTitle(h.Title), L"setting the column's title");
        logFailure(c->SetWidth(h.Width), L"setting the column's width");
        // Compared exactly: "Left" or "" leave the default.
        if (h.Align == L"left") logFailure(c->SetAlignment(AlignNear), L"aligning the column");
        else if (h.Align == L"center") logFailure(c->SetAlignment(AlignCenter), L"aligning the column");
        else if (h.Align == L"right") logFailure(c->SetAlignment(AlignFar), L"aligning the column");
        // Adding appends, so the order of the headers becomes the model's column order.
        if (MaybeError err = tv->Columns().Add(c)) stop(err->Message());
    }
    return tv.get();
}
