#pragma once
// Tracing switched on in the field, without a rebuild: the flag word is read
// from the registry when the module loads. A REG_DWORD "TraceFlags" under the
// maker's key, per user (HKEY_CURRENT_USER) or for the machine
// (HKEY_LOCAL_MACHINE, the same path). The user's value wins, so a user can
// switch tracing on or off for himself without an administrator; the
// machine's value serves every user who has none. A value of another type
// counts as none; without either the flag word keeps its initial value.

#include <windows.h>

inline constexpr char TRACE_FLAGS_KEY[] = "SOFTWARE\\Morvane Technologies, Inc.";
inline constexpr char TRACE_FLAGS_VALUE[] = "TraceFlags";

// The word the registry asks for; false when neither hive has one.
bool ReadTraceFlagsFromRegistry(DWORD* pdwFlags);

// Sets g_dwTraceFlags from the registry when it asks for a word.
void LoadTraceFlagsFromRegistry();
