#!/usr/bin/env bash
# The Wine commands of a lane (scripts/wine-lane-bin/wine, wineserver,
# winepath and wineboot link here), first on the search path of the 64-bit and
# the Wine 10 lanes. In a 64-bit lane wine is the 64-bit loader, so that the
# platform's own programs (regsvr32, cscript, reg) are the 64-bit ones, as on a
# 64-bit Windows; Debian's wine would start their 32-bit builds. In a Wine 10
# lane the command runs in the Debian 13 chroot; the environment and the
# working directory carry over, the project tree and /tmp are at the same paths.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/lib/wine10-env.sh"
name="$(basename "$0")"
# The commands started here are the real ones: this folder leaves the search path.
PATH="$(qx_path_without "$(cd "$(dirname "$0")" && pwd)")"
export PATH
command="/usr/bin/$name"
[ "$name" = wine ] && [ "${QX_ARCH:-x86}" = x64 ] && command=/usr/lib/wine/wine64
[ "${QX_WINE:-8}" = 10 ] || exec "$command" "$@"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo -E)
exec "${sudo[@]}" chroot "$QX_CHROOT" /bin/sh -c 'cd "$0" && exec "$@"' "$PWD" "$command" "$@"
