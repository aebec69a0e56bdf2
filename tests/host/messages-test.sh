#!/usr/bin/env bash
# What mfhost says to a user who hands it odd files, a wrong option or a tiny
# run: each message once, in words, and nothing that did not happen.
#   messages-test.sh BIN_DIR CLIPS_DIR
set -uo pipefail
BIN="$(cd "$1" && pwd)"
CLIPS="$(cd "$2" && pwd)"
source "$(dirname "$0")/../../scripts/lib/private-prefix.sh" "messages-$$"
files="$(mktemp -d)"
trap 'rm -rf "$files"; wineserver -k >/dev/null 2>&1; rm -rf "$WINEPREFIX"' EXIT

# Files a user might have: no media at all, a video without an extension, a
# WebM, and 60 frames whose first comes at 0.5 s.
head -c 4096 /dev/urandom >"$files/noise.mp4"
cp "$CLIPS/h264.mp4" "$files/clip"
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=320x240:rate=30 -frames:v 30 \
  -c:v libvpx -b:v 1M "$files/clip.webm" || { echo "FAIL: ffmpeg made no WebM clip"; exit 1; }
ffmpeg -nostdin -hide_banner -loglevel error -f lavfi -i testsrc=size=320x240:rate=30 -frames:v 60 \
  -c:v libx264 -pix_fmt yuv420p -bf 0 -output_ts_offset 0.5 "$files/late.mp4" \
  || { echo "FAIL: ffmpeg made no clip that starts late"; exit 1; }
dir="$(winepath -w "$files")"

# name | mfhost arguments (@ stands for the files' folder) | exit code |
# lines that must appear | lines that must not (";"-separated, fixed strings)
cases=(
  "an unknown option, said once|--bogus|2|mfhost: unknown option '--bogus'; mfhost --help lists the options|see --help"
  "a flag given a value|--draw=1|2|option --draw takes no value|"
  "one frame: one call, no rate|--session --dll QxFVCallback.dll --frames 1 --draw|0|1 call on the streaming thread;session time:|frames per second;1 calls"
  "a file that is no media|--session --dll QxFVCallback.dll --input @\\noise.mp4|1|cannot open;no video file, or none the platform reads|"
  "a video without an extension|--session --dll QxFVCallback.dll --input @\\clip --draw|0|frames out:       60|not a BMP"
  "a WebM video|--session --dll QxFVCallback.dll --input @\\clip.webm --draw|0|frames out:       30|not a BMP"
  "a video outside session mode|--input @\\clip|2|is no BMP file; a video file plays in --session mode only|"
  "60 frames from 0.5 s|--session --dll QxFVCallback.dll --input @\\late.mp4 --draw|0|frames out:       60|75 frames;about"
)
status=0
cd "$BIN"
for case in "${cases[@]}"; do
  IFS="|" read -r name args code present absent <<<"$case"
  args="${args//@/$dir}"
  out=$(wine mfhost.exe $args 2>&1 | tr -d "\r"); rc=$?
  [ "$rc" -eq "$code" ] || { echo "FAIL [$name]: exit code $rc, not $code"; echo "$out"; status=1; continue; }
  wrong=""
  IFS=";" read -ra lines <<<"$present"
  for line in "${lines[@]}"; do
    [ -n "$line" ] && ! grep -qF -- "$line" <<<"$out" && wrong+=" missing \"$line\";"
  done
  IFS=";" read -ra lines <<<"$absent"
  for line in "${lines[@]}"; do
    [ -n "$line" ] && grep -qF -- "$line" <<<"$out" && wrong+=" says \"$line\";"
  done
  # A result code never stands alone: its words follow it.
  grep -qE '\(0x[0-9A-F]{8}\)' <<<"$out" && wrong+=" a bare result code;"
  [ -z "$wrong" ] || { echo "FAIL [$name]:$wrong"; echo "$out"; status=1; continue; }
  echo "ok [$name]"
done
exit "$status"
