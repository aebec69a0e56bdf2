/*
 * Translates between creation routes and their command line names, with one table serving both
 * directions.
 */
#include "CreateRoute.h"

#include <cstring>

namespace
{
struct RouteName
{
    CreateRoute route;
    const char* pszName;
};

const RouteName kRoutes[] = {
    { CreateRoute::Dll, "dll" },
    { CreateRoute::CoCreate, "cocreate" },
    { CreateRoute::Enum, "enum" },
};
}

bool ParseCreateRoute(const char* pszName, CreateRoute* pRoute)
{
    // The comparison is case-sensitive and needs a non-null name. An unknown name leaves *pRoute
    // untouched.
    for (const RouteName& entry : kRoutes)
    {
        if (std::strcmp(entry.pszName, pszName) != 0) continue;
        *pRoute = entry.route;
        return true;
    }
    return false;
}

const char* CreateRouteName(CreateRoute route)
{
    for (const RouteName& entry : kRoutes)
        if (entry.route == route) return entry.pszName;
    return "?";
}
