#include "toolkit/widgets/numberedit.h"

#include <commctrl.h>
#include <windowsx.h>

#include <charconv>
#include <cmath>
#include <cstdio>
#include <utility>

#include "toolkit/core/form.h"
#include "toolkit/draw/metrics.h"

namespace numbertext {

std::wstring fromValue(double value, int decimals, NumberSeparators separators) {
    if (decimals <= 0) return FormatFloat(value, 0, separators);
    return FormatFloatGrouped(value, decimals, separators);
}

std::optional<double> parse(std::wstring number, NumberSeparators separators) {
    if (size_t k = number.find(separators.Decimal); k != std::wstring::npos) number[k] = L'.';
    if (number.empty() || number == L".") return 0.0;
    std::string narrow;
    for (wchar_t c : number) {
        if (c > 0x7f) return std::nullopt;
        narrow += static_cast<char>(c);
    }
    double v = 0;
    const char* end = narrow.data() + narrow.size();
    auto [ptr, ec] = std::from_chars(narrow.data(), end, v);
    if (ec != std::errc() || ptr != end) return std::nullopt;
    return v;
}

double rounded(double value, int decimals) {
    if (!std::isfinite(value)) return value;
    const NumberSeparators plain{L'.', L','};
    return parse(FormatFloat(value, decimals < 0 ? 0 : decimals, plain), plain).value_or(value);
}

bool inRange(double v, double min, double max) { return min == max || (v >= min && v <= max); }

double stepped(double value, double delta, double min, double max) {
    const double x = value + delta;
    if (min == max) return x;
    if (x < min) return min;
    if (x > max) return max;
    return x;
}

Typed apply(std::wstring n, int s, int e, Op op, wchar_t ch, bool& editMode, int decimals, NumberSeparators separators) {
    const bool hadSelection = s < e;
    if (!editMode) {
        int groupsBefore = 0;
        if (decimals >= 1)
            for (int i = 0; i < s && i < static_cast<int>(n.size()); ++i)
                if (n[static_cast<size_t>(i)] == separators.Group) ++groupsBefore;
        if (hadSelection) n.erase(static_cast<size_t>(s), static_cast<size_t>(e - s));
        if (decimals > 0) {
            std::erase(n, separators.Group);
            s -= groupsBefore;
        }
        editMode = true;
    } else if (hadSelection) {
        n.erase(static_cast<size_t>(s), static_cast<size_t>(e - s));
    }
    switch (op) {
    case Op::Insert:
        n.insert(static_cast<size_t>(s), 1, ch);
        ++s;
        break;
    case Op::DeleteForward:
        if (!hadSelection && s < static_cast<int>(n.size())) n.erase(static_cast<size_t>(s), 1);
        break;
    case Op::DeleteBackward:
        if (!hadSelection && s > 0) {
            n.erase(static_cast<size_t>(s - 1), 1);
            --s;
        }
        break;
    }
    return {n, s};
}

bool accepts(wchar_t ch, const std::wstring& n, int s, int e, int decimals, double min, double max,
             NumberSeparators separators) {
    const int len = static_cast<int>(n.size());
    const size_t sep = n.find(separators.Decimal);
    const int k = sep == std::wstring::npos ? -1 : static_cast<int>(sep);
    if (ch == L'-') {
        if ((min != max && min >= 0) || s > 0) return false;
        return n.find(L'-') == std::wstring::npos || e > 0;
    }
    if (ch >= L'0' && ch <= L'9') return !(s == e && decimals > 0 && k >= 0 && k < s && k < len - decimals);
    if (ch == separators.Decimal) {
        if (decimals == 0) return false;
        if (s == e && s == 0 && !n.empty() && n[0] == L'-') return false;
        if (e < len - decimals) return false;
        if (k >= 0 && !(s < k && k <= e)) return false;
        return true;
    }
    return false;
}

}  // namespace numbertext

using numbertext::Op;

int NumberLineEdit::numberEnd() const {
    const int len = static_cast<int>(SendMessageW(hWnd, WM_GETTEXTLENGTH, 0, 0));
    return std::max(numberStart(), len - static_cast<int>(suffix.size()));
}

