#!/usr/bin/env bash
# The main job: builds, then runs the host tool on its built-in moving test
# pattern and writes the output frames as BMP files into out/frames.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/build.sh"
bash "$ROOT/scripts/wine-prefix.sh"
OUT="${OUT_DIR:-$ROOT/out/frames}"
mkdir -p "$OUT"
bash "$ROOT/scripts/with-wineserver.sh" \
  "$ROOT/scripts/wine-run.sh" "$BUILD_DIR/bin/mfhost.exe" --out "$OUT" "$@"
