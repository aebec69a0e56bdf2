#!/usr/bin/env bash
# Installs what is missing, builds both architectures, makes fresh headless
# Wine prefixes while the code compiles, and runs every test in four lanes:
# 32-bit and 64-bit, each under Wine 8 and under Wine 10. One summary line per
# lane at the end.
#   bash scripts/test.sh [--lane wine8-x86|wine8-x64|wine10-x86|wine10-x64]... [ctest options]
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
ALL_LANES=(wine8-x86 wine8-x64 wine10-x86 wine10-x64)

lanes=()
while [ $# -gt 0 ] && [ "$1" = "--lane" ]; do
  [ $# -ge 2 ] || { echo "--lane needs one of: ${ALL_LANES[*]}" >&2; exit 2; }
  [[ " ${ALL_LANES[*]} " == *" $2 "* ]] || { echo "unknown lane '$2'; lanes: ${ALL_LANES[*]}" >&2; exit 2; }
  lanes+=("$2")
  shift 2
done
[ ${#lanes[@]} -eq 0 ] && lanes=("${ALL_LANES[@]}")

lane_wine() { local w="${1%%-*}"; echo "${w#wine}"; }
lane_arch() { echo "${1#*-}"; }
lane_build() { [ "$(lane_arch "$1")" = x86 ] && echo "$ROOT/build" || echo "$ROOT/build64"; }
# Tests left out of a lane, as "name: reason"; the lane's summary names them.
lane_left_out() {
  case "$1" in
    wine8-*) echo "sample_file_overlay: Wine 8's topology loader crashes (in mf.dll) adding the converter a file needs" ;;
    *) ;;
  esac
}

source "$ROOT/scripts/lib/prefix-processes.sh"
# Every prefix this command makes, with their throwaway copies and display
# prefixes, starts so; none of their processes outlives the command.
RUN_PREFIXES=("$ROOT/build/wineprefix" "$ROOT/build64/wineprefix")
end_run_processes() {
  local ended
  ended="$(qx_end_prefix_processes "${RUN_PREFIXES[@]}")" && [ -z "$ended" ] && return 0
  echo "test: $1: $(wc -l <<<"$ended") processes of the run's Wine prefixes, ended now:"
  sed 's/^/  /' <<<"$ended"
  [ -z "$(qx_prefix_processes "${RUN_PREFIXES[@]}")" ] || { echo "test: and some would not end"; return 1; }
}
trap 'end_run_processes "left at the end of the run" >&2' EXIT
end_run_processes "left by an earlier run"

bash "$ROOT/scripts/setup.sh"

# Wine says only "could not load kernel32.dll" when the disk fills while it
# makes a prefix: a run without room for its builds and prefixes (what an
# earlier run left in them is made anew) stops before it starts.
source "$ROOT/scripts/lib/disk-space.sh"
need_mb=1000
for lane in "${lanes[@]}"; do
  [ "$(lane_arch "$lane")" = x86 ] && need_mb=$((need_mb + 800)) || need_mb=$((need_mb + 1600))
done
reused_mb=0
for dir in "$ROOT/build" "$ROOT/build64"; do
  [ -d "$dir" ] && reused_mb=$((reused_mb + $(du -sm "$dir" | cut -f1)))
done
short="$(qx_short_of_space "$ROOT" $((need_mb - reused_mb)))" || true
if [ -n "$short" ]; then
  echo "test: $short for the builds and Wine prefixes of lanes ${lanes[*]}: free some space first" >&2
  exit 1
fi
archs=()
for lane in "${lanes[@]}"; do
  [[ " ${archs[*]-} " == *" $(lane_arch "$lane") "* ]] || archs+=("$(lane_arch "$lane")")
done

# The prefixes (and, the first time on a machine, the Wine 10 chroot) are
# made one after the other while the code compiles.
make_prefixes() {
  for lane in "${lanes[@]}"; do
    mkdir -p "$(lane_build "$lane")"
    # The property-frame tests run on a virtual display, in a prefix of their own.
    for step in wine-prefix.sh display-prefix.sh; do
      QX_WINE="$(lane_wine "$lane")" QX_ARCH="$(lane_arch "$lane")" BUILD_DIR="$(lane_build "$lane")" \
        bash "$ROOT/scripts/$step" --fresh \
        || { echo "test: $step for lane $lane failed (status $?)" >&2; return 1; }
    done
  done
}
mkdir -p "$ROOT/build"
PREFIX_LOG="$ROOT/build/wine-prefix.log"
( make_prefixes ) > "$PREFIX_LOG" 2>&1 &
prefix_job=$!
# The compiler's output goes to BUILD_DIR/build.log; its end is printed when a build fails.
for arch in "${archs[@]}"; do
  QX_ARCH="$arch" BUILD_DIR="" QX_WARNINGS_AS_ERRORS=ON QX_QUIET=1 bash "$ROOT/scripts/build.sh"
done
# A prefix that Wine failed to make beside a busy build is made once more on
# a quiet machine before the run gives up.
if ! wait "$prefix_job"; then
  cat "$PREFIX_LOG"
  echo "test: making the Wine prefixes failed; making them once more"
  make_prefixes || { echo "test: the Wine prefixes could not be made" >&2; exit 1; }
fi

# The machine may report more processors than it has time for. No test bounds
# a wait from above by the clock (load makes a run longer, not red), so a few
# more programs at once only shorten the run.
jobs="${QX_TEST_JOBS:-$(( $(nproc) < 6 ? $(nproc) : 6 ))}"
summary=()
failed=0
for lane in "${lanes[@]}"; do
  echo "==== lane $lane"
  log="$(lane_build "$lane")/ctest-$lane.log"
  start=$SECONDS
  status=0
  # The tests the options choose; a lane says "not run" only of one of them.
  chosen="$(ctest --test-dir "$(lane_build "$lane")" -N "$@" | sed -n 's/^ *Test *#[0-9]*: //p')"
  if [ -z "$chosen" ]; then
    echo "test: no test matches the options '$*' in lane $lane: failed"
    summary+=("$(printf 'lane %-10s FAILED: no test matches the options %s' "$lane" "'$*'")")
    failed=1
    continue
  fi
  left_out="$(lane_left_out "$lane")"
  grep -qx -- "${left_out%%:*}" <<<"$chosen" || left_out=""
  exclude=()
  [ -n "$left_out" ] && exclude=(-E "^(${left_out%%:*})\$")
  # Every run once more (scripts/wine-run.sh, the property-frame tests) is a line here.
  reruns_log="$(lane_build "$lane")/reruns-$lane.log"
  : >"$reruns_log"
  QX_WINE="$(lane_wine "$lane")" QX_ARCH="$(lane_arch "$lane")" BUILD_DIR="$(lane_build "$lane")" \
    QX_RERUN_LOG="$reruns_log" bash "$ROOT/scripts/with-wineserver.sh" \
    ctest --test-dir "$(lane_build "$lane")" --output-on-failure -j"$jobs" "${exclude[@]}" "$@" 2>&1 \
    | tee "$log" || status=$?
  result="$(grep -E 'tests passed' "$log" | tail -1 || true)"
  [ -n "$result" ] || result="ctest did not finish (status $status)"
  grep -q 'No tests were found' "$log" && status=1 && result="FAILED: no test ran (the options choose only what the lane does not run)"
  [ "$status" -eq 0 ] || failed=1
  reruns="$(wc -l <"$reruns_log")"
  result="$result; run once more: $reruns"
  [ "$reruns" -gt 0 ] && result="$result ($(cut -d: -f1 "$reruns_log" | sort | uniq -c | awk '{ printf "%s%s x%d", (NR > 1 ? ", " : ""), $2, $1 }'))"
  # A program run once more twice in one lane fails the lane.
  twice="$(cut -d: -f1 "$reruns_log" | sort | uniq -d | tr '\n' ' ')"
  [ -n "$twice" ] && failed=1 && result="$result; FAILED: run once more twice: $twice"
  [ -n "$left_out" ] && result="$result; not run: $left_out"
  # A program of the lane that is still running once its tests are done was
  # left behind (its server is gone: ended with the lane's or its test's).
  for _ in $(seq 100); do
    [ -z "$(qx_prefix_processes "${RUN_PREFIXES[@]}")" ] && break
    sleep 0.1
  done
  left="$(qx_prefix_processes "${RUN_PREFIXES[@]}")"
  if [ -n "$left" ]; then
    failed=1
    result="$result; FAILED: left running: $(wc -l <<<"$left") processes of its Wine prefixes ($(awk '{ print $3 }' <<<"$left" | sort | uniq -c | awk '{ printf "%s%s x%d", (NR > 1 ? ", " : ""), $2, $1 }'))"
    end_run_processes "left running by lane $lane" || result="$result, some would not end"
  fi
  summary+=("$(printf 'lane %-10s %s (%d s)' "$lane" "$result" $((SECONDS - start)))")
done

echo
printf '%s\n' "${summary[@]}"
exit "$failed"