std::wstring NumberLineEdit::numberPart() const {
    const std::wstring t = text();
    const size_t start = std::min(prefix.size(), t.size());
    const size_t end = std::max(start, t.size() >= suffix.size() ? t.size() - suffix.size() : 0);
    return t.substr(start, end - start);
}

std::pair<int, int> NumberLineEdit::selection() const {
    DWORD start = 0, end = 0;
    SendMessageW(hWnd, EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    const int ns = numberStart(), ne = numberEnd();
    auto rel = [&](int p) { return std::clamp(p, ns, ne) - ns; };
    return {rel(static_cast<int>(start)), rel(static_cast<int>(end))};
}

int NumberLineEdit::charFromPos(LPARAM lParam) const {
    return LOWORD(SendMessageW(hWnd, EM_CHARFROMPOS, 0, lParam));
}

void NumberLineEdit::selectNumber() { SendMessageW(hWnd, EM_SETSEL, static_cast<WPARAM>(numberStart()), numberEnd()); }

MaybeError NumberLineEdit::setTextFromValue(double v) {
    const NumberSeparators seps{decimalSepB(), groupSepB()};
    return SetText(prefix + numbertext::fromValue(v, decimals, seps) + suffix);
}

MaybeError NumberLineEdit::setValue(bool reformat, double v) {
    // A value taken with more decimals than shown would act unlike what is on screen.
    v = numbertext::rounded(v, decimals);
    wheelCarry = 0;
    if (reformat)
        if (MaybeError err = setTextFromValue(v)) return err;
    if (v != value || std::isnan(v)) {
        value = v;
        valueChangedPublisher.Publish();
    }
    return std::nullopt;
}

bool NumberLineEdit::tryUpdateValue(bool reformat) {
    const auto v = numbertext::parse(numberPart(), {decimalSepB(), groupSepB()});
    if (!v || !numbertext::inRange(*v, minValue, maxValue)) return false;
    return !setValue(reformat, *v);
}

void NumberLineEdit::processChar(Op op, wchar_t ch) {
    auto [s, e] = selection();
    const auto typed = numbertext::apply(numberPart(), s, e, op, ch, inEditMode, decimals, {decimalSepB(), groupSepB()});
    logFailure(SetText(prefix + typed.number + suffix), L"setting the typed number");
    const int caret = numberStart() + typed.caret;
    SendMessageW(hWnd, EM_SETSEL, static_cast<WPARAM>(caret), caret);
    std::ignore = tryUpdateValue(false);  // A text that is no number yet keeps the last value.
}

void NumberLineEdit::incrementValue(double delta) {
    wheelCarry = 0;
    logFailure(setValue(true, numbertext::stepped(value, delta, minValue, maxValue)), L"stepping the number");
    selectNumber();
}

void NumberLineEdit::wheelValue(double delta) {
    // Whole units of the last shown decimal are taken; the rest waits for the
    // next turn, so a quarter notch up and back leaves the value as it was.
    const double total = wheelCarry + delta;
    const double unit = std::pow(10.0, -decimals);
    const double steps = std::trunc(total / unit + std::copysign(1e-9, total));
    const double wanted = value + steps * unit;
    const double x = numbertext::stepped(value, steps * unit, minValue, maxValue);
    // A step cut short by the range leaves nothing to carry.
    const double carry = x == wanted ? total - steps * unit : 0;
    if (steps != 0) logFailure(setValue(true, x), L"stepping the number by the wheel");
    wheelCarry = std::isfinite(carry) ? carry : 0;
    selectNumber();
}

LRESULT NumberLineEdit::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    // A disabled field takes no input, whoever sends it.
    const bool input = msg == WM_CHAR || msg == WM_KEYDOWN || msg == WM_PASTE || msg == WM_CUT || msg == WM_MOUSEWHEEL;
    if (input && !IsWindowEnabled(hwnd)) return 0;
    switch (msg) {
    case WM_SETFOCUS:
        if (owner) owner->invalidateBorderInParent();
        selectNumber();
        break;
    case WM_KILLFOCUS:
        if (owner) owner->invalidateBorderInParent();
        if (!setTextFromValue(value)) inEditMode = false;
        break;
    case WM_GETDLGCODE:
        if (wParam == VK_RETURN && (inEditMode || !enterButtonOf(this))) return DLGC_WANTALLKEYS;
        break;
    case EM_SETSEL: {
        const int start = static_cast<int>(wParam), end = static_cast<int>(lParam);
        const int ns = numberStart(), ne = numberEnd();
        const int s = start < ns ? ns : start;
        const int e = end < 0 || end > ne ? ne : end;
        if (s == start && e == end) break;
        SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(s), e);
        return 0;
    }
    case WM_KEYDOWN: {
        const auto [s, e] = selection();
        const int ns = numberStart(), ne = numberEnd();
        int caret = ns + e;
        if (POINT p; GetFocus() == hwnd && GetCaretPos(&p)) caret = charFromPos(MAKELPARAM(p.x, p.y));
        switch (wParam) {
        case VK_RETURN:
            if (ReadOnly() || !inEditMode) break;
            if (!setTextFromValue(value)) inEditMode = false;
            selectNumber();
            return 0;
        case VK_END:
            SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(shift ? ns + s : ne), ne);
            return 0;
        case VK_HOME:
            SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(ns), shift ? ns + e : ns);
            return 0;
        case VK_LEFT:
            if (caret > ns) break;
            if (!shift) SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(ns), ns);
            return 0;
        case VK_RIGHT:
            if (caret < ne) break;
            if (!shift) SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(ne), ne);
            return 0;
        case VK_UP:
        case VK_DOWN:
            if (!ReadOnly() && increment > 0) incrementValue(wParam == VK_UP ? increment : -increment);
            return 0;
        case VK_DELETE:
            if (ReadOnly()) break;
            processChar(Op::DeleteForward, 0);
            return 0;
        case kKeyA:
            if (GetKeyState(VK_CONTROL) >= 0) break;
            selectNumber();
            return 0;
        default:
            break;
        }
        break;
    }
    case WM_CHAR: {
        if (ReadOnly()) break;
        if (GetKeyState(VK_MENU) < 0) return 0;
        const auto ch = static_cast<wchar_t>(wParam);
        // The control characters the keyboard types: Ctrl+A is 1 (selecting
        // all is its key's work), Backspace types VK_BACK's code.
        constexpr wchar_t kCtrlA = 1, kFirstPrintable = L' ';
        if (GetKeyState(VK_CONTROL) < 0) {
            if (ch == kCtrlA) return 0;
            if (ch < kFirstPrintable) break;
        }
        if (ch == VK_BACK) {
            processChar(Op::DeleteBackward, 0);
            return 0;
        }
        const auto [s, e] = selection();
        if (numbertext::accepts(ch, numberPart(), s, e, decimals, minValue, maxValue, {decimalSepB(), groupSepB()}))
            processChar(Op::Insert, ch);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (const int pos = charFromPos(lParam); pos < numberStart() || pos > numberEnd()) return 0;
        break;
    case WM_LBUTTONDOWN: {
        const int pos = charFromPos(lParam);
        if (pos >= numberStart() && pos <= numberEnd()) break;
        ::SetFocus(hwnd);
        const int caret = pos < numberStart() ? numberStart() : numberEnd();
        SendMessageW(hwnd, EM_SETSEL, static_cast<WPARAM>(caret), caret);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        selectNumber();
        return 0;
    case WM_MOUSEWHEEL:
        if (ReadOnly() || increment <= 0) break;
        wheelValue(increment * GET_WHEEL_DELTA_WPARAM(wParam) / 120.0);
        return 0;
    case WM_PASTE: {
        if (ReadOnly()) break;
        const LRESULT result = LineEdit::WndProc(hwnd, msg, wParam, lParam);
        if (!tryUpdateValue(true)) logFailure(setTextFromValue(value), L"restoring the number after a paste");
        selectNumber();
        return result;
    }
    default:
        break;
    }
    return LineEdit::WndProc(hwnd, msg, wParam, lParam);
}

