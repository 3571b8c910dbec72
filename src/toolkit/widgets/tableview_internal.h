#pragma once
// What the table view's source files share: its timers and the header tool tip record.

#include <windows.h>
#include <commctrl.h>

// The outer window's timers for the delayed change events.
inline constexpr UINT_PTR currentIndexTimer = 1;
inline constexpr UINT_PTR selectedIndexesTimer = 2;

// The shared tool tip's record for a header: text set directly, not asked for.
inline TTTOOLINFOW headerToolInfo(HWND hdr, const wchar_t* text) {
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof(ti);
    ti.uFlags = TTF_IDISHWND;
    ti.hwnd = GetParent(hdr);
    ti.uId = reinterpret_cast<UINT_PTR>(hdr);
    ti.lpszText = const_cast<wchar_t*>(text);
    return ti;
}
