#!/usr/bin/env bash
# Runs a command with QxFVCallback.dll registered (regsvr32) in a throwaway
# copy of the project's prefix. The project's prefix never holds the
# registration, so tests that need an unregistered DLL keep finding one.
#   with-registered-dll.sh BIN_DIR COMMAND [ARGS...]
set -uo pipefail
BIN="$1"; shift
source "$(dirname "$0")/lib/private-prefix.sh" "registered-$$"

( cd "$BIN" && wine regsvr32 /s QxFVCallback.dll ) || { echo "regsvr32 QxFVCallback.dll failed"; exit 1; }
"$@"
rc=$?
( cd "$BIN" && wine regsvr32 /u /s QxFVCallback.dll ) || echo "regsvr32 /u QxFVCallback.dll failed"
exit "$rc"