Result<std::shared_ptr<NumberEdit>> NewNumberEdit(Container* parent) {
    auto ne = std::make_shared<NumberEdit>();
    if (MaybeError err = ne->init(parent)) return std::unexpected(*err);
    return ne;
}

MaybeError NumberEdit::init(Container* parent) {
    if (MaybeError err = InitWidget(this, parent, numberEditWindowClass, WS_VISIBLE, WS_EX_CONTROLPARENT)) return err;
    auto fail = [this](Error err) -> MaybeError {
        Dispose();
        return err;
    };
    edit = std::make_shared<NumberLineEdit>();
    edit->owner = this;
    if (MaybeError err = initPart(this, edit.get(), L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL | ES_RIGHT,
                                  WS_EX_CLIENTEDGE))
        return fail(*err);
    if (MaybeError err = SetRange(-1.7976931348623157e308, 1.7976931348623157e308)) return fail(*err);
    if (MaybeError err = SetValue(0)) return fail(*err);
    auto number = [](const PropertyValue& v) -> std::optional<double> {
        if (const auto* d = std::get_if<double>(&v)) return *d;
        if (const auto* i = std::get_if<std::int64_t>(&v)) return static_cast<double>(*i);
        return std::nullopt;
    };
    MustRegisterProperty(L"MaxValue", ::Property([this] { return PropertyValue(MaxValue()); },
                                                 [this, number](const PropertyValue& v) -> MaybeError {
                                                     auto d = number(v);
                                                     return d ? SetRange(MinValue(), *d) : Error(L"number value required");
                                                 },
                                                 &MaxValueChanged()));
    MustRegisterProperty(L"MinValue", ::Property([this] { return PropertyValue(MinValue()); },
                                                 [this, number](const PropertyValue& v) -> MaybeError {
                                                     auto d = number(v);
                                                     return d ? SetRange(*d, MaxValue()) : Error(L"number value required");
                                                 },
                                                 &MinValueChanged()));
    MustRegisterProperty(L"Prefix", newStringProperty([this] { return Prefix(); },
                                                      [this](const std::wstring& s) { return SetPrefix(s); }, &PrefixChanged()));
    MustRegisterProperty(L"ReadOnly", newBoolProperty([this] { return ReadOnly(); }, [this](bool b) { return SetReadOnly(b); },
                                                      &edit->ReadOnlyChanged()));
    MustRegisterProperty(L"Suffix", newStringProperty([this] { return Suffix(); },
                                                      [this](const std::wstring& s) { return SetSuffix(s); }, &SuffixChanged()));
    MustRegisterProperty(L"Value", ::Property([this] { return PropertyValue(Value()); },
                                              [this, number](const PropertyValue& v) -> MaybeError {
                                                  auto d = number(v);
                                                  return d ? SetValue(*d) : Error(L"number value required");
                                              },
                                              &ValueChanged()));
    return std::nullopt;
}

