#!/usr/bin/env bash
# Makes the test clips for the session tests on decoded files, and ffmpeg's
# own decode of each as the reference for their pixels:
#   bash scripts/make-clips.sh OUT_DIR
# Every clip is the same 60 frames of ffmpeg's numbered test pattern, 320x240
# at 30 frames per second. OUT_DIR/NAME.EXT is the clip, OUT_DIR/NAME.bgr
# its frames decoded by ffmpeg, top row first, 3 bytes a pixel (B, G, R).
set -euo pipefail
OUT="${1:?usage: make-clips.sh OUT_DIR}"
mkdir -p "$OUT"
command -v ffmpeg >/dev/null || { echo "make-clips: ffmpeg is missing (bash scripts/setup.sh installs it)" >&2; exit 1; }

pattern=(-f lavfi -i testsrc=size=320x240:rate=30 -frames:v 60)
make_clip() {
  local name="$1" file="$OUT/$1"; shift
  ffmpeg -nostdin -hide_banner -loglevel error -y "${pattern[@]}" "$@" "$file"
  ffmpeg -nostdin -hide_banner -loglevel error -y -i "$file" -f rawvideo -pix_fmt bgr24 "$OUT/${name%.*}.bgr"
}
# No B-frames: every decoder hands the frames out in the order they arrive.
make_clip h264.mp4 -c:v libx264 -pix_fmt yuv420p -profile:v main -bf 0 -crf 16 -g 30
make_clip mjpeg.avi -c:v mjpeg -pix_fmt yuvj420p -q:v 2
make_clip rgb24.avi -c:v rawvideo -pix_fmt bgr24
make_clip wmv.wmv -c:v wmv2 -b:v 2M
touch "$OUT/.made"
