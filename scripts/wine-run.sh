#!/usr/bin/env bash
# Runs one Windows program in the lane's prefix (the emulator for ctest).
# Not on a terminal it also judges the run:
# - A Windows exception that nothing handled fails at once, and so does every
#   failed test: such a program is never run again. A test program reports
#   the exception itself (tests/support/CrashReport.h: a "crash-report:" line
#   and status 97); any other program ends with the exception's code as its
#   status. A thread that overflows its stack fails the program by Wine's own
#   line about it (channel err+virtual), whatever the program does next: Wine
#   may end only that thread, and the program may go on to exit with 0.
# - A test program passes only by its own summary (every test that ran passed
#   or was skipped, no "[  FAILED  ]" line) and status 0, both: Wine 10 now
#   and then ends a process with status 0 whatever its code was, when threads
#   of it end while it exits (docs/reference.md, "Platform faults").
# - A program that does not exit within 15 s of its test summary fails, and
#   so does a test program silent for QX_QUIET_LIMIT seconds (set for test
#   programs) or one that ends before its summary. Before a program is ended,
#   Wine's debugger shows its threads and where each one is.
# - Once more, saying so, only for what Wine does to a program and names: the
#   Wine process dies of a signal other than a fault (a Windows exception
#   never ends it so: its code becomes the exit status; a fault signal, which
#   a program can bring about by breaking its own stack, fails it), the
#   prefix's wineserver crashes while the
#   program runs (the process then hangs, or ends before its work is done; the
#   server's parent keeps a record of how it ended, lib/start-wine-services.sh,
#   and a server that ended any other way fails the program), or Wine cannot
#   start the process and says why (table below) before the program has said
#   a word. Each such rerun is a line in the file QX_RERUN_LOG (if set), which
#   scripts/test.sh counts in the lane's summary; a program that needs a
#   second one there fails, and so does one whose rerun needs it again.
source "$(dirname "$0")/lib/wine-env.sh"
source "$(dirname "$0")/lib/server-ends.sh"
source "$(dirname "$0")/lib/prefix-processes.sh"
[ -t 1 ] && exec wine "$@"
# Wine names a failed start in its channel "virtual", silent with -all.
[ -z "${QX_WINEDEBUG:-}" ] && export WINEDEBUG=-all,err+virtual

# What Wine prints when it cannot start a process, with where it was seen.
WINE_START_FAILURES=(
  'failed to map the shared user data'  # 64-bit prefixes, Wine 8 and 10
)
SUMMARY_GRACE=15
CRASH_STATUS=97  # tests/support/CrashReport.h
# What Wine says when a thread has run out of stack (Wine 8 and 10).
STACK_OVERFLOW_LINE='err:virtual:virtual_setup_exception stack overflow'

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
  local processes wpid
  processes="$(timeout 60 wine winedbg --command 'info process' 2>&1 | tr -d '\r')"
  wpid="$(awk -v exe="'$program'" 'index(tolower($0), tolower(exe)) { print $1; exit }' <<<"$processes")"
  wpid="${wpid#=}"
  if [ -z "$wpid" ]; then
    echo "wine-run: Wine's debugger does not see $program; it says:"
    sed 's/^/  /' <<<"$processes" | head -40
    show_unix_threads
    return 0
  fi
  echo "wine-run: the threads of $program (Windows process $wpid), by Wine's debugger:"
  wine winedbg --command 'info thread' 2>/dev/null | tr -d '\r' \
    | awk -v pid="$wpid" '/^[0-9a-f]/ { mine = ($1 == pid) } mine { print "  " $0 }'
  local stacks
  stacks="$(printf 'bt all\ndetach\nquit\n' | timeout 60 wine winedbg "0x$wpid" 2>&1 | tr -d '\r' | head -400)"
  sed 's/^/  /' <<<"$stacks"
  grep -q "Can't attach" <<<"$stacks" && echo "  (the process has begun to exit: its other threads are gone)"
  return 0
}

# The Unix side of the Wine process: each thread's state and the kernel
# function it waits in.
show_unix_threads() {
  local wine_pid task
  wine_pid="$(awk '{ print $1 }' "/proc/$pid/task/$pid/children" 2>/dev/null)"
  [ -n "$wine_pid" ] || { echo "wine-run: no Wine process under the runner"; return 0; }
  echo "wine-run: Unix threads of the Wine process $wine_pid (thread, state, wait channel):"
  for task in /proc/"$wine_pid"/task/*; do
    echo "  ${task##*/} $(awk '{ print $3 }' "$task/stat" 2>/dev/null) $(cat "$task/wchan" 2>/dev/null)"
  done
}

