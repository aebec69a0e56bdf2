#!/usr/bin/env bash
# Installs what is missing, then configures and builds one architecture:
# QX_ARCH=x86 (default, into build/) or x64 (into build64/).
#   QX_TARGETS  the targets to build (space-separated); default: everything
#   QX_QUIET=1  the compiler's output goes to BUILD_DIR/build.log, and one
#               progress line says how far the build is (shown in place on
#               a terminal); a failure prints the log's end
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
TARGET_ARGS=()
[ -n "${QX_TARGETS:-}" ] && TARGET_ARGS=(--target $QX_TARGETS)

if [ -z "${QX_QUIET:-}" ]; then
  cmake -S "$ROOT" -B "$BUILD_DIR" \
    -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$TOOLCHAIN" "${WERROR_ARG[@]}" >/dev/null
  exec cmake --build "$BUILD_DIR" -j"$(nproc)" "${TARGET_ARGS[@]}"
fi

mkdir -p "$BUILD_DIR"
LOG="$BUILD_DIR/build.log"
what="${QX_TARGETS:-everything}"
start=$SECONDS
progress() { [ -t 2 ] && printf '\rbuild (%s, %s): %s' "$QX_ARCH" "$what" "$1" >&2; return 0; }
progress "configuring"
status=0
{
  cmake -S "$ROOT" -B "$BUILD_DIR" -DCMAKE_TOOLCHAIN_FILE="$ROOT/cmake/$TOOLCHAIN" "${WERROR_ARG[@]}" \
    && cmake --build "$BUILD_DIR" -j"$(nproc)" "${TARGET_ARGS[@]}"
} >"$LOG" 2>&1 &
job=$!
while kill -0 "$job" 2>/dev/null; do
  percent="$(grep -o '^\[ *[0-9]*%\]' "$LOG" | tail -1 | tr -d '[] ' || true)"
  progress "${percent:-configuring}   "
  sleep 1
done
wait "$job" || status=$?
[ -t 2 ] && printf '\r\033[K' >&2
if [ "$status" -ne 0 ]; then
  echo "build ($QX_ARCH, $what) failed; the end of $LOG:" >&2
  tail -40 "$LOG" >&2
  exit "$status"
fi
echo "build ($QX_ARCH, $what): done in $((SECONDS - start)) s (log: $LOG)"
