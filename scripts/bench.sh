#!/usr/bin/env bash
# Builds, then runs the benchmark under Wine and prints its table.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/build.sh" >/dev/null
bash "$ROOT/scripts/wine-prefix.sh"
bash "$ROOT/scripts/with-wineserver.sh" \
  "$ROOT/scripts/wine-run.sh" "$BUILD_DIR/bin/qxbench.exe" "$@"
