#pragma once
// Texts of dialog controls.

#include <windows.h>

// Writes the last year of the copyright range into the first "%d" of the
// control's text. E_FAIL when the control has no text.
HRESULT FillYearPlaceholder(HWND hDialog, int idControl);

// The year that FillYearPlaceholder writes.
const int COPYRIGHT_LAST_YEAR = 2021;
