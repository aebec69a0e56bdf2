#!/usr/bin/env bash
# Runs one Windows program in the lane's prefix (the emulator for ctest).
# Not on a terminal it also judges the run:
# - A Windows exception that nothing handled fails at once, and so does every
#   failed test: such a program is never run again. A test program reports
#   the exception itself (tests/support/CrashReport.h: a "crash-report:" line
#   and status 97); any other program ends with the exception's code as its
#   status.
# - A program that does not exit within 15 s of its test summary fails, and
#   so does a test program silent for QX_QUIET_LIMIT seconds (set for test
#   programs). Before it is ended, Wine's debugger shows its threads and where
#   each one is.
# - Once more, saying so, only for what Wine does to a program and names: the
#   Wine process dies of a signal (a Windows exception never ends it so: its
#   code becomes the exit status), or Wine cannot start the process and says
#   why (table below) before the program has said a word. Each such rerun is
#   a line in the file QX_RERUN_LOG (if set), which scripts/test.sh counts in
#   the lane's summary; a program that needs a second one there fails, and so
#   does one whose rerun needs it again.
source "$(dirname "$0")/lib/wine-env.sh"
[ -t 1 ] && exec wine "$@"
# Wine names a failed start in its channel "virtual", silent with -all.
[ -z "${QX_WINEDEBUG:-}" ] && export WINEDEBUG=-all,err+virtual

# What Wine prints when it cannot start a process, with where it was seen.
WINE_START_FAILURES=(
  'failed to map the shared user data'  # 64-bit prefixes, Wine 8 and 10
)
SUMMARY_GRACE=15
CRASH_STATUS=97  # tests/support/CrashReport.h

quiet_limit="${QX_QUIET_LIMIT:-}"
program="$(basename "$1")"
log="$(mktemp)"
ended="$(mktemp)"
trap 'rm -f "$log" "$ended"' EXIT

# Starts the program in a session of its own, so that all of it can be ended.
# How it ended goes to $ended: "exit N" or "signal N". The shell cannot tell
# them apart: the exception 0xC0000094 ends the Wine process with status 148,
# as the signal 20 would.
start_program() {
  : >"$log"
  : >"$ended"
  perl -e '
    use POSIX ();
    POSIX::setsid();
    my $ended = shift @ARGV;
    my $pid = fork() // die "wine-run: fork: $!\n";
    if ($pid == 0) { exec { $ARGV[0] } @ARGV or die "wine-run: cannot run $ARGV[0]: $!\n"; }
    waitpid($pid, 0);
    my $status = $?;
    open(my $out, ">", $ended) or die "wine-run: $ended: $!\n";
    print $out (($status & 127) ? "signal " . ($status & 127) : "exit " . ($status >> 8)), "\n";
  ' "$ended" wine "$@" >"$log" 2>&1 </dev/null &
  pid=$!
}

end_program() {
  kill -9 -- "-$pid" 2>/dev/null || kill -9 "$pid" 2>/dev/null
  wait "$pid" 2>/dev/null
}

# The threads of a hung program and where each one is, from Wine's debugger:
# their stacks when it can attach (it cannot to a process that is ending),
# else the list of threads the process still has.
show_threads() {
  local wpid
  wpid="$(winedbg --command 'info process' 2>/dev/null | tr -d '\r' \
    | awk -v exe="'$program'" 'index(tolower($0), tolower(exe)) { print $1; exit }')"
  wpid="${wpid#=}"
  if [ -z "$wpid" ]; then
    echo "wine-run: Wine's debugger does not see $program"
    return
  fi
  echo "wine-run: the threads of $program (Windows process $wpid), by Wine's debugger:"
  winedbg --command 'info thread' 2>/dev/null | tr -d '\r' \
    | awk -v pid="$wpid" '/^[0-9a-f]/ { mine = ($1 == pid) } mine { print "  " $0 }'
  printf 'bt all\ndetach\nquit\n' | timeout 60 winedbg "0x$wpid" 2>&1 | tr -d '\r' | sed 's/^/  /' | head -400
}

has_summary() { grep -qE '^\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran' "$log"; }
# Wine's own diagnostics are no output of the program.
said_nothing() { ! grep -qvE '^([0-9a-f]+:)?(err|warn|fixme|trace):|^wine: ' "$log"; }
start_failure() {
  local text
  for text in "${WINE_START_FAILURES[@]}"; do
    grep -qF -- "$text" "$log" && { echo "$text"; return 0; }
  done
  return 1
}

# One run, its output in $log. Sets $verdict: "passed", "failed" (the
# program's own failure, a crash, a hang) or "rerun: REASON" (Wine's).
run_once() {
  start_program "$@"
  local summary_at="" size=0 size_now changed_at=$SECONDS
  while kill -0 "$pid" 2>/dev/null && [ ! -s "$ended" ]; do
    size_now="$(stat -c %s "$log")"
    [ "$size_now" != "$size" ] && size="$size_now" && changed_at=$SECONDS
    [ -z "$summary_at" ] && has_summary && summary_at=$SECONDS
    if [ -n "$summary_at" ] && [ $((SECONDS - summary_at)) -ge "$SUMMARY_GRACE" ]; then
      show_threads >>"$log"
      end_program
      echo "wine-run: the program did not exit within $SUMMARY_GRACE s of its test summary; ended it: failed" >>"$log"
      rc=124 verdict=failed
      return
    fi
    if [ -n "$quiet_limit" ] && [ $((SECONDS - changed_at)) -ge "$quiet_limit" ]; then
      show_threads >>"$log"
      end_program
      echo "wine-run: no output for $quiet_limit s; ended the program: failed" >>"$log"
      rc=124 verdict=failed
      return
    fi
    sleep 0.2
  done
  wait "$pid"
  local how code
  read -r how code <"$ended" || { how=exit code=125; }
  rc="$code"
  if grep -q '^crash-report: ' "$log" || { [ "$how" = exit ] && [ "$code" -eq "$CRASH_STATUS" ]; }; then
    echo "wine-run: the program crashed (a Windows exception): failed, not run again" >>"$log"
    rc=$CRASH_STATUS verdict=failed
  elif [ "$how" = signal ]; then
    rc=$((128 + code)) verdict="rerun: the Wine process died of signal $code"
  elif [ "$code" -ne 0 ] && [ -n "$quiet_limit" ] && said_nothing && text="$(start_failure)"; then
    verdict="rerun: Wine could not start the process (\"$text\")"
  elif [ "$code" -eq 0 ]; then
    verdict=passed
  else
    verdict=failed
  fi
}

run_once "$@"
if [[ "$verdict" == rerun:* ]]; then
  reason="${verdict#rerun: }"
  cat "$log"
  if [ -n "${QX_RERUN_LOG:-}" ] && grep -q "^$program: " "$QX_RERUN_LOG" 2>/dev/null; then
    echo "wine-run: $reason, and $program was run once more for Wine before in this run: failed"
    exit "$rc"
  fi
  [ -n "${QX_RERUN_LOG:-}" ] && echo "$program: $reason" >>"$QX_RERUN_LOG"
  echo "wine-run: $reason; running it once more (counted)"
  run_once "$@"
  if [[ "$verdict" == rerun:* ]]; then
    cat "$log"
    echo "wine-run: ${verdict#rerun: } again: failed"
    exit "$rc"
  fi
fi
cat "$log"
exit "$rc"
