#!/usr/bin/env bash
# mfhost --session as a user runs it: the DLL registered (in a prefix of its
# own) and found by MFTEnumEx, or an unregistered copy named by --dll; and
# --provide-samples in both modes. Each case checks the exit code, lines of
# the summary, and the files written.
#   session-mode-test.sh BIN_DIR
set -uo pipefail
BIN="$(cd "$1" && pwd)"
HERE="$(cd "$(dirname "$0")" && pwd)"
export BIN
exec bash "$HERE/../../scripts/with-registered-dll.sh" "$BIN" bash -c '
  set -uo pipefail
  status=0
  out_dir=$(mktemp -d)
  trap "rm -rf \"$out_dir\"" EXIT
  # name | mfhost arguments | exit code | files in the output folder | summary lines that must appear (";"-separated)
  cases=(
    "main job|--session --draw --drop 5 --repeat 7|0|25|transform by MFTEnumEx;frames in:        30;frames out:       24;dropped:          6 (callback dropped 6, skipped by the transform 0);repeated:         4;discontinuities:  5 (on input frames 6, 11, 16, 21, 26);MEEndOfPresentation;MESessionClosed;contact sheet:"
    "unregistered copy by its class factory|--session --dll QxFVCallback.dll --frames 12 --drop 3|0|9|transform by class factory of QxFVCallback.dll;frames out:       8"
    "callback on the owner thread|--session --thread owner --frames 10 --repeat 2|0|11|10 calls on the owner thread;repeated:         5"
    "no callback: every frame equal to its input, 8 bits, BMP|--session --format rgb8 --frames 6 --image bmp|0|7|passthrough:      6 of 6 frames identical to their input"
    "samples provided by the transform in the session|--session --provide-samples --draw --drop 5 --repeat 7|0|25|frames out:       24;repeated:         4;discontinuities:  5 (on input frames 6, 11, 16, 21, 26);output samples:   the session passed none on"
    "samples provided, no callback, in the session|--session --provide-samples --frames 6|0|7|passthrough:      6 of 6 frames identical to their input;output samples:"
    "samples provided by the transform, direct mode|--provide-samples --draw --drop 5 --repeat 7|0|25|frames out:       24;repeated:         4;discontinuities:  5 (on input frames 6, 11, 16, 21, 26)"
    "samples provided, no callback, flipped, direct mode|--provide-samples --flip --frames 6|0|7|passthrough:      6 of 6 frames identical to their input"
    "a format the transform has no match for|--session --size 0x0|2|0|"
  )
  for case in "${cases[@]}"; do
    IFS="|" read -r name args code files lines <<<"$case"
    rm -rf "$out_dir"/*
    out=$(cd "$BIN" && wine mfhost.exe --out "$(winepath -w "$out_dir")" $args 2>&1 | tr -d "\r"); rc=$?
    [ "$rc" -eq "$code" ] || { echo "FAIL [$name]: exit code $rc, not $code"; echo "$out"; status=1; continue; }
    count=$(ls "$out_dir" | wc -l)
    [ "$count" -eq "$files" ] || { echo "FAIL [$name]: $count files written, not $files"; status=1; }
    IFS=";" read -ra expected <<<"$lines"
    for line in "${expected[@]}"; do
      [ -z "$line" ] && continue
      grep -qF -- "$line" <<<"$out" || { echo "FAIL [$name]: missing \"$line\""; echo "$out"; status=1; }
    done
    if [ "$files" -gt 0 ] && ! grep -q -- "--no-sheet\|--image bmp" <<<"$args"; then
      head -c 8 "$out_dir/contact-sheet.png" | od -An -tx1 | grep -q "89 50 4e 47 0d 0a 1a 0a" \
        || { echo "FAIL [$name]: contact-sheet.png is not a PNG file"; status=1; }
    fi
    echo "ok [$name]"
  done
  exit "$status"
'
