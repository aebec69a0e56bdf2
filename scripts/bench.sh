#!/usr/bin/env bash
# Builds, then runs the benchmark under Wine and prints its table.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
# QX_ARCH and QX_WINE choose the build and the Wine (scripts/lib/wine-env.sh).
source "$ROOT/scripts/lib/wine-env.sh"

bash "$ROOT/scripts/build.sh" >/dev/null
bash "$ROOT/scripts/wine-prefix.sh"
bash "$ROOT/scripts/with-wineserver.sh" \
  "$ROOT/scripts/wine-run.sh" "$BUILD_DIR/bin/qxbench.exe" "$@"