# What became of the prefix's server that went away. Its own "wineserver
# crashed" (its fault handler's words before it exits 1) or death by a fault
# signal is a crash of Wine's own; any other end was brought about by
# something, and a server that no parent watched cannot say how it ended:
# both fail.
CRASH_SIGNALS=" 4 6 7 8 11 "  # SIGILL SIGABRT SIGBUS SIGFPE SIGSEGV
server_gone_verdict() {
  local gone="$1" now="$2" end crash
  # A crash of the program's own is never Wine's, whatever followed it.
  if crash="$(crash_in_log)"; then
    echo "wine-run: $crash: failed, not run again" >>"$log"
    echo failed
    return
  fi
  for _ in $(seq 20); do
    end="$(qx_server_end "$gone")"
    [ -n "$end" ] && [ "$end" != running ] && break
    sleep 0.1
  done
  local signal="${end#signal }"
  if [[ "$end" == *", wineserver crashed" ]] || { [[ "$end" == signal* ]] && [[ "$CRASH_SIGNALS" == *" ${signal%%,*} "* ]]; }; then
    end_orphans_of "$gone"
    echo "rerun: the prefix's wineserver (pid $gone) crashed ($end) while the program ran"
    return
  fi
  echo "wine-run: the prefix's wineserver (pid $gone) went away while the program ran (${end:-how it ended was not recorded}; now: ${now:-none}): not Wine's crash, failed" >>"$log"
  echo failed
}

# The crashed server's clients (the prefix's services, other programs) wait
# for its answer for ever: they go, before the lane's next server gets theirs.
end_orphans_of() {
  local orphans
  orphans="$(qx_end_server_orphans "$1")"
  [ -n "$orphans" ] && echo "wine-run: ended $(wc -l <<<"$orphans") processes of the crashed server $1: $(awk '{ printf "%s%s", (NR > 1 ? ", " : ""), $3 }' <<<"$orphans")" >>"$log"
  return 0
}

server_ended() { ! kill -0 "$1" 2>/dev/null || [ "$(qx_server_end "$1")" != running ]; }
# A process may notice first that its server is going.
server_ends_soon() {
  for _ in $(seq 10); do server_ended "$1" && return 0; sleep 0.1; done
  return 1
}
# A crash of the program's own, by what its run printed.
crash_in_log() {
  if grep -qF "$STACK_OVERFLOW_LINE" "$log" || grep -q '^crash-report: unhandled exception 0xC00000FD' "$log"; then
    echo "a thread of the program overflowed its stack"
    return 0
  fi
  grep -q '^crash-report: ' "$log" && { echo "the program crashed (a Windows exception)"; return 0; }
  return 1
}
# A test program's lines (gtest's): its start, its summary, the summary's counts.
RUNNING_LINE='\[==========\] Running [0-9]+ tests?'
RAN_LINE='\[==========\] [0-9]+ tests? from [0-9]+ test suites? ran'
PASSED_LINE='\[  PASSED  \] [0-9]+ tests?\.'
SKIPPED_LINE='\[  SKIPPED \] [0-9]+ tests?, listed below'
FAILED_LINE='\[  FAILED  \]'
has_summary() { grep -qE "^$RAN_LINE" "$log"; }
began_tests() { grep -qE "^$RUNNING_LINE" "$log"; }
# The first number on the last line that starts so (0 without one).
count_of() {
  local count
  count="$(tr -d '\r' <"$log" | grep -E "^$1" | tail -1 | grep -oE '[0-9]+' | head -1)"
  echo "${count:-0}"
}
# A test program's own word on its run: every test that ran passed or was
# skipped, and none failed. Its status alone is not enough: Wine may lose it.
summary_passed() {
  has_summary && [ $(($(count_of "$PASSED_LINE") + $(count_of "$SKIPPED_LINE"))) -eq "$(count_of "$RAN_LINE")" ] \
    && ! grep -qE "^$FAILED_LINE" "$log"
}
summary_says() {
  echo "$(count_of "$PASSED_LINE") of $(count_of "$RAN_LINE") tests passed, $(count_of "$SKIPPED_LINE") skipped, $(grep -cE "^$FAILED_LINE" "$log") \"[  FAILED  ]\" lines"
}
# Status 0, and a summary that says so of a test program that began a run
# ($code: run_once's).
passed_cleanly() { [ "$code" -eq 0 ] && { ! began_tests || summary_passed; }; }
# Wine's own diagnostics are no output of the program.
said_nothing() { ! grep -qvE '^([0-9a-f]+:)?(err|warn|fixme|trace):|^wine: ' "$log"; }
start_failure() {
  local text
  for text in "${WINE_START_FAILURES[@]}"; do
    grep -qF -- "$text" "$log" && { echo "$text"; return 0; }
  done
  return 1
}

