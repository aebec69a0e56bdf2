// Defines the transform's identifiers that the stress program uses, from its header.
#include <initguid.h>
#include "QxFVCallback.h"
