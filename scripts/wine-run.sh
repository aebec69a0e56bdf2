#!/usr/bin/env bash
# Runs one Windows program in the lane's prefix (the emulator for ctest).
# When not on a terminal it also stands in for what Wine now and then does to
# a program through no fault of the program. Always: Wine leaves the process
# behind after the program has ended (the main thread gone, a last thread
# waiting on a lock for good) and the test runner waits on its pipes until its
# timeout; a program that has printed its test summary gets 15 s to exit, then
# it is ended and its summary is its result. For test programs (QX_QUIET_LIMIT
# set: the seconds without output that count as a hang), also: Wine cannot
# start the process (seen in 64-bit prefixes: "failed to map the shared user
# data") or ends it before it has said a word, the process stops with all its
# threads waiting and prints nothing more, or the Wine process dies of a
# signal (seen now and then under Wine 10, at exit after every test passed and
# once in the middle of a test). Such a program is run once more,
# saying so; one that fails or hangs twice fails.
source "$(dirname "$0")/lib/wine-env.sh"
[ -t 1 ] && exec wine "$@"

quiet_limit="${QX_QUIET_LIMIT:-}"
log="$(mktemp)"
trap 'rm -f "$log"' EXIT

end_program() {
  kill -9 -- "-$1" 2>/dev/null || kill -9 "$1" 2>/dev/null
  wait "$1" 2>/dev/null
}

# One run, its output in $log. Status: the program's; 124 when it hung.
run_once() {
  : >"$log"
  setsid wine "$@" >"$log" 2>&1 </dev/null &
  local pid=$! summary_at="" size=0 size_now changed_at=$SECONDS
  while kill -0 "$pid" 2>/dev/null; do
    size_now="$(stat -c %s "$log")"
    [ "$size_now" != "$size" ] && size="$size_now" && changed_at=$SECONDS
    if [ -z "$summary_at" ]; then
      grep -qE '^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran' "$log" && summary_at=$SECONDS
    elif [ $((SECONDS - summary_at)) -ge 15 ] && grep -qE '^\[  PASSED  \]|^\[  FAILED  \]' "$log"; then
      end_program "$pid"
      echo "wine-run: the program did not exit 15 s after its summary; ended it" >>"$log"
      grep -qE '^\[  FAILED  \]' "$log" && return 1
      return 0
    fi
    if [ -n "$quiet_limit" ] && [ $((SECONDS - changed_at)) -ge "$quiet_limit" ]; then
      end_program "$pid"
      echo "wine-run: no output for $quiet_limit s; ended the program" >>"$log"
      return 124
    fi
    sleep 0.2
  done
  wait "$pid"
}

# Wine's own diagnostics are no output of the program.
said_nothing() { ! grep -qvE '^([0-9a-f]+:)?(err|warn|fixme|trace):' "$log"; }
# The Wine process itself died of a signal (a Windows exception in the
# program ends it with the exception's code instead, and Wine says so).
died_of_signal() { [ "$rc" -gt 128 ]; }

run_once "$@"
rc=$?
if [ -n "$quiet_limit" ] && { [ "$rc" -eq 124 ] || said_nothing || died_of_signal; }; then
  cat "$log"
  if died_of_signal; then echo "wine-run: the Wine process died of signal $((rc - 128))"
  elif [ "$rc" -ne 124 ]; then echo "wine-run: the program ended ($rc) without a line of its own"; fi
  echo "wine-run: running it once more"
  run_once "$@"
  rc=$?
fi
cat "$log"
exit "$rc"
