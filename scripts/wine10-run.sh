#!/usr/bin/env bash
# The Wine commands of the Wine 10 lanes (scripts/wine10-bin/wine, wineserver,
# winepath, wineboot link here): runs the command of that name in the Debian 13
# chroot. The environment and the working directory carry over; the project
# tree and /tmp are at the same paths there.
set -euo pipefail
source "$(dirname "$(readlink -f "$0")")/wine10-env.sh"
name="$(basename "$0")"
# Inside, the chroot's own commands: this folder leaves the search path.
PATH="$(qx_path_without "$(cd "$(dirname "$0")" && pwd)")"
export PATH
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo -E)
exec "${sudo[@]}" chroot "$QX_CHROOT" /bin/sh -c 'cd "$0" && exec "$@"' "$PWD" "/usr/bin/$name" "$@"
