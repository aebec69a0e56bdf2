#!/usr/bin/env bash
# Runs a command with one persistent wineserver for the lane's prefix and
# ends that server, and every process of the prefix, afterwards.
source "$(dirname "$0")/lib/wine-env.sh"
source "$QX_ROOT/scripts/lib/prefix-processes.sh"
[ "$QX_WINE" = 10 ] && bash "$QX_ROOT/scripts/wine10-mount.sh"
source "$QX_ROOT/scripts/lib/start-wine-services.sh"
trap 'wineserver -k >/dev/null 2>&1; qx_end_prefix_processes --exact "$WINEPREFIX" >/dev/null' EXIT
"$@"