MaybeError NumberEdit::SetValue(double v) {
    if (!numbertext::inRange(v, edit->minValue, edit->maxValue)) return Error(L"value out of range");
    return edit->setValue(true, v);
}

MaybeError NumberEdit::SetRange(double min, double max) {
    if (min > max) {
        wchar_t buf[160];
        std::swprintf(buf, 160, L"invalid range - min: %f, max: %f", min, max);
        return Error(buf);
    }
    const bool minChanged = min != edit->minValue, maxChanged = max != edit->maxValue;
    edit->minValue = min;
    edit->maxValue = max;
    if (min != max) {
        if (edit->value < min) {
            if (MaybeError err = edit->setValue(true, min)) return err;
        } else if (edit->value > max) {
            if (MaybeError err = edit->setValue(true, max)) return err;
        }
    }
    if (minChanged) minValueChangedPublisher.Publish();
    if (maxChanged) maxValueChangedPublisher.Publish();
    return std::nullopt;
}

MaybeError NumberEdit::SetDecimals(int n) {
    if (n < 0 || n > 8) return Error(L"decimals must >= 0 && <= 8");
    edit->decimals = n;
    return SetValue(edit->value);
}

MaybeError NumberEdit::SetPrefix(const std::wstring& text) {
    if (text == edit->prefix) return std::nullopt;
    std::wstring old = std::exchange(edit->prefix, text);
    if (MaybeError err = edit->setTextFromValue(edit->value)) {
        edit->prefix = std::move(old);
        return err;
    }
    prefixChangedPublisher.Publish();
    return std::nullopt;
}

MaybeError NumberEdit::SetSuffix(const std::wstring& text) {
    if (text == edit->suffix) return std::nullopt;
    std::wstring old = std::exchange(edit->suffix, text);
    if (MaybeError err = edit->setTextFromValue(edit->value)) {
        edit->suffix = std::move(old);
        return err;
    }
    suffixChangedPublisher.Publish();
    return std::nullopt;
}

