#!/usr/bin/env bash
# Runs Windows test programs with Wine's heap checking on (WINEDEBUG=warn+heap)
# and fails when Wine reports anything about the heap, or a program fails.
# A request the heap cannot grant is no fault of the heap: the fuzzers ask
# for blocks near 2 GB on purpose, and the component answers E_OUTOFMEMORY;
# in a 64-bit process such a request may get its address range and then fail
# to commit it (a machine that does not overcommit that much).
#   bash scripts/heap-check.sh build/bin/transform_tests.exe [more programs...]
set -uo pipefail
export QX_WINEDEBUG=warn+heap QX_QUIET_LIMIT=120

status=0
for program in "$@"; do
  log="$(mktemp)"
  bash "$(dirname "$0")/wine-run.sh" "$program" --gtest_brief=1 >"$log" 2>&1
  rc=$?
  reports="$(grep -E ':heap:' "$log" | grep -vE ':heap:allocate_region Could not (allocate|commit) ' || true)"
  if [ -n "$reports" ]; then
    echo "$(basename "$program"): Wine reported on the heap:"
    echo "$reports" | head -50
    status=1
  fi
  if [ "$rc" -ne 0 ]; then
    echo "$(basename "$program") failed ($rc) with heap checking on:"
    tail -50 "$log"
    status=1
  fi
  [ -z "$reports" ] && [ "$rc" -eq 0 ] && echo "$(basename "$program"): no heap reports"
  rm -f "$log"
done
exit "$status"
