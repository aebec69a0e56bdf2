#!/usr/bin/env bash
# Runs a command with QxFVCallback.dll registered (regsvr32) in a Wine prefix
# of its own: registry files copied from the project's prefix, everything else
# linked. The project's prefix never holds the registration, so tests that
# need an unregistered DLL keep finding one.
#   with-registered-dll.sh BIN_DIR COMMAND [ARGS...]
set -uo pipefail
BIN="$1"; shift
source "$(dirname "$0")/wine-env.sh"
BASE_PREFIX="$WINEPREFIX"
export WINEPREFIX="${BUILD_DIR:-$(dirname "$BASE_PREFIX")}/wineprefix-registered-$$"

wineserver -k >/dev/null 2>&1 || true
rm -rf "$WINEPREFIX"
cp -al "$BASE_PREFIX" "$WINEPREFIX" || { echo "no prefix at $BASE_PREFIX"; exit 1; }
for reg in system.reg user.reg userdef.reg; do
  rm -f "$WINEPREFIX/$reg"
  cp "$BASE_PREFIX/$reg" "$WINEPREFIX/$reg"
done
trap 'wineserver -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1 || true

( cd "$BIN" && wine regsvr32 /s QxFVCallback.dll ) || { echo "regsvr32 QxFVCallback.dll failed"; exit 1; }
"$@"
rc=$?
( cd "$BIN" && wine regsvr32 /u /s QxFVCallback.dll ) || echo "regsvr32 /u QxFVCallback.dll failed"
exit "$rc"