MaybeError NumberEdit::SetReadOnly(bool b) {
    if (b != ReadOnly()) invalidateBorderInParent();
    return edit->SetReadOnly(b);
}

MaybeError NumberEdit::SetSpinButtonsVisible(bool b) {
    if (b == SpinButtonsVisible()) return std::nullopt;
    if (b) {
        hWndUpDown = CreateWindowExW(0, UPDOWN_CLASSW, nullptr,
                                     WS_CHILD | WS_VISIBLE | UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_HOTTRACK, 0, 0, 16, 20, hWnd,
                                     nullptr, nullptr, nullptr);
        if (!hWndUpDown) return lastError(L"CreateWindowEx");
        SendMessageW(hWndUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit->Handle()), 0);
        return std::nullopt;
    }
    if (!DestroyWindow(hWndUpDown)) return lastError(L"DestroyWindow");
    hWndUpDown = nullptr;
    return std::nullopt;
}

std::pair<int, int> NumberEdit::TextSelection() const {
    DWORD start = 0, end = 0;
    SendMessageW(edit->Handle(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    return {static_cast<int>(start), static_cast<int>(end)};
}

void NumberEdit::SetTextColor(COLORREF c) {
    edit->textColor = c;
    InvalidateRect(edit->Handle(), nullptr, TRUE);
}

std::shared_ptr<LayoutItem> NumberEdit::CreateLayoutItem(const std::shared_ptr<LayoutContext>& ctx) {
    const ::Size ideal = dialogUnitsToPixels(Font(), ctx->dpi, {50, 12});
    const ::Size min = dialogUnitsToPixels(Font(), ctx->dpi, {20, 12});
    return std::make_shared<FixedLayoutItem>(ShrinkableHorz | GrowableHorz, ideal, min);
}

LRESULT NumberEdit::WndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    switch (msg) {
    case WM_SETFOCUS:
        if (edit && edit->Handle()) ::SetFocus(edit->Handle());
        return 0;
    case WM_WINDOWPOSCHANGED:
        if (!(reinterpret_cast<const WINDOWPOS*>(lParam)->flags & SWP_NOSIZE) && edit && edit->Handle()) {
            const Rect r = ClientBoundsPixels();
            MoveWindow(edit->Handle(), 0, 0, r.Width, r.Height, TRUE);
            if (hWndUpDown) SendMessageW(hWndUpDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit->Handle()), 0);
        }
        break;
    case WM_COMMAND:
        if (edit && reinterpret_cast<HWND>(lParam) == edit->Handle()) return edit->WndProc(edit->Handle(), msg, wParam, lParam);
        break;
    case WM_NOTIFY: {
        const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
        if (hdr->hwndFrom == hWndUpDown && hdr->code == UDN_DELTAPOS) {
            edit->incrementValue(-edit->increment * reinterpret_cast<const NMUPDOWN*>(lParam)->iDelta);
            return 0;
        }
        break;
    }
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORSTATIC:
        if (edit && reinterpret_cast<HWND>(lParam) == edit->Handle()) {
            HDC dc = reinterpret_cast<HDC>(wParam);
            ::SetTextColor(dc, edit->textColor ? edit->textColor : GetSysColor(COLOR_WINDOWTEXT));
            if (edit->background && edit->background->kind() == Brush::Kind::Solid) {
                SetBkColor(dc, edit->background->Color());
                return reinterpret_cast<LRESULT>(edit->background->Handle());
            }
            const bool grey = msg == WM_CTLCOLORSTATIC;  // read-only or disabled
            SetBkColor(dc, GetSysColor(grey ? COLOR_BTNFACE : COLOR_WINDOW));
            return reinterpret_cast<LRESULT>(GetSysColorBrush(grey ? COLOR_BTNFACE : COLOR_WINDOW));
        }
        break;
    default:
        break;
    }
    return WidgetBase::WndProc(hwnd, msg, wParam, lParam);
}

void NumberEdit::Dispose() {
    auto keep = shared_from_this();
    if (edit) edit->owner = nullptr;
    hWndUpDown = nullptr;
    WidgetBase::Dispose();
}
