#!/usr/bin/env bash
# Runs one Windows program in the lane's prefix (the emulator for ctest).
# Wine now and then leaves a test program's process behind after the program
# has ended: the main thread is gone, a last thread waits on a lock for good,
# and the test runner waits on its pipes until the timeout. So, when not on a
# terminal, a program that has printed its test summary gets a few seconds to
# exit; after that it is ended, and its summary is its result.
source "$(dirname "$0")/wine-env.sh"
[ -t 1 ] && exec wine "$@"

log="$(mktemp)"
trap 'rm -f "$log"' EXIT
setsid wine "$@" >"$log" 2>&1 </dev/null &
pid=$!
summary_at=""
while kill -0 "$pid" 2>/dev/null; do
  if [ -z "$summary_at" ]; then
    grep -qE '^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran' "$log" && summary_at=$SECONDS
  elif [ $((SECONDS - summary_at)) -ge 15 ] && grep -qE '^\[  PASSED  \]|^\[  FAILED  \]' "$log"; then
    kill -9 -- "-$pid" 2>/dev/null || kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    cat "$log"
    echo "wine-run: the program did not exit 15 s after its summary; ended it"
    grep -qE '^\[  FAILED  \]' "$log" && exit 1
    exit 0
  fi
  sleep 0.2
done
wait "$pid"
rc=$?
cat "$log"
exit "$rc"
