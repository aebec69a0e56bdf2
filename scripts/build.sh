#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/setup.sh"
WERROR=OFF
[ -n "${CI:-}" ] && WERROR=ON
cmake -S "$ROOT" -B "$BUILD_DIR" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686-mingw.cmake" \
  -DQX_WARNINGS_AS_ERRORS="${QX_WARNINGS_AS_ERRORS:-$WERROR}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
