#!/usr/bin/env bash
# Makes the machine-wide Debian 13 chroot with Debian's Wine 10, once; later
# runs reuse it. The stamp is written last, so a chroot without it (a run cut
# off, a failed install) is thrown away and made again. A lock lets two runs
# that start at once make it only once.
set -euo pipefail
source "$(dirname "$0")/lib/wine10-env.sh"
qx_report_failed_steps

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
in_root() { $SUDO chroot "$QX_CHROOT" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin \
  DEBIAN_FRONTEND=noninteractive "$@"; }
# Wine's media source decodes files through GStreamer, in each architecture.
media_packages=()
for arch in amd64 i386; do
  for p in gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-ugly gstreamer1.0-libav; do
    media_packages+=("$p:$arch")
  done
done
missing_media() {
  local p
  for p in "${media_packages[@]}"; do
    in_root dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || echo "$p"
  done
}
# A chroot made before a package joined the list gets it added in place.
add_media_packages() {
  local missing
  missing="$(missing_media)"
  [ -n "$missing" ] || return 0
  echo "wine10: adding to the chroot: $(echo $missing)"
  {
    in_root apt-get update -qq
    # shellcheck disable=SC2086
    in_root apt-get install -y -qq --no-install-recommends $missing
    in_root apt-get clean
  } >>"$QX_CHROOT.log" 2>&1 || { tail -20 "$QX_CHROOT.log"; exit 1; }
}

qx_chroot_ready && [ -z "$(missing_media)" ] && exit 0

$SUDO mkdir -p "$(dirname "$QX_CHROOT")"
exec 9>"$QX_CHROOT.lock"
flock 9
# Another run may have finished it while this one waited for the lock.
if qx_chroot_ready; then
  add_media_packages
  exit 0
fi

if ! command -v debootstrap >/dev/null; then
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends debootstrap >/dev/null
fi

echo "wine10: making the Debian 13 chroot in $QX_CHROOT (once per machine)"
bash "$(dirname "$0")/wine10-mount.sh" --unmount
# The project tree is bound in there: nothing is removed while anything is
# still mounted below the chroot.
if findmnt -rn -o TARGET | grep -q "^$QX_CHROOT/"; then
  echo "wine10: $QX_CHROOT still has mounts; not removing it" >&2
  exit 1
fi
$SUDO rm -rf --one-file-system "$QX_CHROOT"
$SUDO debootstrap --variant=minbase trixie "$QX_CHROOT" "$QX_MIRROR" >"$QX_CHROOT.log" 2>&1 \
  || { tail -20 "$QX_CHROOT.log"; exit 1; }
{
  in_root dpkg --add-architecture i386
  in_root apt-get update -qq
  in_root apt-get install -y -qq --no-install-recommends wine wine32:i386 wine64 "${media_packages[@]}"
  in_root apt-get clean
} >>"$QX_CHROOT.log" 2>&1 || { tail -20 "$QX_CHROOT.log"; exit 1; }
# Wine needs /proc even to tell its version: proven working before the stamp.
bash "$(dirname "$0")/wine10-mount.sh"
version="$(in_root wine --version)" || { echo "wine10: Wine does not start in the chroot"; exit 1; }
echo "$version" | $SUDO tee "$QX_CHROOT/.qxfv-ready.tmp" >/dev/null
$SUDO mv "$QX_CHROOT/.qxfv-ready.tmp" "$QX_CHROOT/.qxfv-ready"
echo "wine10: $version ready"
