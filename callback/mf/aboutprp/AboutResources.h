#pragma once
// Resource ids of the About page, shared by the resource script and the code.

#define IDS_ABOUT_TITLE 1
#define IDD_ABOUT 5240
#define IDI_COMPONENT 5241
#define IDC_ABOUT_LINK 5242
#define IDC_ABOUT_ICON 5243
#define IDC_ABOUT_NAME 5244
#define IDC_ABOUT_COPYRIGHT 5245
