#pragma once
// Number text in the locale's separators, for the number edit and table cells.

#include <string>

struct NumberSeparators {
    wchar_t Decimal = L'.';
    wchar_t Group = L',';
};

// Fixed-point with max(precision, 1) fractional digits, correctly rounded;
// the integer digits grouped in threes. At precision 0 the one fractional
// digit and the separator are dropped again. "NaN", "+Inf" and "-Inf" as such.
std::wstring FormatFloatGrouped(double value, int precision, NumberSeparators separators);
// Fixed-point with exactly precision fractional digits, without grouping;
// an exact half at the last digit goes to the even neighbour.
std::wstring FormatFloat(double value, int precision, NumberSeparators separators);
