#!/usr/bin/env bash
# Builds, registers QxFVCallback.dll in the project's Wine prefix with the real
# regsvr32, and runs the host tool on the transform that Media Foundation's
# transform registry finds (MFTEnumEx among the video effects, then
# ActivateObject), as a topology loader would. Options go to the host tool
# (--create cocreate uses CoCreateInstance instead). --unregister alone runs
# regsvr32 /u and nothing else.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# QX_ARCH and QX_WINE choose the build and the Wine (scripts/lib/wine-env.sh).
source "$ROOT/scripts/lib/wine-env.sh"

bash "$ROOT/scripts/build.sh"
bash "$ROOT/scripts/wine-prefix.sh"
RUN="$ROOT/scripts/wine-run.sh"
DLL="$BUILD_DIR/bin/QxFVCallback.dll"
if [ "${1:-}" = "--unregister" ]; then
  exec bash "$ROOT/scripts/with-wineserver.sh" "$RUN" regsvr32 /u /s "$DLL"
fi

ARGS=("$@")
[ $# -eq 0 ] && ARGS=(--draw --drop 5)
bash "$ROOT/scripts/with-wineserver.sh" "$RUN" regsvr32 /s "$DLL"
echo "regsvr32: registered $DLL"
bash "$ROOT/scripts/with-wineserver.sh" "$RUN" "$BUILD_DIR/bin/mfhost.exe" --create enum "${ARGS[@]}"
