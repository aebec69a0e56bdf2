#!/usr/bin/env bash
# The script sample's test: with the DLL registered in a prefix of its own,
# cscript runs the sample for each choice; the script's own words and the
# registry value it saves must agree with the choice.
#   run-sample.sh BIN_DIR
set -uo pipefail
HERE="$(cd "$(dirname "$0")" && pwd)"
exec bash "$HERE/../../scripts/with-registered-dll.sh" "$1" bash -c '
  set -uo pipefail
  script=$(winepath -w "'"$HERE"'/ConfigureSettings.vbs")
  key="HKCU\\SOFTWARE\\Morvane Technologies, Inc.\\MF\\Transforms\\Callback"
  status=0
  check() {  # choice, expected CallInSameThread afterwards
    out=$(wine cscript //nologo "$script" "$1" 2>&1 | tr -d "\r"); rc=$?
    echo "$out"
    [ "$rc" -eq 0 ] || { echo "FAIL: cscript exited with $rc for $1"; status=1; }
    grep -qx "Saved: CallInSameThread $2" <<<"$out" || { echo "FAIL: $1 did not save $2"; status=1; }
    grep -qx "A new transform starts with CallInSameThread $2" <<<"$out" || { echo "FAIL: $1 not read back as $2"; status=1; }
    wine reg query "$key" /v Attributes >/dev/null 2>&1 || { echo "FAIL: no saved Attributes value after $1"; status=1; }
  }
  check streaming False
  check owner True
  check streaming False
  check defaults True
  out=$(wine cscript //nologo "$script" sideways 2>&1 | tr -d "\r"); rc=$?
  [ "$rc" -eq 2 ] || { echo "FAIL: an unknown choice exited with $rc, not 2"; status=1; }
  exit "$status"
'
