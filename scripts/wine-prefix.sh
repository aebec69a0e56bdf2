#!/usr/bin/env bash
# Makes the lane's headless Wine prefix: null graphics driver, no crash dialog.
# With --fresh an existing prefix is thrown away first.
set -euo pipefail
source "$(dirname "$0")/lib/wine-env.sh"
qx_report_failed_steps
if [ "$QX_WINE" = 10 ]; then
  bash "$QX_ROOT/scripts/wine10-chroot.sh"
  bash "$QX_ROOT/scripts/wine10-mount.sh"
fi

if [ "${1:-}" = "--fresh" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
fi
[ -f "$WINEPREFIX/.headless" ] && exit 0

mkdir -p "$(dirname "$WINEPREFIX")"
qx_wine_step wineboot -i
qx_wine_step wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d null /f
qx_wine_step wine reg add 'HKCU\Software\Wine\WineDbg' /v ShowCrashDialog /t REG_DWORD /d 0 /f
wineserver -w
touch "$WINEPREFIX/.headless"
