#!/usr/bin/env bash
# Draws the component's icon: a 32x32 and a 16x16 image at 32 bits per pixel
# (a film frame with a play mark on a blue tile) and writes them as one .ico.
# Usage: draw-icon.sh OUTPUT.ico
set -euo pipefail
out="$1"
bytes=""

le16() { bytes+=$(printf '\\x%02x\\x%02x' $(($1 & 255)) $((($1 >> 8) & 255))); }
le32() { le16 $(($1 & 65535)); le16 $((($1 >> 16) & 65535)); }
px() { bytes+=$(printf '\\x%02x\\x%02x\\x%02x\\x%02x' "$1" "$2" "$3" "$4"); }  # b g r a

# Colour of the pixel at (X, Y) in a 256 x 256 design grid, Y from the top.
pixel() {
  local X=$1 Y=$2 dx dy r=40
  # Outside the tile with rounded corners: transparent.
  if ((X < 8 || X > 247 || Y < 8 || Y > 247)); then px 0 0 0 0; return; fi
  dx=$(( X < 48 ? 48 - X : (X > 207 ? X - 207 : 0) ))
  dy=$(( Y < 48 ? 48 - Y : (Y > 207 ? Y - 207 : 0) ))
  if ((dx * dx + dy * dy > r * r)); then px 0 0 0 0; return; fi
  # The play mark, pointing right.
  local ay=$(( Y > 128 ? Y - 128 : 128 - Y ))
  if ((X >= 96 && X <= 168 && ay * 72 <= (168 - X) * 44)); then px 32 160 255 255; return; fi
  # The film frame: a white border.
  if ((X >= 36 && X <= 219 && Y >= 60 && Y <= 195)); then
    if ((X < 56 || X > 199 || Y < 78 || Y > 177)); then px 255 255 255 255; return; fi
    px 96 48 24 255; return
  fi
  # The tile: blue, lighter towards the bottom.
  px $((150 + Y / 3)) $((60 + Y / 5)) 20 255
}

image() {
  local size=$1 x y
  le32 40; le32 "$size"; le32 $((size * 2)); le16 1; le16 32; le32 0
  le32 $((size * size * 4 + size * 4)); le32 0; le32 0; le32 0; le32 0
  # Rows bottom-up.
  for ((y = size - 1; y >= 0; y--)); do
    for ((x = 0; x < size; x++)); do
      pixel $(((2 * x + 1) * 128 / size)) $(((2 * y + 1) * 128 / size))
    done
  done
  # AND mask: every row 32 bits, all clear (the alpha channel decides).
  for ((y = 0; y < size; y++)); do le32 0; done
}

image_bytes() { echo $((40 + $1 * $1 * 4 + $1 * 4)); }

le16 0; le16 1; le16 2
offset=$((6 + 2 * 16))
for size in 32 16; do
  bytes+=$(printf '\\x%02x\\x%02x\\x00\\x00' "$size" "$size"); le16 1; le16 32
  le32 "$(image_bytes "$size")"; le32 "$offset"
  offset=$((offset + $(image_bytes "$size")))
done
image 32
image 16
printf '%b' "$bytes" > "$out"
