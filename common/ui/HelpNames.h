#pragma once
// The names under which a component's help and web link are filed, made from
// its display name. Every function fills a fixed buffer and returns false,
// leaving no usable text, when the result does not fit.

#include <cstddef>

// Which help section a component's help lives in.
enum ComponentHelpKind
{
    COMPONENT_HELP_FILTER = 0,
    COMPONENT_HELP_TRANSFORM = 1,
};

// The link of the About page: web site, fixed query, campaign from the name.
bool BuildProductLink(const char* pszProductName, char* pszLink, size_t cbLink);

// The help file a property page names: the name without spaces and without
// the characters that files and topics cannot hold, plus ".htm".
bool MakePageHelpFileName(const char* pszName, char* pszFile, size_t cbFile);

// The address of the component's online help page.
bool MakeOnlineHelpAddress(const char* pszName, ComponentHelpKind kind, char* pszAddress, size_t cbAddress);

// The topic of the local help files: "Filters\<topic>.htm" and so on.
bool MakeLocalHelpTopic(const char* pszName, ComponentHelpKind kind, char* pszTopic, size_t cbTopic);
