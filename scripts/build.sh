#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

bash "$ROOT/scripts/setup.sh"
# Warnings are errors in CI and in the test command; otherwise the build
# keeps whatever was configured before.
WERROR_ARG=()
if [ -n "${QX_WARNINGS_AS_ERRORS:-}" ]; then
  WERROR_ARG=(-DQX_WARNINGS_AS_ERRORS="$QX_WARNINGS_AS_ERRORS")
elif [ -n "${CI:-}" ]; then
  WERROR_ARG=(-DQX_WARNINGS_AS_ERRORS=ON)
fi
cmake -S "$ROOT" -B "$BUILD_DIR" \
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/toolchain-i686-mingw.cmake" "${WERROR_ARG[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
