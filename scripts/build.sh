#!/usr/bin/env bash
# Installs what is missing, then configures and builds everything for one
# architecture: QX_ARCH=x86 (default, into build/) or x64 (into build64/).
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
QX_ARCH="${QX_ARCH:-x86}"
case "$QX_ARCH" in
  x86) TOOLCHAIN=toolchain-i686-mingw.cmake; BUILD_DIR="${BUILD_DIR:-$ROOT/build}" ;;
  x64) TOOLCHAIN=toolchain-x86_64-mingw.cmake; BUILD_DIR="${BUILD_DIR:-$ROOT/build64}" ;;
  *) echo "QX_ARCH must be x86 or x64, not '$QX_ARCH'" >&2; exit 1 ;;
esac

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
  -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$TOOLCHAIN" "${WERROR_ARG[@]}" >/dev/null
cmake --build "$BUILD_DIR" -j"$(nproc)"
