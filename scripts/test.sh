#!/usr/bin/env bash
# Installs what is missing, builds, makes a fresh headless Wine prefix while
# the code compiles, and runs every test under Wine.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/setup.sh"
mkdir -p "$BUILD_DIR"
bash "$ROOT/scripts/wine-prefix.sh" --fresh > "$BUILD_DIR/wine-prefix.log" 2>&1 &
prefix_job=$!
QX_WARNINGS_AS_ERRORS=ON bash "$ROOT/scripts/build.sh"
wait "$prefix_job" || { cat "$BUILD_DIR/wine-prefix.log"; exit 1; }
# The property-frame tests run on a virtual display, in a prefix of their own.
bash "$ROOT/scripts/display-prefix.sh" --fresh >> "$BUILD_DIR/wine-prefix.log" 2>&1 || { cat "$BUILD_DIR/wine-prefix.log"; exit 1; }

bash "$ROOT/scripts/with-wineserver.sh" \
  ctest --test-dir "$BUILD_DIR" --output-on-failure -j"$(nproc)" "$@"
