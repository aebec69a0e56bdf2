/*
 * Opens the help of a named component, trying an online address first and local files after it.
 * The local search walks a folder list read from the registry, then the folder of the running
 * program. In each listed folder a compiled help file is preferred to separate page files. The
 * file names are built once, before the search, and every step works from them. The first hit ends
 * the search; if there is none, a message box names the files looked for.
 */
#include "ui/ComponentHelp.h"

#include "ui/HtmlHelpLibrary.h"
#include "util/FixedText.h"
#include "util/RegKey.h"

#include <shellapi.h>
#include <cstdio>
#include <initializer_list>

const char COMPONENT_HELP_PATH_KEY[] = "SOFTWARE\\Morvane Technologies, Inc.\\DShow\\Help";

namespace
{
const size_t MAX_HELP_PATH = 2600;
const UINT HH_DISPLAY_TOPIC = 0;

// Components whose help is filed under another name than their display name.
struct HelpAlias
{
    const char* pszDisplayName;
    const char* pszHelpName;
};

const HelpAlias kHelpAliases[] = {
    { "Morvane MF Video Callback Filter", "Morvane Video Callback Filter" },
    { "Morvane MF Frame Grabber Transform", "Morvane Frame Grabber Transform" },
};

// A name without an alias comes back unchanged, as the caller's own pointer.
const char* HelpNameOf(const char* pszName)
{
    for (const HelpAlias& alias : kHelpAliases)
    {
        if (lstrcmpA(alias.pszDisplayName, pszName) == 0) return alias.pszHelpName;
    }
    return pszName;
}

bool OpenWithShell(const char* pszTarget)
{
    HINSTANCE hResult = ShellExecuteA(nullptr, "open", pszTarget, "", "", SW_SHOW);
    // ShellExecute reports success as a value above 32; the handle type carries no real handle.
    return reinterpret_cast<INT_PTR>(hResult) > 32;
}

bool PathExists(const char* pszPath)
{
    return GetFileAttributesA(pszPath) != INVALID_FILE_ATTRIBUTES;
}

bool TryOnlineHelp(const char* pszName, ComponentHelpKind kind)
{
    char szAddress[MAX_PATH];
    if (!MakeOnlineHelpAddress(pszName, kind, szAddress, sizeof(szAddress))) return false;
    // An address under four characters counts as no address, so the search goes on to the local
    // files.
    return strlen(szAddress) >= 4 && OpenWithShell(szAddress);
}

// The local files that may hold the help of one component.
struct LocalHelpFiles
{
    char szPage[MAX_PATH];       // Filters\<topic>.htm
    char szPageUI[MAX_PATH];     // Filters\<topic>_UI.htm
    char szChmTopic[MAX_PATH];   // ::/Filters/<topic>.htm
    const char* pszChm;          // the compiled help file of the section

    // The fields have no initial values, so they may be used only after this returns true. One
    // name that does not fit fails the whole set.
    bool Make(const char* pszName, ComponentHelpKind kind)
    {
        char szTopic[MAX_PATH];
        if (!MakeLocalHelpTopic(pszName, kind, szTopic, sizeof(szTopic))) return false;
        pszChm = kind == COMPONENT_HELP_TRANSFORM ? "ZrTransforms.chm" : "zrfilters.chm";
        CFixedText page(szPage, sizeof(szPage)), pageUI(szPageUI, sizeof(szPageUI)),
            chmTopic(szChmTopic, sizeof(szChmTopic));
        page.Append("Filters\\").Append(szTopic).Append(".htm");
        pageUI.Append("Filters\\").Append(szTopic).Append("_UI.htm");
        chmTopic.Append("::/Filters/").Append(szTopic).Append(".htm");
        return page.Fits() && pageUI.Fits() && chmTopic.Fits();
    }
};

// Opens the first page file found in the folder; a folder whose paths do not
// fit is passed over.
bool OpenPageFileIn(const char* pszFolder, const LocalHelpFiles& files)
{
    // The main page is preferred; the _UI page is opened only when the main one is absent or its
    // path is too long.
    for (const char* pszPage : { files.szPage, files.szPageUI })
    {
        char szPath[MAX_PATH];
        CFixedText path(szPath, sizeof(szPath));
        path.Append(pszFolder).Append(pszPage);
        if (!path.Fits() || !PathExists(szPath)) continue;
        OpenWithShell(szPath);
        return true;
    }
    return false;
}

bool OpenHelpIn(const char* pszFolder, const LocalHelpFiles& files)
{
    char szChm[MAX_PATH];
    CFixedText chm(szChm, sizeof(szChm));
    chm.Append(pszFolder).Append(files.pszChm);
    if (chm.Fits() && PathExists(szChm))
    {
        char szTopic[MAX_PATH];
        CFixedText topic(szTopic, sizeof(szTopic));
        topic.Append(szChm).Append(files.szChmTopic);
        if (topic.Fits())
        {
            CallHtmlHelpA(GetDesktopWindow(), szTopic, HH_DISPLAY_TOPIC, 0);
            return true;
        }
    }
    return OpenPageFileIn(pszFolder, files);
}

bool ReadHelpPath(char* pszPath, DWORD cbPath)
{
    CRegKey key;
    HKEY hKey = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, COMPONENT_HELP_PATH_KEY, 0, KEY_READ, &hKey) != ERROR_SUCCESS) return false;
    key.Attach(hKey);
    // One byte is held back because a registry string may be stored without its terminator. On
    // return cbValue is the count of bytes read, which is where the terminator goes. A value too
    // long for the buffer fails the query and is not cut short.
    DWORD cbValue = cbPath - 1;
    if (RegQueryValueExA(key.Get(), "Path", nullptr, nullptr, reinterpret_cast<BYTE*>(pszPath), &cbValue) != ERROR_SUCCESS)
        return false;
    pszPath[cbValue] = '\0';
    return true;
}

