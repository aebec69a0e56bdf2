/*
 * Rewrites a dialog control's text in place, with a year where its first "%d" stands.
 */
#include "ui/DialogText.h"

#include <cstdio>
#include <cstring>

HRESULT FillYearPlaceholder(HWND hDialog, int idControl)
{
    char szText[512] = {};
    if (GetDlgItemTextA(hDialog, idControl, szText, sizeof(szText)) == 0) return E_FAIL;

    char* pPlaceholder = strstr(szText, "%d");
    if (!pPlaceholder) return S_OK;

    // "%d" becomes four digits: two more characters than the placeholder.
    char szFilled[sizeof(szText) + 2];
    *pPlaceholder = '\0';
    // Joined from the halves on either side of the placeholder: "2001-%d X" gives "2001-2021 X".
    snprintf(szFilled, sizeof(szFilled), "%s%04d%s", szText, COPYRIGHT_LAST_YEAR, pPlaceholder + 2);
    SetDlgItemTextA(hDialog, idControl, szFilled);
    return S_OK;
}
