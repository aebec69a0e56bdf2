#!/usr/bin/env bash
# Makes the Wine prefix for the programs that must be seen on a display: a
# copy of the headless prefix (files hard-linked, registry copied) with the
# X11 graphics driver. With --fresh an existing one is thrown away first.
set -euo pipefail
source "$(dirname "$0")/lib/wine-env.sh"
source "$(dirname "$0")/lib/copy-prefix.sh"
qx_report_failed_steps
HEADLESS="$WINEPREFIX"
export WINEPREFIX="$QX_DISPLAY_PREFIX"

if [ "${1:-}" = "--fresh" ]; then
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
fi
[ -f "$WINEPREFIX/.display" ] && exit 0

# The copy is made of the headless prefix, which is made first if it is missing.
WINEPREFIX="$HEADLESS" bash "$(dirname "$0")/wine-prefix.sh"
qx_copy_prefix "$HEADLESS" "$WINEPREFIX"
rm -f "$WINEPREFIX/.headless"
qx_wine_step wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f
# No window manager runs on the virtual display: Wine's windows are its own
# (unmanaged), else Wine 8 waits two seconds for a manager at every hidden window.
qx_wine_step wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /d N /f
wineserver -w
touch "$WINEPREFIX/.display"
