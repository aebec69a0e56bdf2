#!/usr/bin/env bash
# The Wine 10 chroot sees the project tree as it is now, also when the tree was
# removed and cloned anew at the same path since it was first bound (as a CI
# machine does with every run). A copy of the mount scripts stands in for the
# tree, in a folder that no bind shows already (a folder seen through a bind
# cannot be removed while bound below it); its bind is taken down at the end.
#   chroot-mount-test.sh
set -uo pipefail
source "$(dirname "$0")/../../scripts/lib/wine10-env.sh"
SCRIPTS="$(cd "$(dirname "$0")/../../scripts" && pwd)"
# Only the Wine 10 lanes use the chroot.
[ "${QX_WINE:-}" = 10 ] || { echo "SKIP: not a Wine 10 lane"; exit 77; }
qx_chroot_ready || { echo "FAIL: no Wine 10 chroot in $QX_CHROOT"; exit 1; }
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

tree="$(mktemp -d /var/tmp/qx-chroot-mount.XXXXXX)"
trap 'mountpoint -q "$QX_CHROOT$tree" && $SUDO umount -l "$QX_CHROOT$tree"; $SUDO rmdir "$QX_CHROOT$tree"; rm -rf "$tree"' EXIT
# A tree with the mount scripts and a file that tells this copy from others.
make_tree() {
  rm -rf "$tree"
  mkdir -p "$tree/scripts/lib"
  cp "$SCRIPTS/wine10-mount.sh" "$tree/scripts/"
  cp "$SCRIPTS/lib/wine10-env.sh" "$tree/scripts/lib/"
  echo "$1" >"$tree/clone"
}
status=0
for clone in first second; do
  make_tree "$clone"
  bash "$tree/scripts/wine10-mount.sh" || { echo "FAIL [$clone clone]: wine10-mount.sh failed"; status=1; continue; }
  seen="$($SUDO chroot "$QX_CHROOT" cat "$tree/clone" 2>&1)"
  if [ "$seen" = "$clone" ]; then
    echo "ok [$clone clone]: the chroot sees it"
  else
    echo "FAIL [$clone clone]: the chroot sees '$seen'"; status=1
  fi
done
exit "$status"
