#pragma once
// The number edit: an outer window holding a line edit that shows a value
// with a fixed number of decimals between a prefix and a suffix, lets only a
// number be typed, takes a typed number as soon as it parses and lies in
// range, steps with the arrow keys and the wheel, and shows the value again
// when the user leaves it.

#include <optional>
#include <string>

#include "toolkit/base/numberformat.h"
#include "toolkit/widgets/lineedit.h"

// The typing rules, without a window. N is the number part of the text;
// s and e the selection within it.
namespace numbertext {

// The number part for a value: no grouping with 0 decimals, an exact half
// going to the even neighbour; grouped with 1..8 decimals.
std::wstring fromValue(double value, int decimals, NumberSeparators separators);
// The first decimal separator read as ".", empty or "." as 0; none when the
// text is not a number.
std::optional<double> parse(std::wstring number, NumberSeparators separators);
// The value as the edit shows it with that many decimals, so that what it
// holds is what the user sees; NaN and the infinities as they are.
double rounded(double value, int decimals);
// A range applies unless min equals max.
bool inRange(double v, double min, double max);
// The value plus delta, held inside a range.
double stepped(double value, double delta, double min, double max);

enum class Op { Insert, DeleteForward, DeleteBackward };

struct Typed {
    std::wstring number;
    int caret = 0;
};
// One typed change: on the first one since the value was shown, grouping
// separators go (with decimals) and editMode is set.
Typed apply(std::wstring number, int s, int e, Op op, wchar_t ch, bool& editMode, int decimals, NumberSeparators separators);
// Whether a typed character is taken ("-", a digit or the decimal separator).
bool accepts(wchar_t ch, const std::wstring& number, int s, int e, int decimals, double min, double max,
             NumberSeparators separators);

}  // namespace numbertext

class NumberEdit;

class NumberLineEdit : public LineEdit {
public:
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;

    // The text rewritten from the value.
    MaybeError setTextFromValue(double v);
    MaybeError setValue(bool reformat, double v);
    bool tryUpdateValue(bool reformat);
    void processChar(numbertext::Op op, wchar_t ch);
    void incrementValue(double delta);
    // A wheel turn: fractions of a notch add up until they make a step the
    // shown value can take.
    void wheelValue(double delta);
    void selectNumber();
    // Start and end of the number part in the text.
    int numberStart() const { return static_cast<int>(prefix.size()); }
    int numberEnd() const;
    std::wstring numberPart() const;

    NumberEdit* owner = nullptr;
    std::wstring prefix, suffix;
    double value = 0;
    double minValue = -1.7976931348623157e308, maxValue = 1.7976931348623157e308;
    double increment = 1;
    int decimals = 0;
    EventPublisher valueChangedPublisher;
    bool inEditMode = false;
    // The part of the wheel's steps not yet taken by the rounded value.
    double wheelCarry = 0;

private:
    std::pair<int, int> selection() const;
    int charFromPos(LPARAM lParam) const;
};

class NumberEdit : public WidgetBase {
public:
    double Value() const { return edit->value; }
    // "value out of range" outside a set range; the text is rewritten even
    // when the value is unchanged.
    MaybeError SetValue(double v);
    Event& ValueChanged() { return edit->valueChangedPublisher.Event(); }
    double MinValue() const { return edit->minValue; }
    double MaxValue() const { return edit->maxValue; }
    MaybeError SetRange(double min, double max);
    int Decimals() const { return edit->decimals; }
    MaybeError SetDecimals(int n);
    double Increment() const { return edit->increment; }
    MaybeError SetIncrement(double step) {
        edit->increment = step;
        return std::nullopt;
    }
    std::wstring Prefix() const { return edit->prefix; }
    MaybeError SetPrefix(const std::wstring& text);
    std::wstring Suffix() const { return edit->suffix; }
    MaybeError SetSuffix(const std::wstring& text);
    Event& PrefixChanged() { return prefixChangedPublisher.Event(); }
    Event& SuffixChanged() { return suffixChangedPublisher.Event(); }
    Event& MinValueChanged() { return minValueChangedPublisher.Event(); }
    Event& MaxValueChanged() { return maxValueChangedPublisher.Event(); }
    bool ReadOnly() const { return edit->ReadOnly(); }
    MaybeError SetReadOnly(bool b);
    bool SpinButtonsVisible() const { return hWndUpDown != nullptr; }
    MaybeError SetSpinButtonsVisible(bool b);
    std::pair<int, int> TextSelection() const;
    void SetTextSelection(int start, int end) { edit->SetTextSelection(start, end); }
    std::shared_ptr<Brush> EditBackground() const { return edit->Background(); }
    void SetEditBackground(std::shared_ptr<Brush> b) { edit->SetBackground(std::move(b)); }
    COLORREF TextColor() const { return edit->textColor; }
    void SetTextColor(COLORREF c);
    std::wstring Text() const { return edit->Text(); }

    std::shared_ptr<LayoutItem> CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) override;
    LRESULT WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) override;
    bool needsWmSize() const override { return true; }
    void Dispose() override;

    MaybeError init(Container* parent);
    NumberSeparators separators() const { return {decimalSepB(), groupSepB()}; }

    std::shared_ptr<NumberLineEdit> edit;
    HWND hWndUpDown = nullptr;
    EventPublisher maxValueChangedPublisher, minValueChangedPublisher, prefixChangedPublisher, suffixChangedPublisher;
};

Result<std::shared_ptr<NumberEdit>> NewNumberEdit(Container* parent);
