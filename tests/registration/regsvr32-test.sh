#!/usr/bin/env bash
# The real regsvr32 registers and unregisters the built DLL in a Wine prefix
# of its own (a throwaway copy of the project's), so that the shared prefix
# never holds the registration. In between, a client finds the transform
# through the registry and the example script drives it by its ProgID.
#   regsvr32-test.sh BIN_DIR EXAMPLES_DIR
set -uo pipefail
BIN="$1"
EXAMPLES="$2"
source "$(dirname "$0")/../../scripts/lib/private-prefix.sh" regsvr32

fail() { echo "FAIL: $*"; status=1; }
status=0
# The test programs run as ctest runs them: one that Wine hangs or kills is run once more.
client() { QX_QUIET_LIMIT=90 bash "$QX_ROOT/scripts/wine-run.sh" registration_client.exe "$@"; }

cd "$BIN"
wine regsvr32 /s QxFVCallback.dll; rc=$?
[ "$rc" -eq 0 ] || fail "regsvr32 exited with $rc"
wine regsvr32 /s QxFVCallback.dll; rc=$?
[ "$rc" -eq 0 ] || fail "regsvr32 a second time exited with $rc"

client --gtest_filter='Registered.*' || fail "client of the registered DLL"

out=$(wine cscript //nologo "$(winepath -w "$EXAMPLES/automation.vbs")" 2>&1); rc=$?
echo "$out"
[ "$rc" -eq 0 ] || fail "example script exited with $rc"
grep -q "CallInSameThread after put: False" <<<"$out" || fail "example script output"
grep -q "CallInSameThread after load: False" <<<"$out" || fail "example script output after load"

wine regsvr32 /u /s QxFVCallback.dll; rc=$?
[ "$rc" -eq 0 ] || fail "regsvr32 /u exited with $rc"
client --gtest_filter='Unregistered.*' || fail "client after unregistering"
wine regsvr32 /u /s QxFVCallback.dll; rc=$?
[ "$rc" -eq 0 ] || fail "regsvr32 /u with nothing registered exited with $rc"

[ "$status" -eq 0 ] && echo "regsvr32 test passed"
exit "$status"
