/*
 * Turns a double into text in two steps: std::to_chars writes the digits with '.' whatever the
 * locale, then the caller's separators are put in. Texts for NaN and the infinities skip the
 * second step.
 */
#include "toolkit/base/numberformat.h"

#include <charconv>
#include <cmath>

namespace {

// The value's fixed-point digits with '.' as the point, or the special texts.
std::wstring fixedDigits(double value, int precision) {
    if (std::isnan(value)) return L"NaN";
    if (std::isinf(value)) return value > 0 ? L"+Inf" : L"-Inf";
    // 309 integer digits at most, a sign, a point and the fraction.
    char buf[400];
    auto [end, ec] = std::to_chars(buf, buf + sizeof(buf), value, std::chars_format::fixed, precision);
    if (ec != std::errc()) return L"NaN";
    return std::wstring(buf, end);
}

bool special(const std::wstring& digits) { return digits == L"NaN" || digits == L"+Inf" || digits == L"-Inf"; }

}  // namespace

std::wstring FormatFloat(double value, int precision, NumberSeparators separators) {
    std::wstring s = fixedDigits(value, precision < 0 ? 0 : precision);
    if (special(s)) return s;
    if (size_t dot = s.find(L'.'); dot != std::wstring::npos) s[dot] = separators.Decimal;
    return s;
}

std::wstring FormatFloatGrouped(double value, int precision, NumberSeparators separators) {
    // At least one fractional digit guarantees a point to split at. At precision 0, 1234.56
    // becomes 1234.6 and then 1,234.
    const std::wstring s = fixedDigits(value, precision < 1 ? 1 : precision);
    if (special(s)) return s;
    const size_t sign = s[0] == L'-' ? 1 : 0;
    const size_t dot = s.find(L'.');
    const std::wstring integer = s.substr(sign, dot - sign);
    std::wstring out = s.substr(0, sign);
    for (size_t i = 0; i < integer.size(); ++i) {
        // A separator goes where a multiple of three digits remains: 1234567 gets one before 2 and
        // before 5. The test on i keeps 123456 from starting with one.
        if (i > 0 && (integer.size() - i) % 3 == 0) out += separators.Group;
        out += integer[i];
    }
    if (precision >= 1) {
        out += separators.Decimal;
        out += s.substr(dot + 1);
    }
    return out;
}
