#!/usr/bin/env bash
# Builds, then runs the stress program under Wine and prints its figures.
# Arguments go to qxstress.exe (--short, --frames N, --cycles N).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/build.sh" >/dev/null
bash "$ROOT/scripts/wine-prefix.sh"
cd "$BUILD_DIR/bin"
bash "$ROOT/scripts/with-wineserver.sh" \
  "$ROOT/scripts/wine-run.sh" "$BUILD_DIR/bin/qxstress.exe" "$@"
