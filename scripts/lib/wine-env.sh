# Sourced by the scripts that run Windows programs: selects the lane's Wine
# and the build's own headless prefix.
#   QX_ARCH    x86 (default; a win32 prefix) or x64 (a win64 prefix, which
#              runs 32-bit and 64-bit programs)
#   QX_WINE    8 (default; Debian 12's own Wine) or 10 (Debian 13's, in the
#              machine-wide chroot of scripts/wine10-chroot.sh)
#   BUILD_DIR  the build whose programs run: build/ for x86, build64/ for x64
QX_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
export QX_ARCH="${QX_ARCH:-x86}"
export QX_WINE="${QX_WINE:-8}"
case "$QX_ARCH" in
  x86) : "${BUILD_DIR:=$QX_ROOT/build}"; export WINEARCH=win32 ;;
  x64) : "${BUILD_DIR:=$QX_ROOT/build64}"; export WINEARCH=win64 ;;
  *) echo "QX_ARCH must be x86 or x64, not '$QX_ARCH'" >&2; return 1 ;;
esac
export BUILD_DIR
case "$QX_WINE" in
  8) QX_PREFIX="$BUILD_DIR/wineprefix" ;;
  10) QX_PREFIX="$BUILD_DIR/wineprefix-wine10" ;;
  *) echo "QX_WINE must be 8 or 10, not '$QX_WINE'" >&2; return 1 ;;
esac
export WINEPREFIX="${WINEPREFIX:-$QX_PREFIX}"
# The lane's prefix for programs that must be seen on a display.
export QX_DISPLAY_PREFIX="$QX_PREFIX-display"
# QX_WINEDEBUG: Wine's debug channels for a run that wants some (none by default).
export WINEDEBUG="${QX_WINEDEBUG:--all}"
# Under Wine 10 a process now and then ends with the Unix status 0 whatever
# its exit code (docs/reference.md, "Platform faults"). A program started by
# this keeps its own: the platform's start.exe waits for it and exits with
# the code the server kept. For a program run by hand, not a test program:
# the test runner judges how a program's own Wine process ended.
QX_KEEP_STATUS=(start /wait /b /unix)
# No Mono or Gecko install prompts.
export WINEDLLOVERRIDES="mscoree,mshtml=;winemenubuilder.exe=d"
source "$QX_ROOT/scripts/lib/wine10-env.sh"
source "$QX_ROOT/scripts/lib/disk-space.sh"

# Runs one step of making a prefix with its chatter kept back; a step that
# fails says which it was, with what Wine printed, and returns its status.
# The chatter goes to a file: a server that the step starts keeps its output
# open long after the step has ended.
qx_wine_step() {
  local out short status=0
  out="$(mktemp)"
  "$@" >"$out" 2>&1 || status=$?
  if [ "$status" -ne 0 ]; then
    echo "wine prefix $WINEPREFIX: '$*' failed with status $status" >&2
    tail -20 "$out" >&2
    short="$(qx_short_of_space "$WINEPREFIX" 500)"
    [ -z "$short" ] || echo "wine prefix $WINEPREFIX: $short: Wine cannot make a prefix on a full disk" >&2
  fi
  rm -f "$out"
  return "$status"
}

# The 64-bit and the Wine 10 lanes take wine, wineserver, winepath and
# wineboot from scripts/wine-lane-bin, for these scripts and every test script.
QX_LANE_BIN="$QX_ROOT/scripts/wine-lane-bin"
PATH="$(qx_path_without "$QX_LANE_BIN")"
if [ "$QX_WINE" = 10 ] || [ "$QX_ARCH" = x64 ]; then PATH="$QX_LANE_BIN:$PATH"; fi
export PATH
