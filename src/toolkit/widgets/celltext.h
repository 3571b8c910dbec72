#pragma once
// What a table cell shows for a model value, and how it reaches a list
// view's text buffer.

#include <string>

#include "toolkit/base/numberformat.h"
#include "toolkit/base/tablemodel.h"

// Text as it is; floating-point numbers grouped with precision decimals (0
// means 2); true as "✔" and false as nothing; anything else through the
// printf-style format, where "%v" is the value's natural form.
std::wstring CellText(const TableValue& value, const std::wstring& format, int precision, NumberSeparators separators);

// Copies at most capacity - 1 units and always terminates, so a longer text
// is cut. Nothing is written without a buffer.
void copyCellText(const std::wstring& text, wchar_t* buffer, int capacity);
