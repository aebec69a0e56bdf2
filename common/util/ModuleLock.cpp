/*
 * Defines the module's lock count, which starts at zero.
 */
#include "util/ModuleLock.h"

volatile LONG g_serverLocks = 0;
