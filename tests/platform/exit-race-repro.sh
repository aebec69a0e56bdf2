#!/usr/bin/env bash
# Wine 10's death at exit, without the component: runs
# platform_exit_race.exe in each mode many times and counts how its Wine
# process ended ("exit N" or "signal N"). In a throwaway copy of the lane's
# prefix, with a server of its own; the lane is chosen as for every script,
# Wine's channels by QX_WINEDEBUG (heap_check runs with warn+heap):
#   QX_WINE=10 bash tests/platform/exit-race-repro.sh [runs per mode] [modes...]
# Modes: starting, ending, mf (default: all three). Exit 1 when a run died of
# a signal.
set -uo pipefail
runs="${1:-200}"
shift || true
modes=("$@")
[ ${#modes[@]} -eq 0 ] && modes=(starting ending mf)
source "$(dirname "$0")/../../scripts/lib/private-prefix.sh" "exit-race-$$"
program="$BUILD_DIR/bin/platform_exit_race.exe"
[ -f "$program" ] || { echo "no $program: build first (scripts/build.sh)" >&2; exit 2; }

# How one run of the Wine process ended.
run_once() {
  perl -e 'system { $ARGV[0] } @ARGV; print(($? & 127) ? "signal " . ($? & 127) : "exit " . ($? >> 8))' \
    wine "$program" "$1" </dev/null 2>/dev/null
}

status=0
for mode in "${modes[@]}"; do
  declare -A ends=()
  for _ in $(seq "$runs"); do
    end="$(run_once "$mode")"
    ends[$end]=$(( ${ends[$end]:-0} + 1 ))
  done
  line="repro: $mode, $runs runs:"
  for end in "${!ends[@]}"; do
    line="$line $end: ${ends[$end]};"
    [[ "$end" == signal* ]] && status=1
  done
  echo "${line%;}"
  unset ends
done
exit "$status"
