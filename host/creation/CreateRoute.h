#pragma once
// How the host comes by the transform (--create).

enum class CreateRoute
{
    Dll,       // LoadLibrary and DllGetClassObject of the DLL file
    CoCreate,  // CoCreateInstance of CLSID_QxFVCallback
    Enum,      // MFTEnumEx in MFT_CATEGORY_VIDEO_EFFECT with the stream's subtype, then ActivateObject
};

// "dll", "cocreate", "enum".
bool ParseCreateRoute(const char* pszName, CreateRoute* pRoute);
const char* CreateRouteName(CreateRoute route);
