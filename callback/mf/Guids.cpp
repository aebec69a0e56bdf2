// Defines the component's own identifiers, declared in the generated header.
#include <initguid.h>
#include "QxFVCallback.h"
