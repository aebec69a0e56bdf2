#!/usr/bin/env bash
# The test runner (scripts/wine-run.sh) fails each fixture of this folder at
# once: a crash, on a worker thread or at exit, and a process that does not
# end after its summary. Each fixture counts its runs; the runner must have
# run it once and counted no rerun. Passes when the runner fails them all so.
#   runner-test.sh BIN_DIR
set -uo pipefail
BIN="$1"
RUNNER="$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run.sh"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# name | fixture | a line the runner's output must hold
cases=(
  "divides by zero on a worker thread in one run of two|runner_crash_on_worker.exe|crash-report: unhandled exception 0xC0000094"
  "crashes at exit, after its summary|runner_crash_at_exit.exe|crash-report: unhandled exception 0xC0000005"
  "hangs in DLL_PROCESS_DETACH after its summary|runner_hang_at_unload.exe|wine-run: the program did not exit within 15 s of its test summary"
)
status=0
cd "$BIN"
for case in "${cases[@]}"; do
  IFS="|" read -r name fixture line <<<"$case"
  runs="$scratch/${fixture%.exe}.runs"
  reruns="$scratch/${fixture%.exe}.reruns"
  : >"$reruns"
  out="$(QX_FIXTURE_RUNS="Z:$runs" QX_RERUN_LOG="$reruns" QX_QUIET_LIMIT=90 bash "$RUNNER" "$fixture" 2>&1)"
  rc=$?
  verdict="$(grep -E '^(crash-report|wine-run): ' <<<"$out" | tr '\n' ' ')"
  problems=()
  [ "$rc" -ne 0 ] || problems+=("the runner passed it")
  grep -qF -- "$line" <<<"$out" || problems+=("no line \"$line\"")
  [ "$(cat "$runs" 2>/dev/null)" = 1 ] || problems+=("run $(cat "$runs" 2>/dev/null || echo 0) times, not once")
  [ ! -s "$reruns" ] || problems+=("a rerun counted: $(cat "$reruns")")
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok [$name]: the runner failed it (status $rc) after one run: $verdict"
  else
    printf 'FAIL [%s]: %s\n' "$name" "${problems[*]}"
    echo "$out"
    status=1
  fi
done
exit "$status"
