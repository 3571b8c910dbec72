// The builder's widget appenders: make, set, append.

#include "uibuilder/kelvraui.h"

namespace {

// The widget, or a stop with the toolkit's message.
template <typename T>
std::shared_ptr<T> made(Result<std::shared_ptr<T>> result) {
    if (!result) stop(result.error().Message());
    return *result;
}

}  // namespace

::PushButton* KelvraUI::PushButton(const std::wstring& text, std::function<void()> onClicked) {
    auto b = made(NewPushButton(CurrentParent()));
    logFailure(b->SetText(text), L"setting the button's text");
    if (onClicked) b->Clicked().Attach(std::move(onClicked));
    Append(b);
    return b.get();
}

::CheckBox* KelvraUI::CheckBox(const std::wstring& text, bool checked, std::function<void()> onCheckStateChanged) {
    auto c = made(NewCheckBox(CurrentParent()));
    logFailure(c->SetText(text), L"setting the check box's text");
    c->SetChecked(checked);
    if (onCheckStateChanged) c->CheckStateChanged().Attach(std::move(onCheckStateChanged));
    Append(c);
    return c.get();
}

::RadioButton* KelvraUI::RadioButton(const std::wstring& text, PropertyValue value) {
    auto r = made(NewRadioButton(CurrentParent()));
    logFailure(r->SetText(text), L"setting the radio button's text");
    r->SetValue(std::move(value));
    Append(r);
    return r.get();
}

ComboBox* KelvraUI::DropDownBox(const std::vector<std::wstring>& items, std::initializer_list<int> index) {
    auto d = made(NewDropDownBox(CurrentParent()));
    logFailure(d->SetModel(items), L"filling the drop-down box");
    logFailure(d->SetCurrentIndex(index.size() ? *index.begin() : 0), L"choosing the drop-down box's item");
    Append(d);
    return d.get();
}

::NumberEdit* KelvraUI::NumberEdit(std::initializer_list<int> value) {
    auto n = made(NewNumberEdit(CurrentParent()));
    if (value.size()) logFailure(n->SetValue(static_cast<double>(*value.begin())), L"setting the number edit's value");
    Append(n);
    return n.get();
}

::LineEdit* KelvraUI::LineEdit(std::initializer_list<std::wstring> text) {
    auto e = made(NewLineEdit(CurrentParent()));
    if (text.size()) logFailure(e->SetText(*text.begin()), L"setting the line edit's text");
    Append(e);
    return e.get();
}

::Label* KelvraUI::Label(const std::wstring& text, std::initializer_list<LabelAlign> align) {
    auto l = made(NewLabelWithStyle(CurrentParent(), 0));
    logFailure(l->SetText(text), L"setting the label's text");
    const int a = align.size() ? *align.begin() : 0;
    logFailure(l->setTextAlignment1D(a == 1 ? 2 : a == 2 ? 3 : 1), L"aligning the label's text");
    Append(l);
    return l.get();
}

::ImageView* KelvraUI::ImageView(std::initializer_list<ImageViewMode> mode) {
    auto v = made(NewImageView(CurrentParent()));
    if (mode.size()) v->SetMode(*mode.begin());
    Append(v);
    return v.get();
}

::ProgressBar* KelvraUI::ProgressBar(int minimum, int maximum, int position) {
    auto p = made(NewProgressBar(CurrentParent()));
    SendMessageW(p->Handle(), PBM_SETPOS, static_cast<WPARAM>(position), 0);
    SendMessageW(p->Handle(), PBM_SETRANGE32, static_cast<WPARAM>(minimum), maximum);
    Append(p);
    return p.get();
}

Spacer* KelvraUI::HSpacer() {
    auto s = made(newSpacer(CurrentParent(), ShrinkableHorz | ShrinkableVert | GrowableHorz | GreedyHorz, {}, false));
    Append(s);
    return s.get();
}

::TableView* KelvraUI::TableView(std::shared_ptr<TableModel> model, const std::vector<TvHeader>& headers, bool checkBoxes,
                                 bool multiSelection) {
    auto tv = made(NewTableView(CurrentParent()));
    tv->SetCheckBoxes(checkBoxes);
    logFailure(tv->SetMultiSelection(multiSelection), L"setting the table's selection mode");
    if (MaybeError err = tv->SetModel(std::move(model))) stop(err->Message());
    for (const TvHeader& h : headers) {
        auto c = NewTableViewColumn();
        logFailure(c->SetTitle(h.Title), L"setting the column's title");
        logFailure(c->SetWidth(h.Width), L"setting the column's width");
        // Compared exactly: "Left" or "" leave the default.
        if (h.Align == L"left") logFailure(c->SetAlignment(AlignNear), L"aligning the column");
        else if (h.Align == L"center") logFailure(c->SetAlignment(AlignCenter), L"aligning the column");
        else if (h.Align == L"right") logFailure(c->SetAlignment(AlignFar), L"aligning the column");
        if (MaybeError err = tv->Columns().Add(c)) stop(err->Message());
    }
    Append(tv);
    return tv.get();
}
