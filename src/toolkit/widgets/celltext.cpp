/*
 * Turns a model value into the text of a table cell and copies such text into a fixed buffer.
 * CellText() picks the rule by the value's type; only integers go through the format string, which
 * applyFormat() scans and formatInteger() carries out one directive at a time.
 */
#include "toolkit/widgets/celltext.h"

#include <algorithm>
#include <cstdio>
#include <cwchar>

namespace {

// One printf-style conversion applied to an integer: flags, width and
// precision are kept, the length is made 64-bit.
std::wstring formatInteger(const std::wstring& directive, wchar_t conversion, std::int64_t v) {
    // The directive comes without its conversion letter: "%05" with 'd' becomes "%05lld", so 42
    // gives "00042". 'v' and 's' are treated as 'd'.
    std::wstring fmt = directive;
    if (conversion == L'v' || conversion == L's') conversion = L'd';
    fmt += L"ll";
    fmt += conversion;
    wchar_t buf[128];
    const int n = std::swprintf(buf, 128, fmt.c_str(), static_cast<long long>(v));
    // swprintf returns a negative number when the text does not fit the buffer, and the directive
    // then yields nothing.
    return n < 0 ? std::wstring() : std::wstring(buf, static_cast<size_t>(n));
}

std::wstring applyFormat(const std::wstring& format, std::int64_t v) {
    std::wstring out;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%') {
            out += format[i];
            continue;
        }
        if (i + 1 < format.size() && format[i + 1] == L'%') {
            out += L'%';
            ++i;
            continue;
        }
        size_t j = i + 1;
        while (j < format.size() && std::wcschr(L"-+ #0123456789.", format[j])) ++j;
        if (j < format.size() && std::wcschr(L"vdisxXo", format[j])) {
            // Each directive formats the same value, so "%d (%x)" with 255 gives "255 (ff)".
            out += formatInteger(format.substr(i, j - i), format[j], v);
            i = j;
        } else {
            // Without a known conversion the percent sign is ordinary text and scanning goes on
            // right after it, so "5%" stays "5%".
            out += format[i];
        }
    }
    return out;
}

}  // namespace

std::wstring CellText(const TableValue& value, const std::wstring& format, int precision, NumberSeparators separators) {
    if (const auto* s = std::get_if<std::wstring>(&value)) return *s;
    if (const auto* d = std::get_if<double>(&value)) return FormatFloatGrouped(*d, precision == 0 ? 2 : precision, separators);
    if (const auto* b = std::get_if<bool>(&value)) return *b ? L"\u2714" : L"";
    if (const auto* i = std::get_if<std::int64_t>(&value)) return applyFormat(format, *i);
    return L"";
}

void copyCellText(const std::wstring& text, wchar_t* buffer, int capacity) {
    if (!buffer || capacity <= 0) return;
    // One unit is reserved for the terminator: with capacity 5, "abcdef" is stored as "abcd".
    const size_t n = std::min(text.size(), static_cast<size_t>(capacity - 1));
    std::wmemcpy(buffer, text.data(), n);
    buffer[n] = L'\0';
}
