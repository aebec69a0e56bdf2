#!/usr/bin/env bash
# The main job: builds the DLL and the host tool (the test programs are the
# test command's), registers the DLL in a Wine prefix of its own, then runs
# the host tool in session mode on its built-in moving test pattern: the
# frames go through the platform's Media Session, and the output frames and a
# contact sheet are written as PNG files into out/frames.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# QX_ARCH and QX_WINE choose the build and the Wine (scripts/lib/wine-env.sh).
source "$ROOT/scripts/lib/wine-env.sh"

QX_QUIET=1 QX_TARGETS="QxFVCallback mfhost" bash "$ROOT/scripts/build.sh"
bash "$ROOT/scripts/wine-prefix.sh"
OUT="${OUT_DIR:-$ROOT/out/frames}"
mkdir -p "$OUT"
# Without options: a callback that draws into the frames, drops every 5th and
# repeats the last kept frame on every 7th.
ARGS=("$@")
[ $# -eq 0 ] && ARGS=(--session --draw --drop 5 --repeat 7)
bash "$ROOT/scripts/with-wineserver.sh" bash "$ROOT/scripts/with-registered-dll.sh" "$BUILD_DIR/bin" \
  "$ROOT/scripts/wine-run.sh" "${QX_KEEP_STATUS[@]}" "$BUILD_DIR/bin/mfhost.exe" --out "$OUT" "${ARGS[@]}"
