#!/usr/bin/env bash
# Runs a command with one persistent wineserver for the lane's prefix and
# ends that server afterwards. Wine's own services are started here with their
# output on /dev/null: started by a test they would inherit its pipes, and the
# test runner would wait for them.
source "$(dirname "$0")/wine-env.sh"
[ "$QX_WINE" = 10 ] && bash "$QX_ROOT/scripts/wine10-mount.sh"
wineserver -p </dev/null >/dev/null 2>&1
wine cmd /c exit </dev/null >/dev/null 2>&1 || true
trap 'wineserver -k >/dev/null 2>&1 || true' EXIT
"$@"
