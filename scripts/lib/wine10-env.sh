# Sourced by the scripts that make and enter the Wine 10 chroot.
export QX_CHROOT="${QX_CHROOT:-/var/lib/qxfv/trixie}"
export QX_MIRROR="${QX_MIRROR:-http://deb.debian.org/debian}"
# Made completely (the stamp is written last) and not damaged since.
qx_chroot_ready() {
  [ -f "$QX_CHROOT/.qxfv-ready" ] && [ -x "$QX_CHROOT/usr/lib/wine/wine" ] && [ -x "$QX_CHROOT/usr/lib/wine/wine64" ]
}
# The search path without the given folder.
qx_path_without() {
  local path=":$PATH:"
  path="${path//:$1:/:}"
  path="${path#:}"
  echo "${path%:}"
}
# For the scripts that make prefixes and the chroot, which run in the
# background while the code builds: a step that fails names its line and command.
qx_report_failed_steps() {
  trap 'qx_status=$?; echo "${0##*/}: line $LINENO: \"$BASH_COMMAND\" failed with status $qx_status" >&2' ERR
}
