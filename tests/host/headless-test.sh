#!/usr/bin/env bash
# mfhost where no window can be shown: a prefix whose display driver has no
# display (x11 with DISPLAY unset), as for a service or a session without a
# desktop. The callback still runs on either thread, every frame comes out.
#   headless-test.sh BIN_DIR
set -uo pipefail
BIN="$(cd "$1" && pwd)"
source "$(dirname "$0")/../../scripts/lib/private-prefix.sh" "headless-$$"
out_dir="$(mktemp -d)"
trap 'rm -rf "$out_dir"; wineserver -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT
wine reg add 'HKCU\Software\Wine\Drivers' /v Graphics /d x11 /f >/dev/null 2>&1 \
  || { echo "FAIL: could not set the display driver"; exit 1; }
# The driver is chosen when the prefix's desktop starts: start it again.
wineserver -k >/dev/null 2>&1
wineserver -w
unset DISPLAY WAYLAND_DISPLAY
source "$(dirname "$0")/../../scripts/lib/start-wine-services.sh"

# name | mfhost arguments | summary lines that must appear (";"-separated)
cases=(
  "callback on the owner thread|--thread owner --draw|frames out:       30;30 calls on the owner thread"
  "callback on the streaming thread|--thread streaming --draw|frames out:       30;30 calls on the streaming thread"
)
status=0
cd "$BIN"
for case in "${cases[@]}"; do
  IFS="|" read -r name args lines <<<"$case"
  out=$(wine mfhost.exe --frames 30 --no-sheet --image bmp --out "$(winepath -w "$out_dir")" $args 2>&1 | tr -d "\r")
  rc=$?
  [ "$rc" -eq 0 ] || { echo "FAIL [$name]: exit code $rc"; echo "$out"; status=1; continue; }
  missing=""
  IFS=";" read -ra expected <<<"$lines"
  for line in "${expected[@]}"; do
    grep -qF -- "$line" <<<"$out" || missing+=" \"$line\""
  done
  [ -z "$missing" ] || { echo "FAIL [$name]: missing$missing"; echo "$out"; status=1; continue; }
  echo "ok [$name]"
done
exit "$status"
