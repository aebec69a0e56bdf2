#!/usr/bin/env bash
# The test runner (scripts/wine-run.sh) fails each fixture of this folder at
# once: a crash, on a worker thread or at exit, a worker thread that overflows
# its stack, a fault that kills the Wine process, a process that does not end
# after its summary, and one whose summary says a test failed while its status
# says 0. Each fixture counts its runs; the runner must have
# run it once and counted no rerun. Passes when the runner fails them all so,
# and when it runs a program whose Wine process was killed once more, counts
# that, and fails the same death a second time.
#   runner-test.sh BIN_DIR
set -uo pipefail
BIN="$1"
RUNNER="$(cd "$(dirname "$0")/../../scripts" && pwd)/wine-run.sh"
LIB="$(cd "$(dirname "$0")/../../scripts/lib" && pwd)"
source "$(dirname "$0")/../../scripts/lib/private-prefix.sh" "runner-$$"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"; qx_drop_private_prefix' EXIT

# name | fixture | a line the runner's output must hold
cases=(
  "divides by zero on a worker thread in one run of two|runner_crash_on_worker.exe|crash-report: unhandled exception 0xC0000094"
  "crashes at exit, after its summary|runner_crash_at_exit.exe|crash-report: unhandled exception 0xC0000005"
  "hangs in DLL_PROCESS_DETACH after its summary|runner_hang_at_unload.exe|wine-run: the program did not exit within 15 s of its test summary"
  "overflows the stack of a worker thread and goes on|runner_overflow_on_worker.exe|wine-run: a thread of the program overflowed its stack"
  "breaks its stack pointer and dies of SIGSEGV|runner_broken_stack.exe|wine-run: the Wine process died of signal 11, a fault"
  "fails a test and ends with status 0|runner_fails_with_status_zero.exe|wine-run: the program ended with status 0, but its test summary says 1 of 2 tests passed"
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

# runner_killed_once.exe waits in its odd runs. Runs it under the runner in
# the background, and once the fixture has counted run COUNT, the command
# (retried until it succeeds); sets rc, out and verdict.
runner_pid=""
run_fixture_and() {
  local tag="$1" count="$2"
  shift 2
  QX_FIXTURE_RUNS="Z:$scratch/$tag.runs" QX_RERUN_LOG="$scratch/$tag.reruns" QX_QUIET_LIMIT=90 \
    bash "$RUNNER" runner_killed_once.exe >"$scratch/$tag.out" 2>&1 &
  runner_pid=$!
  local acted=""
  for _ in $(seq 600); do
    [ "$(cat "$scratch/$tag.runs" 2>/dev/null)" = "$count" ] && sleep 0.5 && "$@" && { acted=1; break; }
    sleep 0.1
  done
  [ -n "$acted" ] || echo "(the fixture did not get to run $count, or '$*' failed)"
  wait "$runner_pid"
  rc=$?
  out="$(cat "$scratch/$tag.out")"
  verdict="$(grep -E '^wine-run: ' <<<"$out" | tr '\n' ' ')"
}
# What each case of the pairs below checks first: whether the runner passed
# the fixture in the end, how often the fixture ran in all and, if given, how
# many reruns were counted.
expect_runs() {
  local outcome="$1" expected_runs="$2" expected_reruns="${3:-}"
  if [ "$outcome" = passed ]; then
    [ "$rc" -eq 0 ] || problems+=("status $rc, not 0")
  else
    [ "$rc" -ne 0 ] || problems+=("the runner passed it")
  fi
  [ "$(cat "$runs")" = "$expected_runs" ] || problems+=("run $(cat "$runs") times in all, not $expected_runs")
  [ -z "$expected_reruns" ] || [ "$(wc -l <"$reruns")" -eq "$expected_reruns" ] \
    || problems+=("$(wc -l <"$reruns") reruns counted, not $expected_reruns")
}
# Prints the case's verdict from $problems.
report_case() {
  local name="$1" reruns="$2"
  if [ ${#problems[@]} -eq 0 ]; then
    echo "ok [$name] (status $rc, rerun log: $(tr '\n' ' ' <"$reruns")): $verdict"
  else
    printf 'FAIL [%s]: %s\n' "$name" "${problems[*]}"
    echo "$out"
    status=1
  fi
}

# The Wine process of a program dies of a signal (here SIGKILL, sent to the
# process that the runner started): it is run once more, and that is counted;
# the same program dying so again in the same run fails, without a third run.
child_of() {
  local parent="$1" stat line fields
  for stat in /proc/[0-9]*/stat; do
    { read -r line <"$stat"; } 2>/dev/null || continue
    read -r -a fields <<<"${line##*) }"
    [ "${fields[1]}" = "$parent" ] && { stat="${stat#/proc/}"; echo "${stat%/stat}"; }
  done
  return 0
}
kill_wine_process() {
  local perl_pid wine_pid
  perl_pid="$(child_of "$runner_pid" | head -1)"
  wine_pid="$(child_of "$perl_pid" | head -1)"
  [ -n "$wine_pid" ] && kill -KILL "$wine_pid"
}
runs="$scratch/killed.runs"
reruns="$scratch/killed.reruns"
: >"$reruns"
for count in 1 3; do
  run_fixture_and killed "$count" kill_wine_process
  problems=()
  if [ "$count" = 1 ]; then
    name="killed by a signal once: run once more, counted"
    expect_runs passed 2 1
    grep -qF "wine-run: the Wine process died of signal 9; running it once more (counted)" <<<"$out" \
      || problems+=("no line saying it ran once more")
  else
    name="killed by a signal again in the same run: failed"
    expect_runs failed 3 1
    grep -qF "run once more for Wine before in this run: failed" <<<"$out" || problems+=("no line saying why it failed")
  fi
  report_case "$name" "$reruns"
done

# The prefix's wineserver crashes while the program waits (as Wine 8's does
# now and then under a parallel run: its fault handler says "wineserver
# crashed" and exits 1): the program is run once more, and that is counted.
# A SIGSEGV sent from outside meets the same handler. A server that something
# ends (here `wineserver -k`) is no crash: the program fails and is not run
# again.
source "$LIB/server-ends.sh"
# What runs in the prefix before the crash; none of it may outlive the case.
crash_server() {
  qx_prefix_processes --exact "$WINEPREFIX" >"$scratch/before-crash"
  kill -SEGV "$(qx_server_pid)"
}
end_server() { wineserver -k; }
runs="$scratch/server.runs"
reruns="$scratch/server.reruns"
: >"$reruns"
for count in 1 3; do
  problems=()
  if [ "$count" = 1 ]; then
    run_fixture_and server "$count" crash_server
    name="the wineserver crashes: run once more, counted"
    expect_runs passed 2
    grep -qF "crashed (exit 1, wineserver crashed) while the program ran" "$reruns" || problems+=("no crash in the rerun log")
    grep -qF "; running it once more (counted)" <<<"$out" || problems+=("no line saying it ran once more")
    # The crashed server's clients (the prefix's services) would wait for it for ever.
    orphans="$(qx_prefix_processes --exact "$WINEPREFIX" | grep -Fxf "$scratch/before-crash")"
    [ -z "$orphans" ] || problems+=("clients of the crashed server left running: $(tr '\n' ' ' <<<"$orphans")")
  else
    run_fixture_and server "$count" end_server
    name="the wineserver is ended by something: failed, not run again"
    expect_runs failed 3 1
    # Whether the server or the program is seen to go first, the runner says why it failed.
    grep -qE "^wine-run: .*(went away while the program ran \(exit 0|ended with status 0 before its test summary)" <<<"$out" \
      || problems+=("no line saying why it failed")
  fi
  report_case "$name" "$reruns"
  # A watched server again for what follows (the crash left one that a client started).
  wineserver -w
  source "$LIB/start-wine-services.sh"
done
exit "$status"