// Each folder of the ";"-separated list, with a final backslash.
bool OpenHelpInList(char* pszList, const LocalHelpFiles& files)
{
    for (char* pszEntry = pszList; *pszEntry;)
    {
        char* pszEnd = strchr(pszEntry, ';');
        if (pszEnd) *pszEnd = '\0';

        char szFolder[MAX_PATH];
        CFixedText folder(szFolder, sizeof(szFolder));
        folder.Append(pszEntry).EndWithBackslash();
        if (folder.Fits() && OpenHelpIn(szFolder, files)) return true;

        if (!pszEnd) break;
        pszEntry = pszEnd + 1;
    }
    return false;
}

bool OpenHelpInApplicationFolder(const LocalHelpFiles& files)
{
    char szExe[MAX_PATH];
    DWORD cch = GetModuleFileNameA(nullptr, szExe, sizeof(szExe));
    // A length equal to the buffer size means the path was cut off, so it can't be used.
    if (cch == 0 || cch >= sizeof(szExe)) return false;
    char* pSlash = strrchr(szExe, '\\');
    if (!pSlash) return false;
    // Cutting after the last backslash keeps it, as the page names are appended directly. Only
    // page files are looked for here, not the compiled help.
    pSlash[1] = '\0';
    return OpenPageFileIn(szExe, files);
}

void ShowMissingFiles(const char* pszName, const LocalHelpFiles& files)
{
    char szText[3 * MAX_PATH];
    snprintf(szText, sizeof(szText),
             "The following help files were not found in the help path(s): \n\n- ...\\%s\n- ...\\%s\n- ...\\zrfilters.chm\n",
             files.szPage, files.szPageUI);
    MessageBoxA(nullptr, szText, pszName, MB_OK);
}
}

// Returns 0 once help was found, -1 when no file was found (the user has then been told which), -2
// when the name is too long or its file names can't be built, and -3 when the folder list can't be
// read. In that last case the program's own folder is not searched either.
int ShowComponentHelp(const char* pszName, ComponentHelpKind kind)
{
    pszName = HelpNameOf(pszName);
    if (strlen(pszName) > MAX_PATH) return -2;
    if (TryOnlineHelp(pszName, kind)) return 0;

    LocalHelpFiles files;
    if (!files.Make(pszName, kind)) return -2;

    char szList[MAX_HELP_PATH + 1];
    if (!ReadHelpPath(szList, sizeof(szList))) return -3;
    if (OpenHelpInList(szList, files)) return 0;
    if (OpenHelpInApplicationFolder(files)) return 0;

    ShowMissingFiles(pszName, files);
    return -1;
}

void ShowComponentHelpOrNotice(const char* pszName, ComponentHelpKind kind)
{
    if (ShowComponentHelp(pszName, kind) != 0) MessageBoxA(nullptr, "Can't find help file.", pszName, MB_OK);
}
