/*
 * Defines the flag word; its starting value leaves TRACE_ENABLE clear, so Trace is silent.
 */
#include "diagnostics/TraceFlags.h"

volatile DWORD g_dwTraceFlags = 0x10;
