#!/usr/bin/env bash
# Runs one Windows program on a virtual X display (xvfb-run), in the prefix
# with the X11 graphics driver and with a wineserver of its own, which ends
# with the program. The test runner (wine-run.sh) runs and judges it.
source "$(dirname "$0")/lib/wine-env.sh"
export WINEPREFIX="$QX_DISPLAY_PREFIX" QX_ROOT
[ -f "$WINEPREFIX/.display" ] || bash "$(dirname "$0")/display-prefix.sh" >/dev/null || exit 1

exec xvfb-run -a -s "-screen 0 1024x768x24" bash -c '
  source "$QX_ROOT/scripts/lib/start-wine-services.sh"
  bash "$QX_ROOT/scripts/wine-run.sh" "$@"
  rc=$?
  # Gone before the next program on the display starts its own.
  wineserver -k >/dev/null 2>&1
  wineserver -w >/dev/null 2>&1
  exit $rc' with-display "$@"