# A program that will not end by itself: its threads go into the log, it is
# ended, and the run fails with what was waited for.
end_hung_program() {
  show_threads >>"$log"
  end_program
  echo "wine-run: $1: failed" >>"$log"
  rc=124 verdict=failed
}

# One run, its output in $log. Sets $verdict: "passed", "failed" (the
# program's own failure, a crash, a hang) or "rerun: REASON" (Wine's).
run_once() {
  start_program "$@"
  local summary_at="" size=0 size_now changed_at=$SECONDS server checked_at=$SECONDS server_now watched=""
  server="$(qx_server_pid)"
  [ -n "$server" ] && [ "$(qx_server_end "$server")" = running ] && watched=1
  while kill -0 "$pid" 2>/dev/null && [ ! -s "$ended" ]; do
    # Without its server the process can never end: each thread of it ends
    # at its next request, one that waits on a lock of its own never does.
    if [ -n "$server" ] && [ $((SECONDS - checked_at)) -ge 5 ]; then
      checked_at=$SECONDS
      server_now="$(qx_server_pid)"
      if [ "$server_now" != "$server" ] && kill -0 "$pid" 2>/dev/null && [ ! -s "$ended" ]; then
        show_threads >>"$log"
        end_program
        rc=125 verdict="$(server_gone_verdict "$server" "$server_now")"
        return
      fi
    fi
    size_now="$(stat -c %s "$log")"
    [ "$size_now" != "$size" ] && size="$size_now" && changed_at=$SECONDS
    [ -z "$summary_at" ] && has_summary && summary_at=$SECONDS
    if [ -n "$summary_at" ] && [ $((SECONDS - summary_at)) -ge "$SUMMARY_GRACE" ]; then
      end_hung_program "the program did not exit within $SUMMARY_GRACE s of its test summary; ended it"
      return
    fi
    if [ -n "$quiet_limit" ] && [ $((SECONDS - changed_at)) -ge "$quiet_limit" ]; then
      end_hung_program "no output for $quiet_limit s; ended the program"
      return
    fi
    sleep 0.2
  done
  wait "$pid"
  local how code
  read -r how code <"$ended" || { how=exit code=125; }
  rc="$code"
  local crash
  if crash="$(crash_in_log)" || { [ "$how" = exit ] && [ "$code" -eq "$CRASH_STATUS" ] && crash="the program crashed (a Windows exception)"; }; then
    echo "wine-run: $crash: failed, not run again" >>"$log"
    rc=$CRASH_STATUS verdict=failed
  elif [ -n "$watched" ] && { server_ended "$server" || { ! passed_cleanly && server_ends_soon "$server"; }; }; then
    # Its server ended under it: whatever it printed or returned since is no
    # result of its own (losing its server may end a process with status 0,
    # or by a signal).
    rc=125 verdict="$(server_gone_verdict "$server" "$(qx_server_pid)")"
  elif [ "$how" = signal ] && [[ "$CRASH_SIGNALS" == *" $code "* ]]; then
    # A fault that Wine could not turn into a Windows exception: the
    # program can bring that about itself (a stack pointer it broke).
    echo "wine-run: the Wine process died of signal $code, a fault: the program's own until shown otherwise: failed, not run again" >>"$log"
    rc=$((128 + code)) verdict=failed
  elif [ "$how" = signal ]; then
    rc=$((128 + code)) verdict="rerun: the Wine process died of signal $code"
  elif passed_cleanly; then
    verdict=passed
  elif [ "$code" -ne 0 ] && [ -n "$quiet_limit" ] && said_nothing && text="$(start_failure)"; then
    verdict="rerun: Wine could not start the process (\"$text\")"
  elif [ "$code" -eq 0 ] && has_summary; then
    echo "wine-run: the program ended with status 0, but its test summary says $(summary_says): failed" >>"$log"
    rc=1 verdict=failed
  elif [ "$code" -eq 0 ]; then
    echo "wine-run: the program ended with status 0 before its test summary: failed" >>"$log"
    rc=1 verdict=failed
  else
    began_tests && summary_passed && echo "wine-run: its test summary says every test passed, but it ended with status $code: failed" >>"$log"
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
