#!/usr/bin/env bash
# Mounts into the Wine 10 chroot what Wine and the tests need: /proc, /dev,
# /dev/pts, /dev/shm, /tmp (X sockets of xvfb-run) and the project tree at its
# own path. Idempotent, and a bind that shows a folder since removed is made
# anew; with --unmount takes everything down again.
set -euo pipefail
source "$(dirname "$0")/lib/wine10-env.sh"
qx_report_failed_steps
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"

if [ "${1:-}" = "--unmount" ]; then
  [ -d "$QX_CHROOT" ] || exit 0
  # Deepest first; nothing mounted is nothing to do.
  mounts="$(findmnt -rn -o TARGET | grep "^$QX_CHROOT/" | sort -r || true)"
  for m in $mounts; do
    $SUDO umount -l "$m" || true
  done
  exit 0
fi

# A folder and the chroot's view of it: the same device and inode.
same_folder() {
  [ "$(stat -c %d:%i "$1")" = "$(stat -c %d:%i "$2" 2>/dev/null)" ]
}
bind() {
  local src="$1" dst="$QX_CHROOT$1"
  if mountpoint -q "$dst"; then
    same_folder "$src" "$dst" && return 0
    # The folder was removed and made anew since it was bound (a fresh clone
    # at the same path): the old bind still shows the removed one.
    $SUDO umount -l "$dst"
  fi
  $SUDO mkdir -p "$dst"
  $SUDO mount --bind "$src" "$dst"
  same_folder "$src" "$dst" || { echo "wine10-mount: $dst does not show $src" >&2; exit 1; }
}
mountpoint -q "$QX_CHROOT/proc" || { $SUDO mkdir -p "$QX_CHROOT/proc"; $SUDO mount -t proc proc "$QX_CHROOT/proc"; }
bind /dev
bind /dev/pts
bind /dev/shm
bind /tmp
bind "$ROOT"
