#pragma once
// Opens a component's help: the online page first, then the local help files
// in the folders of the help path and the application's folder.

#include "ui/HelpNames.h"

// 0 when some help was opened; -1 when no local file was found (after a box
// that lists them), -2 for a name too long, -3 without a help path.
int ShowComponentHelp(const char* pszName, ComponentHelpKind kind);

// ShowComponentHelp, and on failure the box "Can't find help file." with the
// name as caption: what F1 does.
void ShowComponentHelpOrNotice(const char* pszName, ComponentHelpKind kind);

// The registry key of the local help path (under HKEY_LOCAL_MACHINE).
extern const char COMPONENT_HELP_PATH_KEY[];
