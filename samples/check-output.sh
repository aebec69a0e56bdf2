#!/usr/bin/env bash
# Runs one sample under Wine and checks both its exit code and its output:
# every line of the expected file must appear in what the sample printed.
#   check-output.sh EXPECTED_FILE PROGRAM [ARGS...]
set -uo pipefail
expected="$1"; shift
out=$("$(dirname "$0")/../scripts/wine-run.sh" "$@" 2>/dev/null); rc=$?
echo "$out"
status=0
[ "$rc" -eq 0 ] || { echo "FAIL: exit code $rc"; status=1; }
while IFS= read -r line; do
  [ -z "$line" ] && continue
  grep -qF -- "$line" <<<"$out" || { echo "FAIL: missing line: $line"; status=1; }
done < "$expected"
exit "$status"
