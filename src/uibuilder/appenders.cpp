// The builder's widget appenders: make in the current parent, then set.

#include "uibuilder/kelvraui.h"

#include <utility>

namespace {

// The widget, made and added to its parent, or a stop with the toolkit's message.
template <typename T>
std::shared_ptr<T> made(Result<std::shared_ptr<T>> result) {
    if (!result) stop(result.error().Message());
    return *result;
}

Alignment2D textAlignment(LabelAlign align) {
    switch (align) {
    case LabelAlign::Left: return AlignHNearVCenter;
    case LabelAlign::Center: return AlignHCenterVCenter;
    case LabelAlign::Right: return AlignHFarVCenter;
    }
    std::unreachable();
}

}  // namespace

::PushButton* KelvraUI::PushButton(const std::wstring& text, std::function<void()> onClicked) {
    auto b = made(NewPushButton(CurrentParent()));
    std::ignore = b->SetText(text);
    if (onClicked) b->Clicked().Attach(std::move(onClicked));
    return b.get();
}

::CheckBox* KelvraUI::CheckBox(const std::wstring& text, bool checked, std::function<void()> onCheckStateChanged) {
    auto c = made(NewCheckBox(CurrentParent()));
    std::ignore = c->SetText(text);
    c->SetChecked(checked);
    if (onCheckStateChanged) c->CheckStateChanged().Attach(std::move(onCheckStateChanged));
    return c.get();
}

::RadioButton* KelvraUI::RadioButton(const std::wstring& text, PropertyValue value) {
    auto r = made(NewRadioButton(CurrentParent()));
    std::ignore = r->SetText(text);
    r->SetValue(std::move(value));
    return r.get();
}

ComboBox* KelvraUI::DropDownBox(const std::vector<std::wstring>& items, int currentIndex) {
    auto d = made(NewDropDownBox(CurrentParent()));
    logFailure(d->SetModel(items), L"filling the drop-down box");
    logFailure(d->SetCurrentIndex(currentIndex), L"choosing the drop-down box's item");
    return d.get();
}

::NumberEdit* KelvraUI::NumberEdit(std::optional<int> value) {
    auto n = made(NewNumberEdit(CurrentParent()));
    if (value) logFailure(n->SetValue(static_cast<double>(*value)), L"setting the number edit's value");
    return n.get();
}

::LineEdit* KelvraUI::LineEdit(std::optional<std::wstring> text) {
    auto e = made(NewLineEdit(CurrentParent()));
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
    auto s = made(newSpacer(CurrentParent(), ShrinkableHorz | ShrinkableVert | GrowableHorz | GreedyHorz, {}, false));
    return s.get();
}

::TableView* KelvraUI::TableView(std::shared_ptr<TableModel> model, const std::vector<TvHeader>& headers, bool checkBoxes,
                                 bool multiSelection) {
    auto tv = made(NewTableView(CurrentParent()));
    tv->SetCheckBoxes(checkBoxes);
    std::ignore = tv->SetMultiSelection(multiSelection);
    if (MaybeError err = tv->SetModel(std::move(model))) stop(err->Message());
    for (const TvHeader& h : headers) {
        auto c = NewTableViewColumn();
        std::ignore = c->SetTitle(h.Title);
        std::ignore = c->SetWidth(h.Width);
        // Compared exactly: "Left" or "" leave the default.
        if (h.Align == L"left") std::ignore = c->SetAlignment(AlignNear);
        else if (h.Align == L"center") std::ignore = c->SetAlignment(AlignCenter);
        else if (h.Align == L"right") std::ignore = c->SetAlignment(AlignFar);
        if (MaybeError err = tv->Columns().Add(c)) stop(err->Message());
    }
    return tv.get();
}
