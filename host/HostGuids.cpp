// Defines the transform's identifiers that the host uses, from its header.
#include <initguid.h>
#include "QxFVCallback.h"
