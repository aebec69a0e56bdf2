#!/usr/bin/env bash
# Makes the test clips for the session tests on decoded files, and ffmpeg's
# own decode of each as the reference for their pixels:
#   bash scripts/make-clips.sh OUT_DIR
# The first four are the same 60 frames of ffmpeg's numbered test pattern,
# 320x240 at 30 frames per second. OUT_DIR/NAME.EXT is the clip, OUT_DIR/NAME.bgr
# its frames decoded by ffmpeg, top row first, 3 bytes a pixel (B, G, R).
# The timing clips (OUT_DIR/timing/, no reference) are 30 frames each in the
# rates, orders and sizes a file brings, small to keep the tests fast, and
# long.mp4 plays 20 s.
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

# Times and sizes: no decode to compare with, only the frames' number and order.
mkdir -p "$OUT/timing"
timing_clip() {
  local name="$1" source="$2"; shift 2
  ffmpeg -nostdin -hide_banner -loglevel error -y -f lavfi -i "$source" "$@" "$OUT/timing/$name"
}
h264=(-c:v libx264 -pix_fmt yuv420p -profile:v main -crf 23)
timing_clip r25.mp4 testsrc=size=160x120:rate=25 -frames:v 30 "${h264[@]}" -bf 0
timing_clip r60.mp4 testsrc=size=160x120:rate=60 -frames:v 30 "${h264[@]}" -bf 0
# ffmpeg's default H.264: B-frames, so the decoder reorders.
timing_clip bframes.mp4 testsrc=size=160x120:rate=25 -frames:v 30 "${h264[@]}"
# Every third frame of 30 per second left out: gaps of 1/30 and 2/30 s.
timing_clip vfr.mp4 testsrc=size=160x120:rate=30 -vf "select='not(eq(mod(n\,3)\,2))'" -fps_mode vfr \
  -frames:v 30 "${h264[@]}" -bf 0
# A size that is no multiple of the codec's blocks, with B-frames.
timing_clip odd.mp4 testsrc=size=642x362:rate=25 -frames:v 30 "${h264[@]}"
timing_clip long.mp4 testsrc=size=160x120:rate=30 -t 20 "${h264[@]}" -bf 0
touch "$OUT/.made"
