#!/usr/bin/env bash
# Runs one Windows program on a virtual X display (xvfb-run), in the prefix
# with the X11 graphics driver and with a wineserver of its own, which ends
# with the program.
source "$(dirname "$0")/wine-env.sh"
export WINEPREFIX="$QX_DISPLAY_PREFIX"
[ -f "$WINEPREFIX/.display" ] || bash "$(dirname "$0")/display-prefix.sh" >/dev/null || exit 1

exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  wineserver -p </dev/null >/dev/null 2>&1
  wine cmd /c exit </dev/null >/dev/null 2>&1
  wine "$@"
  rc=$?
  wineserver -k >/dev/null 2>&1
  exit $rc' with-display "$@"
