#!/usr/bin/env bash
# What the test command leaves running: nothing of the prefixes it made. A
# throwaway prefix with its services and a program still waiting in it is
# removed, as a test's throwaway prefix is when the test ends; its processes
# are found by their prefix (scripts/lib/prefix-processes.sh) and ended, and a
# process of another prefix, whose path only begins the same, is left alone.
#   leftovers-test.sh BIN_DIR
set -uo pipefail
BIN="$1"
source "$(dirname "$0")/../../scripts/lib/private-prefix.sh" "leftovers-$$"
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"; kill "$other" 2>/dev/null; qx_drop_private_prefix' EXIT

status=0
fail() { echo "FAIL: $*"; status=1; }

# runner_killed_once.exe waits 60 s in its first run.
(cd "$BIN" && QX_FIXTURE_RUNS="Z:$scratch/runs" wine runner_killed_once.exe >/dev/null 2>&1 &)
for _ in $(seq 300); do [ -s "$scratch/runs" ] && break; sleep 0.1; done
[ -s "$scratch/runs" ] || fail "the program did not start"
WINEPREFIX="$WINEPREFIX-other" sleep 300 &
other=$!
prefix="$WINEPREFIX"
rm -rf "$prefix"

found="$(qx_prefix_processes --exact "$prefix")"
echo "processes of the removed prefix:"
sed 's/^/  /' <<<"$found"
# By the names the kernel keeps (15 characters at most).
for name in wineserver services.exe runner_killed_once.exe; do
  grep -q " ${name:0:15}" <<<"$found" || fail "$name of the removed prefix not found"
done
grep -q "^$other " <<<"$found" && fail "a process of $prefix-other was taken for one of $prefix"

qx_end_prefix_processes --exact "$prefix" >/dev/null || fail "qx_end_prefix_processes says some would not end"
left="$(qx_prefix_processes --exact "$prefix")"
[ -z "$left" ] || fail "still running: $(tr '\n' ' ' <<<"$left")"
kill -0 "$other" 2>/dev/null || fail "the process of $prefix-other was ended too"

[ "$status" -eq 0 ] && echo "ok: $(wc -l <<<"$found") processes of the removed prefix found and ended, none of the other prefix"
exit "$status"
